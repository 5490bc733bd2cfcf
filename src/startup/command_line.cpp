// The game's command line: every option is one row of a table, parsed into Settings.
#include "startup/command_line.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

namespace quindora {
namespace {

// An option's effect on the settings; returns an error text when the value is not acceptable.
using ApplyOption = std::function<std::optional<std::string>(Settings&, std::string_view value)>;

// Each option is one row; FindOption matches Name exactly against the argument's text before any
// '=', and a non-empty ValueHint means the option requires a value and supplies the wording of the
// "needs a value" error.
struct OptionRow {
  std::string_view Name;
  std::string_view ValueHint;  // empty for a flag
  // Gets the value text, or "" for a flag; a returned error text ends the whole parse at this
  // option, so later arguments are never applied.
  ApplyOption Apply;
};

// The top of the range for --frames, --simulate and the SetLimit options, and the number printed
// in their error text.
constexpr int kMaxCount = std::numeric_limits<int>::max();

// Wraps the offending text in double quotes for error messages, so an empty or blank value is
// still visible.
std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A whole decimal number, digits only: no sign, blanks or base prefix.
std::optional<std::uint64_t> ParseWhole(std::string_view text) {
  // Accepts only plain decimal digits: std::from_chars for an unsigned type takes no '-' or '+'
  // and skips no blanks, so "-1", "+5" and " 5" all fail.
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // stop != end rejects trailing text such as "12x"; a value above the uint64 range makes
  // from_chars report result_out_of_range, so it fails here too instead of wrapping.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Parses a count from 1 to kMaxCount into an optional field; on error the field is left as it was.
std::optional<std::string> SetCount(std::optional<int>& field, std::string_view option,
                                    std::string_view value) {
  const auto number = ParseWhole(value);
  // Checked on the 64-bit value before narrowing: "0" fails the lower bound, and "3000000000"
  // exceeds kMaxCount, so the cast below never truncates.
  if (!number || *number < 1 || *number > static_cast<std::uint64_t>(kMaxCount)) {
    return Printf(_("%s needs a whole number from 1 to %d, not %s"), std::string(option).c_str(), kMaxCount,
                  Quoted(value).c_str());
  }
  field = static_cast<int>(*number);
  return std::nullopt;
}

// Gives the option lambdas that cannot fail the same return type as those that can.
std::optional<std::string> NoError() { return std::nullopt; }

// Sets field to the value paired with one of the choices' words.
template <typename T>
std::optional<std::string> SetChoice(T& field, std::string_view option, std::string_view value,
                                     std::initializer_list<std::pair<std::string_view, T>> choices) {
  // On a miss, words collects every choice: for three choices index 0 adds "royal", index 1 adds
  // ", grafop" (1 + 1 is not 3), index 2 adds " or camoin", giving "royal, grafop or camoin"; with
  // two choices the second word gets " or ".
  std::string words;
  std::size_t index = 0;
  for (const auto& [word, meaning] : choices) {
    if (word == value) {
      // Only an exact, case-sensitive match is taken, so "Royal" is not accepted for --deck.
      field = meaning;
      return std::nullopt;
    }
    // TRANSLATORS: the words between the choices of an option: "royal, grafop or camoin".
    words += (index == 0 ? "" : index + 1 == choices.size() ? C_("choices", " or ") : C_("choices", ", ")) +
             std::string(word);
    ++index;
  }
  // TRANSLATORS: an option, the values it takes ("royal, grafop or camoin"), the value given.
  return Printf(_("%1$s must be %2$s, not %3$s"), std::string(option).c_str(), words.c_str(), Quoted(value).c_str());
}

// Shared by --level, --we and --they, so all three take the same three words.
std::optional<std::string> SetLevel(AiLevel& field, std::string_view option, std::string_view value) {
  return SetChoice(field, option, value,
                   {{"normal", AiLevel::Normal}, {"strong", AiLevel::Strong}, {"expert", AiLevel::Expert}});
}

// A number of seconds, fractions allowed (tests set the time-outs short), above 0 and at most a day.
std::optional<std::string> SetSeconds(double& field, std::string_view option, std::string_view value) {
  // std::from_chars for double also takes exponents such as "1e2" and words such as "inf" or
  // "nan"; the checks below must reject what is not a usable time.
  double seconds = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, seconds);
  // !(seconds > 0) rejects zero, negatives and NaN in one test, since any comparison with NaN is
  // false; "inf" falls to the 86400 limit.
  if (value.empty() || error != std::errc() || stop != end || !(seconds > 0) || seconds > 86400) {
    return Printf(_("%s needs a number of seconds above 0, not %s"), std::string(option).c_str(), Quoted(value).c_str());
  }
  field = seconds;
  return std::nullopt;
}

// The same error for every malformed --join value, quoting the whole text as given.
std::string JoinNeedsHost(std::string_view v) {
  return Printf(_("--join needs HOST[:PORT], not %s"), Quoted(v).c_str());
}

// --join's HOST[:PORT]; an IPv6 address with a port goes in brackets: [::1]:47078.
std::optional<std::string> SetJoin(Settings& s, std::string_view v) {
  // The role is set before the value is checked; an error fails the whole parse, so a half-set
  // join never reaches the caller.
  s.Net.Role = NetRole::Join;
  std::string_view host = v;
  std::optional<std::string_view> port;
  // The bracket form is the only way to give an IPv6 address together with a port.
  if (v.starts_with('[')) {
    const auto close = v.find(']');
    if (close == std::string_view::npos) return JoinNeedsHost(v);
    // For "[::1]:47078", close is 4, host becomes substr(1, 3) = "::1" and the port text is
    // substr(6) = "47078"; "[::1]" alone leaves port unset.
    host = v.substr(1, close - 1);
    if (close + 1 < v.size()) {
      // Anything other than ':' right after ']' is rejected, so "[::1]x" fails; "[::1]:" gives an
      // empty port, which ParseWhole rejects below.
      if (v[close + 1] != ':') return JoinNeedsHost(v);
      port = v.substr(close + 2);
    }
  } else if (const auto colon = v.find(':'); colon != std::string_view::npos && v.find(':', colon + 1) == std::string_view::npos) {
    host = v.substr(0, colon);
    port = v.substr(colon + 1);
  }
  // Catches ":47078" and "[]:47078", where the split leaves nothing before the port.
  if (host.empty()) return JoinNeedsHost(v);
  s.Net.Address = host;
  if (port) {
    const auto number = ParseWhole(*port);
    // Unlike --port, port 0 is refused here: a joiner must name a real port to connect to.
    if (!number || *number < 1 || *number > 65535) return Printf(_("--join's port must be from 1 to 65535, not %s"), Quoted(*port).c_str());
    s.Net.Port = static_cast<int>(*number);
  }
  return std::nullopt;
}

// Adapts SetCount to a plain int field through a temporary, so the field changes only when the
// value is valid.
std::optional<std::string> SetLimit(int& field, std::string_view option, std::string_view value) {
  std::optional<int> n;
  if (auto error = SetCount(n, option, value)) return error;
  field = *n;
  return std::nullopt;
}

// Built once on first use as a function-local static; FindOption returns pointers into it and
// ParseCommandLine keeps views of its Name texts, both of which stay valid because the vector is
// never changed afterwards.
const std::vector<OptionRow>& OptionTable() {
  static const std::vector<OptionRow> table = {
      {"--deck", "royal|grafop|camoin",
       [](Settings& s, std::string_view v) {
         // The lower-case words map to the capitalised deck names that ComputeTableLayout and
         // CardHeightFor compare against; the explicit template argument makes the pairs hold
         // std::string values.
         return SetChoice<std::string>(s.DeckName, "--deck", v,
                                       {{"royal", "Royal"}, {"grafop", "Grafop"}, {"camoin", "Camoin"}});
       }},
      {"--mode", "quindora|velmo",
       [](Settings& s, std::string_view v) {
         // AcesMode is true only for "quindora", whose aces take the whole table.
         return SetChoice(s.AcesMode, "--mode", v, {{"quindora", true}, {"velmo", false}});
       }},
      {"--slow", "",
       [](Settings& s, std::string_view) {
         s.SlowAnimation = true;
         return NoError();
       }},
      {"--no-options", "",
       [](Settings& s, std::string_view) {
         s.ShowOptions = false;
         return NoError();
       }},
      {"--windowed", "",
       [](Settings& s, std::string_view) {
         s.FullScreen = false;
         return NoError();
       }},
      {"--show-fps", "",
       [](Settings& s, std::string_view) {
         s.ShowFps = true;
         return NoError();
       }},
      {"--seed", "N",
       [](Settings& s, std::string_view v) -> std::optional<std::string> {
         // Any whole number from 0 to the uint64 maximum is a seed, which is exactly what
         // ParseWhole accepts, so only a non-number or an overflow fails.
         const auto seed = ParseWhole(v);
         if (!seed) return Printf(_("--seed needs a whole number from 0 to 18446744073709551615, not %s"), Quoted(v).c_str());
         s.Seed = *seed;
         return NoError();
       }},
      {"--pack", "FILE",
       [](Settings& s, std::string_view v) {
         s.PackPath = v;
         return NoError();
       }},
      {"--demo", "",
       [](Settings& s, std::string_view) {
         s.Demo = true;
         return NoError();
       }},
      {"--frames", "N", [](Settings& s, std::string_view v) { return SetCount(s.Frames, "--frames", v); }},
      {"--screenshot", "FILE",
       [](Settings& s, std::string_view v) {
         s.ScreenshotFile = v;
         return NoError();
       }},
      {"--simulate", "N",
       [](Settings& s, std::string_view v) { return SetCount(s.Simulate, "--simulate", v); }},
      {"--seat0", "computer|random",
       [](Settings& s, std::string_view v) {
         return SetChoice(s.Seat0, "--seat0", v,
                          {{"computer", SimulatedSeat0::Computer}, {"random", SimulatedSeat0::Random}});
       }},
      {"--log-plays", "",
       [](Settings& s, std::string_view) {
         s.LogPlays = true;
         return NoError();
       }},
      {"--guides", "",
       [](Settings& s, std::string_view) {
         s.Guides = true;
         return NoError();
       }},
      {"--mute", "",
       [](Settings& s, std::string_view) {
         s.Mute = true;
         return NoError();
       }},
      {"--level", "normal|strong|expert",
       [](Settings& s, std::string_view v) {
         // Records that the level came from the command line, so it can be told apart from the
         // default level.
         s.Net.LevelGiven = true;
         return SetLevel(s.Level, "--level", v);
       }},
      {"--serve", "",
       [](Settings& s, std::string_view) {
         s.Net.Role = NetRole::Serve;
         return NoError();
       }},
      {"--join", "HOST[:PORT]", SetJoin},
      {"--host", "",
       [](Settings& s, std::string_view) {
         s.Net.Role = NetRole::Host;
         return NoError();
       }},
      {"--port", "N",
       [](Settings& s, std::string_view v) -> std::optional<std::string> {
         const auto number = ParseWhole(v);
         // 0 is allowed here, unlike in --join's HOST:PORT.
         if (!number || *number > 65535) return Printf(_("--port needs a number from 0 to 65535, not %s"), Quoted(v).c_str());
         s.Net.Port = static_cast<int>(*number);
         return NoError();
       }},
      {"--code", "CODE",
       [](Settings& s, std::string_view v) -> std::optional<std::string> {
         // Only ASCII letters and digits are accepted, at most 16 of them; the --tables check
         // after the loop shortens this limit when table numbers are appended.
         const bool ok = !v.empty() && v.size() <= 16 && std::all_of(v.begin(), v.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
         });
         if (!ok) return Printf(_("--code needs 1 to 16 letters and digits, not %s"), Quoted(v).c_str());
         s.Net.Code = v;
         return NoError();
       }},
      {"--name", "NAME",
       [](Settings& s, std::string_view v) {
         s.Net.Name = v;
         return NoError();
       }},
      {"--seat", "0-3",
       [](Settings& s, std::string_view v) -> std::optional<std::string> {
         // Seats are numbered 0 to 3; no lower bound is needed because ParseWhole never yields a
         // negative number.
         const auto seat = ParseWhole(v);
         if (!seat || *seat > 3) return Printf(_("--seat must be 0, 1, 2 or 3, not %s"), Quoted(v).c_str());
         s.Net.Seat = static_cast<int>(*seat);
         return NoError();
       }},
      {"--bot", "",
       [](Settings& s, std::string_view) {
         s.Net.Bot = true;
         return NoError();
       }},
      {"--tables", "N",
       [](Settings& s, std::string_view v) -> std::optional<std::string> {
         const auto n = ParseWhole(v);
         // From 1 to 1000 tables; the number's digit count also limits the code length after the
         // loop.
         if (!n || *n < 1 || *n > 1000) return Printf(_("--tables needs a number from 1 to 1000, not %s"), Quoted(v).c_str());
         s.Net.Tables = static_cast<int>(*n);
         return NoError();
       }},
      {"--stop-after", "N", [](Settings& s, std::string_view v) { return SetLimit(s.Net.StopAfter, "--stop-after", v); }},
      {"--fast", "",
       [](Settings& s, std::string_view) {
         s.Net.Fast = true;
         return NoError();
       }},
      {"--start-after", "SECONDS",
       [](Settings& s, std::string_view v) { return SetSeconds(s.Net.StartAfter.emplace(), "--start-after", v); }},
      {"--max-per-address", "N",
       [](Settings& s, std::string_view v) { return SetLimit(s.Net.MaxPerAddress, "--max-per-address", v); }},
      {"--max-pending", "N",
       [](Settings& s, std::string_view v) { return SetLimit(s.Net.MaxPending, "--max-pending", v); }},
      {"--hello-timeout", "SECONDS",
       [](Settings& s, std::string_view v) { return SetSeconds(s.Net.HelloTimeout, "--hello-timeout", v); }},
      {"--silence", "SECONDS",
       [](Settings& s, std::string_view v) { return SetSeconds(s.Net.Silence, "--silence", v); }},
      {"--bind", "ADDRESS",
       [](Settings& s, std::string_view v) -> std::optional<std::string> {
         // ENet 1.3 listens on IPv4 only.
         in_addr address{};
         // inet_pton needs a null-terminated string, hence the copy of the view; it returns 1 only
         // for a valid dotted IPv4 address, so names and IPv6 addresses fail.
         if (inet_pton(AF_INET, std::string(v).c_str(), &address) != 1) {
           return Printf(_("--bind needs an IPv4 address of this machine, such as 192.168.1.20, not %s"),
                         Quoted(v).c_str());
         }
         s.Net.Bind = v;
         return NoError();
       }},
      {"--web-port", "N",
       [](Settings& s, std::string_view v) -> std::optional<std::string> {
         const auto number = ParseWhole(v);
         if (!number || *number > 65535) return Printf(_("--web-port needs a number from 0 to 65535, not %s"), Quoted(v).c_str());
         s.Net.WebPort = static_cast<int>(*number);
         return NoError();
       }},
      {"--no-web", "",
       [](Settings& s, std::string_view) {
         s.Net.NoWeb = true;
         return NoError();
       }},
      {"--trusted-proxy", "ADDRESS",
       [](Settings& s, std::string_view v) -> std::optional<std::string> {
         in_addr v4{};
         in6_addr v6{};
         const std::string text(v);
         // A proxy address may be either family; the value is rejected only when both parses fail.
         if (inet_pton(AF_INET, text.c_str(), &v4) != 1 && inet_pton(AF_INET6, text.c_str(), &v6) != 1) {
           return Printf(_("--trusted-proxy needs the proxy's numeric address, such as 127.0.0.1, not %s"),
                         Quoted(v).c_str());
         }
         s.Net.TrustedProxy = v;
         return NoError();
       }},
      {"--public-url", "URL",
       [](Settings& s, std::string_view v) -> std::optional<std::string> {
         const bool ok = (v.starts_with("http://") || v.starts_with("https://")) && v.size() > 8 &&
                         std::none_of(v.begin(), v.end(), [](char c) { return c <= ' ' || c == 127; });
         if (!ok) return Printf(_("--public-url needs an http:// or https:// address without spaces, not %s"), Quoted(v).c_str());
         s.Net.PublicUrl = v;
         return NoError();
       }},
      {"--max-pause", "SECONDS",
       [](Settings& s, std::string_view v) { return SetSeconds(s.Net.MaxPause, "--max-pause", v); }},
      {"--turn-limit", "SECONDS",
       [](Settings& s, std::string_view v) { return SetSeconds(s.Net.TurnLimit.emplace(), "--turn-limit", v); }},
      {"--rejoin", "SECONDS",
       [](Settings& s, std::string_view v) { return SetSeconds(s.Net.Rejoin, "--rejoin", v); }},
      {"--next-wait", "SECONDS",
       [](Settings& s, std::string_view v) { return SetSeconds(s.Net.NextWait, "--next-wait", v); }},
      {"--matches", "",
       [](Settings& s, std::string_view) {
         s.SimulateMatches = true;
         return NoError();
       }},
      {"--we", "normal|strong|expert",
       [](Settings& s, std::string_view v) { return SetLevel(s.SimulateWe.emplace(), "--we", v); }},
      {"--they", "normal|strong|expert",
       [](Settings& s, std::string_view v) { return SetLevel(s.SimulateThey.emplace(), "--they", v); }},
  };
  // Rows are searched in this order, though names are distinct so only the first match can be
  // found.
  return table;
}

// A linear search by exact name; nullptr means the option is unknown.
const OptionRow* FindOption(std::string_view name) {
  const auto& table = OptionTable();
  const auto row =
      std::find_if(table.begin(), table.end(), [&](const OptionRow& r) { return r.Name == name; });
  return row == table.end() ? nullptr : &*row;
}

// A result whose What is Error carries only the message; EarlyExit prints it and returns 2.
CommandLine Failed(std::string error) {
  CommandLine result;
  result.What = CommandLine::Action::Error;
  result.Error = std::move(error);
  return result;
}

// Options that only make sense together, checked once every argument is read.
std::optional<std::string> CheckCombinations(const std::set<std::string_view>& given) {
  // given holds the canonical names of the options that appeared, so checks work on presence
  // alone, not on values or positions.
  const auto has = [&](std::string_view name) { return given.contains(name); };
  // The checks run in this order and only the first failure is reported, so one command line with
  // several conflicts shows a single message.
  if (has("--screenshot") && !has("--frames")) return _("--screenshot needs --frames N");
  for (const std::string_view option : {"--seat0", "--matches", "--we", "--they"}) {
    if (has(option) && !has("--simulate")) return Printf(_("%s only goes with --simulate"), std::string(option).c_str());
  }
  if (has("--log-plays") && !has("--simulate") && !has("--serve")) return _("--log-plays only goes with --simulate or --serve");
  const bool serve = has("--serve");
  const bool join = has("--join");
  const bool host = has("--host");
  // The bools add as 0 or 1, so any two of the three roles give 2 and fail.
  if (serve + join + host > 1) return _("--serve, --host and --join do not go together");
  if ((serve || join || host) && has("--simulate")) return _("--simulate does not go with --serve, --host or --join");
  for (const std::string_view option : {"--tables", "--stop-after", "--fast", "--start-after", "--max-per-address",
                                        "--max-pending", "--hello-timeout", "--silence", "--rejoin", "--next-wait",
                                        "--max-pause"}) {
    // Every listed option needs --serve, even when --host or --join is given.
    if (has(option) && !serve) return Printf(_("%s only goes with --serve"), std::string(option).c_str());
  }
  for (const std::string_view option : {"--bind", "--turn-limit", "--web-port", "--no-web", "--trusted-proxy",
                                        "--public-url"}) {
    if (has(option) && !serve && !host) return Printf(_("%s only goes with --serve or --host"), std::string(option).c_str());
  }
  for (const std::string_view option : {"--seat", "--bot"}) {
    if (has(option) && !join) return Printf(_("%s only goes with --join"), std::string(option).c_str());
  }
  if (has("--name") && !join && !host) return _("--name only goes with --join or --host");
  for (const std::string_view option : {"--port", "--code"}) {
    if (has(option) && !serve && !join && !host) return Printf(_("%s only goes with --serve, --host or --join"), std::string(option).c_str());
  }
  // A joiner must always name the table's code; server and host can fall back to their default.
  if (join && !has("--code")) return _("--join needs --code CODE: the table's code");
  // A joiner gives its port inside HOST:PORT, so a separate --port would be a second, possibly
  // conflicting port.
  if (join && has("--port")) return _("--join takes its port as HOST:PORT");
  for (const std::string_view option : {"--frames", "--screenshot", "--demo", "--guides", "--mute"}) {
    // Window-only options are refused with --simulate because that run opens no window.
    if (has(option) && has("--simulate")) {
      return Printf(_("--simulate runs without a window, so %s does not go with it"), std::string(option).c_str());
    }
  }
  return std::nullopt;
}

}  // namespace

