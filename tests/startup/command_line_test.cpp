// Tests of the command line parser: every option, bad values, missing values, repeats and the early exits.
#include "startup/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

namespace quindora {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Wraps the list in the span that ParseCommandLine takes. args is a by-value copy that lives until
// the parse returns.
CommandLine Parse(std::vector<std::string_view> args) {
  return ParseCommandLine(std::span<const std::string_view>(args));
}

TEST(CommandLine, NoArgumentsGiveTheWindowDefaults) {
  const CommandLine parsed = Parse({});
  // ASSERT stops the test here, so Chosen is never read from a refused or early-exit parse.
  ASSERT_EQ(parsed.What, CommandLine::Action::Run);
  const Settings& s = parsed.Chosen;
  EXPECT_EQ(s.DeckName, "Royal");
  EXPECT_EQ(s.Resolution, "800x600");
  EXPECT_TRUE(s.AcesMode);
  EXPECT_FALSE(s.SlowAnimation);
  EXPECT_TRUE(s.FullScreen);
  EXPECT_FALSE(s.UseVideoMemory);
  EXPECT_TRUE(s.ShowOptions);
  // Comparing with a value-initialized Settings ties the defaults listed above to Settings' own
  // initializers. A field not listed above must also keep its default when no options are given.
  EXPECT_EQ(s, Settings{});
}

// One accepted command line, and the edits that turn default Settings into what the parser must
// produce for it.
struct AcceptedCase {
  std::vector<std::string_view> Args;
  std::function<void(Settings&)> Expect;  // applied to the defaults gives the expected settings
};

TEST(CommandLine, EachOptionSetsItsSetting) {
  // Each case starts from default Settings and writes only the fields its options change, so any
  // other field the parser moves makes the case fail. The cases show that deck names are typed in
  // lower case but stored capitalized, and that --opt=value and --opt value are accepted alike.
  const std::vector<AcceptedCase> cases = {
      {{"--deck", "royal"}, [](Settings& s) { s.DeckName = "Royal"; }},
      {{"--deck", "grafop"}, [](Settings& s) { s.DeckName = "Grafop"; }},
      {{"--deck=camoin"}, [](Settings& s) { s.DeckName = "Camoin"; }},
      {{"--mode", "quindora"}, [](Settings& s) { s.AcesMode = true; }},
      {{"--mode", "velmo"}, [](Settings& s) { s.AcesMode = false; }},
      {{"--slow"}, [](Settings& s) { s.SlowAnimation = true; }},
      {{"--no-options"}, [](Settings& s) { s.ShowOptions = false; }},
      {{"--host", "--port", "0", "--code", "Ab12", "--name", "Ann"},
       [](Settings& s) {
         // --port 0 is accepted with --host. The only port of 0 refused is the one in --join's
         // HOST:PORT form.
         s.Net.Role = NetRole::Host;
         s.Net.Port = 0;
         s.Net.Code = "Ab12";
         s.Net.Name = "Ann";
       }},
      {{"--windowed"}, [](Settings& s) { s.FullScreen = false; }},
      {{"--show-fps"}, [](Settings& s) { s.ShowFps = true; }},
      {{"--seed", "0"}, [](Settings& s) { s.Seed = 0; }},
      {{"--seed=18446744073709551615"}, [](Settings& s) { s.Seed = 18446744073709551615ull; }},
      {{"--pack", "/tmp/some pack.pak"}, [](Settings& s) { s.PackPath = "/tmp/some pack.pak"; }},
      {{"--pack", "-"}, [](Settings& s) { s.PackPath = "-"; }},
      {{"--demo"}, [](Settings& s) { s.Demo = true; }},
      {{"--frames", "1"}, [](Settings& s) { s.Frames = 1; }},
      {{"--frames", "2147483647"}, [](Settings& s) { s.Frames = 2147483647; }},
      {{"--frames", "30", "--screenshot", "shot.bmp"},
       [](Settings& s) {
         // --screenshot is accepted only because --frames comes with it; on its own it is refused
         // below.
         s.Frames = 30;
         s.ScreenshotFile = "shot.bmp";
       }},
      {{"--simulate", "1000"}, [](Settings& s) { s.Simulate = 1000; }},
      {{"--simulate", "5", "--seat0", "random", "--log-plays"},
       [](Settings& s) {
         // --seat0 and --log-plays are accepted only together with --simulate.
         s.Simulate = 5;
         s.Seat0 = SimulatedSeat0::Random;
         s.LogPlays = true;
       }},
      {{"--seat0=computer", "--simulate=3"},
       [](Settings& s) {
         // Order does not matter: --seat0 may come before the --simulate it depends on.
         s.Simulate = 3;
         s.Seat0 = SimulatedSeat0::Computer;
       }},
      {{"--guides"}, [](Settings& s) { s.Guides = true; }},
      {{"--mute"}, [](Settings& s) { s.Mute = true; }},
      {{"--mute", "--no-options", "--guides"},
       [](Settings& s) {
         s.Mute = true;
         s.ShowOptions = false;
         s.Guides = true;
       }},
      {{"--level", "expert"},
       [](Settings& s) {
         // Each accepted --level also sets Net.LevelGiven, while --we and --they in the simulation
         // cases leave it unset.
         s.Level = AiLevel::Expert;
         s.Net.LevelGiven = true;
       }},
      {{"--simulate", "400", "--matches", "--we", "expert", "--they", "strong"},
       [](Settings& s) {
         // --matches is a bare flag; given a value, it is refused.
         s.Simulate = 400;
         s.SimulateMatches = true;
         s.SimulateWe = AiLevel::Expert;
         s.SimulateThey = AiLevel::Strong;
       }},
      {{"--level", "strong"},
       [](Settings& s) {
         s.Level = AiLevel::Strong;
         s.Net.LevelGiven = true;
       }},
      {{"--level=normal", "--demo"},
       [](Settings& s) {
         s.Level = AiLevel::Normal;
         s.Net.LevelGiven = true;
         s.Demo = true;
       }},
      {{"--simulate", "2000", "--matches", "--we", "strong", "--they=normal"},
       [](Settings& s) {
         s.Simulate = 2000;
         s.SimulateMatches = true;
         s.SimulateWe = AiLevel::Strong;
         s.SimulateThey = AiLevel::Normal;
       }},
      {{"--level", "strong", "--simulate", "4", "--they", "normal"},
       [](Settings& s) {
         // --they is accepted without --we, which then keeps its default.
         s.Level = AiLevel::Strong;
         s.Net.LevelGiven = true;
         s.Simulate = 4;
         s.SimulateThey = AiLevel::Normal;
       }},
      {{"--no-options", "--demo", "--deck", "grafop", "--mode", "velmo", "--slow", "--windowed", "--seed",
        "42"},
       [](Settings& s) {
         s.ShowOptions = false;
         s.Demo = true;
         s.DeckName = "Grafop";
         s.AcesMode = false;
         s.SlowAnimation = true;
         s.FullScreen = false;
         s.Seed = 42;
       }},
      // Play over the network.
      {{"--serve"}, [](Settings& s) { s.Net.Role = NetRole::Serve; }},
      {{"--serve", "--port", "0", "--code", "Kitchen1", "--tables", "3", "--stop-after", "2", "--fast",
        "--log-plays", "--start-after", "0.5", "--silence", "1.5", "--rejoin", "2", "--next-wait", "3",
        "--hello-timeout", "0.25", "--max-per-address", "2", "--max-pending", "5"},
       [](Settings& s) {
         // Besides --simulate, --log-plays is also accepted with --serve. The timing options take
         // fractional seconds such as 0.5 and 0.25.
         s.Net.Role = NetRole::Serve;
         s.Net.Port = 0;
         s.Net.Code = "Kitchen1";
         s.Net.Tables = 3;
         s.Net.StopAfter = 2;
         s.Net.Fast = true;
         s.LogPlays = true;
         s.Net.StartAfter = 0.5;
         s.Net.Silence = 1.5;
         s.Net.Rejoin = 2;
         s.Net.NextWait = 3;
         s.Net.HelloTimeout = 0.25;
         s.Net.MaxPerAddress = 2;
         s.Net.MaxPending = 5;
       }},
      {{"--serve", "--bind", "127.0.0.2", "--max-pause", "60", "--turn-limit", "45", "--code", "ABCDEFGHIJKLMNOP"},
       [](Settings& s) {
         s.Net.Role = NetRole::Serve;
         s.Net.Bind = "127.0.0.2";
         s.Net.MaxPause = 60;
         s.Net.TurnLimit = 45;
         // This 16-character code is the longest accepted; 17 characters are refused below.
         s.Net.Code = "ABCDEFGHIJKLMNOP";
       }},
      {{"--host", "--bind", "10.0.0.5", "--turn-limit", "20"},
       [](Settings& s) {
         s.Net.Role = NetRole::Host;
         s.Net.Bind = "10.0.0.5";
         s.Net.TurnLimit = 20;
       }},
      {{"--serve", "--web-port", "0", "--trusted-proxy", "::1", "--public-url", "https://cards.example.org/q"},
       [](Settings& s) {
         // --web-port 0 is accepted, and --trusted-proxy takes a numeric address, here an IPv6
         // one.
         s.Net.Role = NetRole::Serve;
         s.Net.WebPort = 0;
         s.Net.TrustedProxy = "::1";
         s.Net.PublicUrl = "https://cards.example.org/q";
       }},
      {{"--host", "--no-web"},
       [](Settings& s) {
         s.Net.Role = NetRole::Host;
         s.Net.NoWeb = true;
       }},
      {{"--join", "example.org", "--code", "AB12", "--name", "Ann", "--seat", "2", "--bot"},
       [](Settings& s) {
         // A --join host without a port leaves Net.Port at its default.
         s.Net.Role = NetRole::Join;
         s.Net.Address = "example.org";
         s.Net.Code = "AB12";
         s.Net.Name = "Ann";
         s.Net.Seat = 2;
         s.Net.Bot = true;
       }},
      {{"--join", "127.0.0.1:5000", "--code", "X"},
       [](Settings& s) {
         s.Net.Role = NetRole::Join;
         s.Net.Address = "127.0.0.1";
         s.Net.Port = 5000;
         s.Net.Code = "X";
       }},
      {{"--join", "[::1]:6000", "--code", "X"},
       [](Settings& s) {
         // The brackets around an IPv6 host are dropped, and the number after them becomes the
         // port.
         s.Net.Role = NetRole::Join;
         s.Net.Address = "::1";
         s.Net.Port = 6000;
         s.Net.Code = "X";
       }},
      {{"--join", "::1", "--code", "X"},
       [](Settings& s) {
         // An unbracketed address with several colons is taken whole as the host, and Port keeps
         // its default.
         s.Net.Role = NetRole::Join;
         s.Net.Address = "::1";
         s.Net.Code = "X";
       }},
  };
  for (const AcceptedCase& c : cases) {
    const CommandLine parsed = Parse(c.Args);
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    // When a case is refused, this assertion prints the parser's error text. The trace above names
    // the argument list in any failure.
    ASSERT_EQ(parsed.What, CommandLine::Action::Run) << parsed.Error;
    Settings expected;
    c.Expect(expected);
    // Comparing whole Settings values catches any field the parser changed beyond those the case
    // expects.
    EXPECT_EQ(parsed.Chosen, expected);
  }
}

// One refused command line, and a substring its error message must contain.
struct RejectedCase {
  std::vector<std::string_view> Args;
  std::string_view Error;  // a part of the one-line error
};

TEST(CommandLine, BadArgumentsAreRefusedWithAReason) {
  // A value is taken whole: the seed refuses a sign, a leading space, a trailing letter, hex and
  // 18446744073709551616, one past the largest seed accepted. "-" is a value for --pack, but a
  // following option-like word is not, and "--pack=" counts as no value. A repeat is refused even
  // with the same value. The check that an option only goes with --simulate holds wherever
  // --simulate appears in the list.
  const std::vector<RejectedCase> cases = {
      // Unknown options and stray words.
      {{"--faster"}, "unknown option --faster"},
      {{"-x"}, "unexpected argument \"-x\""},
      {{"royal"}, "unexpected argument \"royal\""},
      {{"--deck", "royal", "extra"}, "unexpected argument \"extra\""},
      // Bad values.
      {{"--deck", "Napoli"}, "--deck must be royal, grafop or camoin, not \"Napoli\""},
      {{"--mode", "scopa"}, "--mode must be quindora or velmo"},
      {{"--seat0", "human", "--simulate", "2"}, "--seat0 must be computer or random"},
      {{"--level", "master"}, "--level must be normal, strong or expert, not \"master\""},
      {{"--we", "Strong", "--simulate", "2"}, "--we must be normal, strong or expert"},
      {{"--they", "--simulate", "2"}, "--they needs a value: normal|strong|expert"},
      // Bad numbers.
      {{"--seed", "-1"}, "--seed needs a whole number"},
      {{"--seed", "18446744073709551616"}, "--seed needs a whole number"},
      {{"--seed", "12abc"}, "--seed needs a whole number"},
      {{"--seed", "+3"}, "--seed needs a whole number"},
      {{"--seed", " 3"}, "--seed needs a whole number"},
      {{"--frames", "0"}, "--frames needs a whole number from 1 to 2147483647, not \"0\""},
      {{"--frames", "2147483648"}, "--frames needs a whole number"},
      {{"--frames", "1.5"}, "--frames needs a whole number"},
      {{"--simulate", "0x10"}, "--simulate needs a whole number"},
      {{"--simulate", "-3"}, "--simulate needs a whole number"},
      // Missing values.
      {{"--deck"}, "--deck needs a value: royal|grafop|camoin"},
      {{"--pack"}, "--pack needs a value: FILE"},
      {{"--pack="}, "--pack needs a value: FILE"},
      {{"--pack", "--demo"}, "--pack needs a value: FILE"},
      {{"--seed", "--slow"}, "--seed needs a value: N"},
      {{"--screenshot", "", "--frames", "3"}, "--screenshot needs a value"},
      // Values given to flags.
      {{"--slow=yes"}, "--slow takes no value"},
      // Repeated options, even with the same value.
      {{"--deck", "royal", "--deck", "grafop"}, "--deck is given more than once"},
      {{"--slow", "--slow"}, "--slow is given more than once"},
      {{"--seed=1", "--seed", "1"}, "--seed is given more than once"},
      // Options that need or exclude each other.
      {{"--screenshot", "a.bmp"}, "--screenshot needs --frames N"},
      {{"--seat0", "random"}, "--seat0 only goes with --simulate"},
      {{"--log-plays"}, "--log-plays only goes with --simulate"},
      {{"--matches"}, "--matches only goes with --simulate"},
      {{"--we", "strong"}, "--we only goes with --simulate"},
      {{"--they", "normal", "--level", "strong"}, "--they only goes with --simulate"},
      {{"--matches=3", "--simulate", "3"}, "--matches takes no value"},
      {{"--level", "strong", "--level", "strong"}, "--level is given more than once"},
      {{"--simulate", "2", "--frames", "10"}, "--frames does not go with it"},
      {{"--simulate", "2", "--demo"}, "--demo does not go with it"},
      {{"--simulate", "2", "--guides"}, "--guides does not go with it"},
      {{"--simulate", "2", "--mute"}, "--mute does not go with it"},
      {{"--guides=yes"}, "--guides takes no value"},
      {{"--mute", "--mute"}, "--mute is given more than once"},
      // Play over the network.
      {{"--serve", "--join", "h", "--code", "X"}, "--serve, --host and --join do not go together"},
      {{"--serve", "--simulate", "3"}, "--simulate does not go with --serve, --host or --join"},
      {{"--fast"}, "--fast only goes with --serve"},
      {{"--join", "h", "--code", "X", "--tables", "2"}, "--tables only goes with --serve"},
      {{"--serve", "--bot"}, "--bot only goes with --join"},
      {{"--code", "X"}, "--code only goes with --serve, --host or --join"},
      {{"--join", "h", "--bot"}, "--join needs --code CODE"},
      {{"--join", "h", "--code", "X", "--port", "3"}, "--join takes its port as HOST:PORT"},
      {{"--join", "h:0", "--code", "X"}, "--join's port must be from 1 to 65535"},
      {{"--join", "h:99999", "--code", "X"}, "--join's port must be from 1 to 65535"},
      {{"--join", "[::1", "--code", "X"}, "--join needs HOST[:PORT]"},
      {{"--join", ":47078", "--code", "X"}, "--join needs HOST[:PORT]"},
      {{"--serve", "--port", "65536"}, "--port needs a number from 0 to 65535"},
      {{"--serve", "--code", "with space"}, "--code needs 1 to 16 letters and digits"},
      {{"--serve", "--code", "ABCDEFGHIJKLMNOPQ"}, "--code needs 1 to 16 letters and digits"},
      // Each table's code is the code and its number: together they fit the protocol's 16.
      {{"--serve", "--code", "ABCDEFGHIJKLMNO", "--tables", "10"}, "--code with --tables 10 needs at most 14"},
      {{"--serve", "--bind", "kitchen"}, "--bind needs an IPv4 address"},
      {{"--serve", "--bind", "::1"}, "--bind needs an IPv4 address"},
      {{"--join", "h", "--code", "X", "--bind", "127.0.0.1"}, "--bind only goes with --serve or --host"},
      {{"--serve", "--web-port", "65536"}, "--web-port needs a number from 0 to 65535"},
      {{"--serve", "--trusted-proxy", "proxy.lan"}, "--trusted-proxy needs the proxy's numeric address"},
      {{"--serve", "--public-url", "cards.example.org"}, "--public-url needs an http:// or https:// address"},
      {{"--serve", "--public-url", "https://a b"}, "--public-url needs an http:// or https:// address"},
      {{"--join", "h", "--code", "X", "--no-web"}, "--no-web only goes with --serve or --host"},
      {{"--join", "h", "--code", "X", "--turn-limit", "30"}, "--turn-limit only goes with --serve or --host"},
      {{"--host", "--max-pause", "30"}, "--max-pause only goes with --serve"},
      {{"--serve", "--turn-limit", "0"}, "--turn-limit needs a number of seconds above 0"},
      {{"--join", "h", "--code", "X", "--seat", "4"}, "--seat must be 0, 1, 2 or 3"},
      {{"--serve", "--tables", "0"}, "--tables needs a number from 1 to 1000"},
      {{"--serve", "--silence", "0"}, "--silence needs a number of seconds above 0"},
      {{"--serve", "--rejoin", "-1"}, "--rejoin needs a number of seconds above 0"},
      {{"--serve", "--start-after", "soon"}, "--start-after needs a number of seconds above 0"},
      // A table is hosted or joined, never both, and a hosted table has no seat to ask for.
      {{"--host", "--join", "a", "--code", "X"}, "--serve, --host and --join do not go together"},
      {{"--host", "--serve"}, "--serve, --host and --join do not go together"},
      {{"--host", "--seat", "2"}, "--seat only goes with --join"},
      {{"--host", "--bot"}, "--bot only goes with --join"},
      {{"--name", "Ann"}, "--name only goes with --join or --host"},
      {{"--host", "--simulate", "2"}, "--simulate does not go with --serve, --host or --join"},
  };
  for (const RejectedCase& c : cases) {
    const CommandLine parsed = Parse(c.Args);
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    // Every case must be refused as an error. Help or version would also stop the run, but they
    // are not errors.
    ASSERT_EQ(parsed.What, CommandLine::Action::Error);
    // Only a part of the message is required, so wording around the reason may change without
    // breaking the case.
    EXPECT_THAT(parsed.Error, HasSubstr(std::string(c.Error)));
    // Each error must fit on one line, as EarlyExit prints it as the first line of standard error.
    EXPECT_EQ(parsed.Error.find('\n'), std::string::npos) << "the error is one line";
  }
}

// --help beats --version and any error, and --version beats any error, wherever they sit in the
// list.
TEST(CommandLine, HelpAndVersionWinOverEverythingElse) {
  EXPECT_EQ(Parse({"--help"}).What, CommandLine::Action::Help);
  EXPECT_EQ(Parse({"-h"}).What, CommandLine::Action::Help);
  EXPECT_EQ(Parse({"--bogus", "--help"}).What, CommandLine::Action::Help);
  EXPECT_EQ(Parse({"--version", "--help"}).What, CommandLine::Action::Help);
  EXPECT_EQ(Parse({"--version"}).What, CommandLine::Action::Version);
  EXPECT_EQ(Parse({"--deck", "nope", "--version"}).What, CommandLine::Action::Version);
}

TEST(CommandLine, ArgvFormSkipsTheProgramName) {
  const char* argv[] = {"quindora", "--deck", "camoin", "--no-options"};
  // argv[0] is the program name and is skipped; argc of 4 covers it plus the three real arguments.
  const CommandLine parsed = ParseCommandLine(4, argv);
  ASSERT_EQ(parsed.What, CommandLine::Action::Run);
  EXPECT_EQ(parsed.Chosen.DeckName, "Camoin");
  EXPECT_FALSE(parsed.Chosen.ShowOptions);
}

// Status is what EarlyExit returns; nullopt means nothing forces an exit and the program goes on
// running.
struct ExitCase {
  std::vector<std::string_view> Args;
  std::optional<int> Status;
  std::string Out;     // exact standard output
  std::string ErrTop;  // the first line of standard error, exactly
};

TEST(CommandLine, EarlyExitPrintsWhereAndWhatItShould) {
  // A parse that leads to a run prints nothing and returns nullopt. Help and version print to
  // standard output with status 0. Errors print to standard error, prefixed with the program name,
  // with status 2.
  const std::vector<ExitCase> cases = {
      {{"--deck", "grafop"}, std::nullopt, "", ""},
      {{"--help"}, 0, UsageText(), ""},
      {{"--version"}, 0, "quindora 2.0.0\n", ""},
      {{"--frames", "x"}, 2, "", "quindora: --frames needs a whole number from 1 to 2147483647, not \"x\""},
      {{"--bogus"}, 2, "", "quindora: unknown option --bogus"},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    std::ostringstream out, err;
    EXPECT_EQ(EarlyExit(Parse(c.Args), out, err), c.Status);
    EXPECT_EQ(out.str(), c.Out);
    if (c.ErrTop.empty()) {
      EXPECT_EQ(err.str(), "");
    } else {
      // The one-line error and where to read more; no usage to scroll the error away.
      EXPECT_EQ(err.str(), c.ErrTop + "\nTry 'quindora --help' for more information.\n");
    }
  }
}

TEST(CommandLine, UsageNamesEveryOption) {
  for (const char* option :
       {"--deck",   "--mode",       "--slow", "--no-options", "--windowed", "--show-fps",
        "--seed",   "--pack",       "--demo", "--simulate",   "--seat0",    "--log-plays",
        "--frames", "--screenshot", "--help", "--version",    "--guides",   "--mute",
        "--level",  "--matches",    "--we",   "--they",       "--host",   "--join"}) {
    // Each option accepted above must appear somewhere in the usage text.
    EXPECT_THAT(UsageText(), HasSubstr(option));
  }
  // The keys of the game, the new ones included.
  for (const char* key :
       {"Escape", "P ", "Enter", "Space", "Tab", "H ", "G ", "M ", "F11", "Alt+Enter", "F1 "}) {
    // The trailing spaces in "P ", "H ", "G ", "M " and "F1 " keep these keys from being matched
    // inside a longer word or by "F11".
    EXPECT_THAT(UsageText(), HasSubstr(key));
  }
  // The usage text must begin with exactly this line.
  EXPECT_THAT(UsageText(), StartsWith("Usage: quindora [options]\n"));
}

// --deck's line is followed by what each deck is, in the options window's words.
TEST(CommandLine, UsageSaysWhatEachDeckIs) {
  // The 30 spaces line each deck's description up under the text column. The check covers the
  // option line, the three deck lines, their order and their exact indent.
  const std::string indent(30, ' ');
  EXPECT_THAT(UsageText(), HasSubstr("  --deck royal|grafop|camoin  card deck (default royal):\n" + indent +
                                     "Royal: Latin-suited cards, Sicily pattern\n" + indent +
                                     "Grafop: Latin-suited cards, Roman pattern\n" + indent +
                                     "Camoin: Latin-suited cards, Tuscan pattern\n"));
}

}  // namespace
}  // namespace quindora