// The text printed after the program name by --version.
std::string_view ProgramVersion() { return QUINDORA_VERSION; }

// The second line after a bad argument, as GNU programs put it.
constexpr const char* kTryHelp = N_("Try 'quindora --help' for more information.");

namespace {

// The decks under --deck's line, one caption a line.
std::string DeckLines() {
  // Each caption is indented 30 spaces so its text starts at column 31, under the descriptions of
  // the usage groups.
  std::string lines;
  for (const DeckKind& deck : kDecks) lines += std::string(30, ' ') + _(deck.Caption.data()) + '\n';
  return lines;
}

}  // namespace

// Options and their values stay untranslated; only the descriptions are translatable, within each
// group's text.
std::string UsageText() {
  // One text for each group of options, so that a translation keeps a group's lines and their columns
  // together: option names and values stay as they are, the descriptions start at column 31.
  std::string text = _(
      "Usage: quindora [options]\n"
      "With no option the options window opens; the options preset its choices.\n"
      "  --deck royal|grafop|camoin  card deck (default royal):\n");
  text += DeckLines();
  // N_ only marks each group for message extraction; the actual translation happens with _ when
  // the group is appended.
  for (const char* group : {
           N_(
             "  --mode quindora|velmo       quindora: aces take the whole table (default); velmo: they do not\n"
             "  --slow                      slower, finer card animation\n"
             "  --no-options                start the game at once, without the options window\n"
             "  --windowed                  play in a window instead of full screen\n"
             "  --show-fps                  show the pointer position and the frame rate in the window title\n"
             "  --guides                    show the guides on the table from the start\n"
             "  --mute                      start with all sound off\n"
             "  --seed N                    seed the shuffle, for repeatable deals\n"
             "  --pack FILE                 the resource pack (default: res078.pak beside the program,\n"
             "                              then ../share/quindora/res078.pak from the program's folder)\n"
             "  --demo                      the computer plays your seat too\n"
             "  --level normal|strong|expert\n"
             "                              how the computer seats play (default normal); strong: they\n"
             "                              think ahead over the cards they cannot see; expert: they also\n"
             "                              read the round's plays for what the other hands hold\n"
             "  --frames N                  stop after N frames\n"
             "  --screenshot FILE           with --frames: save the last frame to FILE\n"),
           N_(
             "  --simulate N                no window: play N hands with computer seats, one JSON line\n"
             "                              per hand, then a summary line with hands and matches won\n"
             "    --seat0 computer|random   with --simulate: who plays seat 0 (default computer)\n"
             "    --log-plays               with --simulate: print every play as well\n"
             "    --matches                 with --simulate: N counts whole matches instead of hands\n"
             "    --we normal|strong|expert with --simulate: the level of seats 0 and 2 (default --level)\n"
             "    --they normal|strong|expert\n"
             "                              with --simulate: the level of seats 1 and 3 (default --level)\n"),
           N_(
             "  --serve                     no window: hold a table that people join over the network;\n"
             "                              prints each table's address and code (see 'Playing with others')\n"
             "    --port N                  the port to listen on (default 47078; 0: any free one)\n"
             "    --code CODE               the table's code, 1 to 16 letters and digits (default: six random)\n"
             "    --tables N                hold N tables, each with its own code (CODE1, CODE2... with --code)\n"
             "    --mode, --level, --seed   the tables' game, computer level and repeatable deals\n"
             "    --start-after SECONDS     start with whoever sits after this long (default: when four sit)\n"
             "    --stop-after N            end once every table has played N whole matches\n"
             "    --fast                    no pauses and no flight time (tests and benchmarks)\n"
             "    --log-plays               one JSON line per play and per hand, as --simulate writes them\n"
             "    --next-wait SECONDS       the next hand comes this long after the first player is ready (15)\n"
             "    --rejoin SECONDS          a seat is kept this long for a player who left or dropped; only\n"
             "                              their own game gets it back (30)\n"
             "    --silence SECONDS         a player silent this long counts as gone (15)\n"
             "    --hello-timeout SECONDS   a connection that does not say who it is is closed (10)\n"
             "    --max-per-address N       connections from one address at once, counted from the first\n"
             "                              datagram; one more is told why, the rest get no answer (8)\n"
             "    --max-pending N           connections not yet at a table at once, half-open ones too; one\n"
             "                              more is told why, the rest get no answer (64)\n"
             "    --max-pause SECONDS       a pause ends by itself after this long (300)\n"
             "    --turn-limit SECONDS      after this long on a turn the computer plays it (default: no limit)\n"
             "    --bind ADDRESS            listen on this IPv4 address only (default: every address)\n"),
           N_(
             "    --web-port N              the TCP port browsers take seats at and load their page from\n"
             "                              (default: the same number as --port; 0: any free one)\n"
             "    --no-web                  no browser seats: the game's own connections only\n"
             "    --trusted-proxy ADDRESS   a reverse proxy at ADDRESS names each browser's own address\n"
             "                              (X-Forwarded-For); from elsewhere the header is ignored\n"
             "    --public-url URL          the link the table prints for browsers, when a proxy serves it\n"),
           N_(
             "  --host                      hold a table in your own game window and play at it (seat 0);\n"
             "                              prints its address and code; Enter or a click starts it\n"
             "    --port N                  the port to listen on (default 47078; 0: any free one)\n"
             "    --code CODE               the table's code (default: six random letters and digits)\n"
             "    --name NAME               your name at the table (default: your login name)\n"
             "    --mode, --level, --seed   the table's game, computer level and repeatable deals\n"
             "    --turn-limit SECONDS      after this long on a turn the computer plays it (default: no limit)\n"
             "    --bind ADDRESS            listen on this IPv4 address only (default: every address)\n"),
           N_(
             "    --web-port N, --no-web, --trusted-proxy ADDRESS, --public-url URL\n"
             "                              browser seats, as for --serve\n"),
           N_(
             "  --join HOST[:PORT]          sit at a table held by another machine (with --code), in the game\n"
             "                              window; the names stand at the seats, your own at the bottom left\n"
             "    --code CODE               the table's code\n"
             "    --name NAME               your name at the table (default: your login name)\n"
             "    --seat 0-3                the seat you ask for (default: any free seat)\n"
             "    --bot                     no window: the computer plays your seat (at --level, or the table's)\n"
             "  --help                      show this help\n"
             "  --version                   show the version\n"),
           N_(
             "Keys in the game:\n"
             "  Escape                      leave the game (at a network table: leave it; the computer\n"
             "                              takes your seat; the host's Escape ends the table for everyone)\n"
             "  P                           pause and resume (at a network table: for everyone)\n"
             "  Left, Right or 1, 2, 3      choose a card of your hand; Enter or Space plays it\n"
             "  arrows, Tab                 choose a table card to capture; Space selects or deselects it\n"
             "  Enter or Space              on the score page: deal the next hand\n"
             "  H                           hint: mark the cards that can capture, or can be taken\n"
             "  G                           guides: whose turn, the last card played, the match score\n"
             "  M                           all sound off and on\n"
             "  F11 or Alt+Enter            full screen or window\n"
             "  F1                          show the keys (any key or click goes back to the game)\n")}) {
    text += _(group);
  }
  return text;
}

// Turns the arguments after the program name into an action: Run with the chosen Settings, Help,
// Version, or Error with one message.
CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  // --help and --version answer whatever else is on the line.
  const auto present = [&](std::initializer_list<std::string_view> names) {
    return std::any_of(args.begin(), args.end(), [&](std::string_view a) {
      return std::find(names.begin(), names.end(), a) != names.end();
    });
  };
  // Checked before any parsing, so "--help" beside an unknown or malformed option still prints
  // help; when both are given, help is chosen over version.
  if (present({"--help", "-h"})) return CommandLine{CommandLine::Action::Help, {}, {}};
  if (present({"--version"})) return CommandLine{CommandLine::Action::Version, {}, {}};

  CommandLine result;
  // Stores option->Name, which views the static table, not the argument text, so "--deck=royal"
  // and "--deck royal" count as the same option.
  std::set<std::string_view> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view name = args[i];
    std::optional<std::string_view> value;
    // Every argument must start with "--"; a bare word, or a value following a flag, fails here.
    if (!name.starts_with("--")) return Failed(Printf(_("unexpected argument %s"), Quoted(name).c_str()));
    // Splits at the first '=', so the value may itself contain '=': "--name=a=b" gives the value
    // "a=b".
    if (const auto equals = name.find('='); equals != std::string_view::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    const OptionRow* option = FindOption(name);
    if (option == nullptr) return Failed(Printf(_("unknown option %s"), std::string(name).c_str()));
    // Each option may appear only once; a repeat fails even when its value is the same.
    if (!given.insert(option->Name).second) return Failed(Printf(_("%s is given more than once"), std::string(name).c_str()));

    if (option->ValueHint.empty()) {
      // A flag with "=value" is an error rather than having the value ignored.
      if (value) return Failed(Printf(_("%s takes no value"), std::string(name).c_str()));
    } else if (!value) {
      // A following option is not taken for a value: "--pack --demo" lacks the file name.
      if (i + 1 < args.size() && !args[i + 1].starts_with("--")) value = args[++i];
    }
    // An empty value fails here, whether it came from "--pack=" or from "--pack" at the end of the
    // line, so Apply never sees an empty value for an option that requires one.
    if (!option->ValueHint.empty() && (!value || value->empty())) {
      return Failed(Printf(_("%s needs a value: %s"), std::string(name).c_str(), std::string(option->ValueHint).c_str()));
    }
    // Flags get "" through value_or; options are applied in command-line order, and the first
    // error ends the parse.
    if (auto error = option->Apply(result.Chosen, value.value_or(""))) return Failed(std::move(*error));
  }
  // Combinations are checked only after every option is read, so their order on the line does not
  // matter.
  if (auto error = CheckCombinations(given)) return Failed(std::move(*error));
  // Several tables' codes are the code with each table's number: they fit the protocol's 16 too.
  const auto& net = result.Chosen.Net;
  // Example: --tables 12 gives digits 2, so the code may have at most 14 characters; a
  // 15-character code with 12 tables fails, while with --tables 1 the check is skipped.
  const std::size_t digits = std::to_string(net.Tables).size();
  if (net.Tables > 1 && net.Code.size() + digits > 16) {
    return Failed(Printf(_("--code with --tables %d needs at most %d letters and digits: each table's number is "
                           "added to it"),
                         net.Tables, static_cast<int>(16 - digits)));
  }
  return result;
}

// Skips argv[0], the program name; the views refer to argv's strings while parsing runs.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseCommandLine(std::span<const std::string_view>(args));
}

// nullopt means continue running; otherwise the value is the process exit code: 0 after help or
// version, 2 after an error.
std::optional<int> EarlyExit(const CommandLine& parsed, std::ostream& out, std::ostream& err) {
  switch (parsed.What) {
    case CommandLine::Action::Run:
      return std::nullopt;
    case CommandLine::Action::Help:
      out << UsageText();
      return 0;
    case CommandLine::Action::Version:
      out << "quindora " << ProgramVersion() << "\n";
      return 0;
    case CommandLine::Action::Error:
      // The error alone, with where to read more: a screenful of usage would scroll it away.
      err << "quindora: " << parsed.Error << "\n" << _(kTryHelp) << "\n";
      return 2;
  }
  // Reached only for a What value outside the listed cases, which is then treated as an error.
  return 2;
}

}  // namespace quindora
