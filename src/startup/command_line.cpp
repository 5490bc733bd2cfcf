// The game's command line: every option is one row of a table, parsed into Settings.
#include "startup/command_line.h"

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

struct OptionRow {
  std::string_view Name;
  std::string_view ValueHint;  // empty for a flag
  ApplyOption Apply;
};

constexpr int kMaxCount = std::numeric_limits<int>::max();

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A whole decimal number, digits only: no sign, blanks or base prefix.
std::optional<std::uint64_t> ParseWhole(std::string_view text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<std::string> SetCount(std::optional<int>& field, std::string_view option,
                                    std::string_view value) {
  const auto number = ParseWhole(value);
  if (!number || *number < 1 || *number > static_cast<std::uint64_t>(kMaxCount)) {
    return std::string(option) + " needs a whole number from 1 to " + std::to_string(kMaxCount) + ", not " +
           Quoted(value);
  }
  field = static_cast<int>(*number);
  return std::nullopt;
}

std::optional<std::string> NoError() { return std::nullopt; }

// Sets field to the value paired with one of the choices' words.
template <typename T>
std::optional<std::string> SetChoice(T& field, std::string_view option, std::string_view value,
                                     std::initializer_list<std::pair<std::string_view, T>> choices) {
  std::string words;
  std::size_t index = 0;
  for (const auto& [word, meaning] : choices) {
    if (word == value) {
      field = meaning;
      return std::nullopt;
    }
    words += (index == 0 ? "" : index + 1 == choices.size() ? " or " : ", ") + std::string(word);
    ++index;
  }
  return std::string(option) + " must be " + words + ", not " + Quoted(value);
}

std::optional<std::string> SetLevel(AiLevel& field, std::string_view option, std::string_view value) {
  return SetChoice(field, option, value,
                   {{"normal", AiLevel::Normal}, {"strong", AiLevel::Strong}, {"expert", AiLevel::Expert}});
}

const std::vector<OptionRow>& OptionTable() {
  static const std::vector<OptionRow> table = {
      {"--deck", "royal|grafop|camoin",
       [](Settings& s, std::string_view v) {
         return SetChoice<std::string>(s.DeckName, "--deck", v,
                                       {{"royal", "Royal"}, {"grafop", "Grafop"}, {"camoin", "Camoin"}});
       }},
      {"--mode", "quindora|velmo",
       [](Settings& s, std::string_view v) {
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
         const auto seed = ParseWhole(v);
         if (!seed) return "--seed needs a whole number from 0 to 18446744073709551615, not " + Quoted(v);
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
       [](Settings& s, std::string_view v) { return SetLevel(s.Level, "--level", v); }},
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
  return table;
}

const OptionRow* FindOption(std::string_view name) {
  const auto& table = OptionTable();
  const auto row =
      std::find_if(table.begin(), table.end(), [&](const OptionRow& r) { return r.Name == name; });
  return row == table.end() ? nullptr : &*row;
}

CommandLine Failed(std::string error) {
  CommandLine result;
  result.What = CommandLine::Action::Error;
  result.Error = std::move(error);
  return result;
}

// Options that only make sense together, checked once every argument is read.
std::optional<std::string> CheckCombinations(const std::set<std::string_view>& given) {
  const auto has = [&](std::string_view name) { return given.contains(name); };
  if (has("--screenshot") && !has("--frames")) return "--screenshot needs --frames N";
  for (const std::string_view option : {"--seat0", "--log-plays", "--matches", "--we", "--they"}) {
    if (has(option) && !has("--simulate")) return std::string(option) + " only goes with --simulate";
  }
  for (const std::string_view option : {"--frames", "--screenshot", "--demo", "--guides", "--mute"}) {
    if (has(option) && has("--simulate")) {
      return "--simulate runs without a window, so " + std::string(option) + " does not go with it";
    }
  }
  return std::nullopt;
}

}  // namespace

std::string_view ProgramVersion() { return QUINDORA_VERSION; }

// The second line after a bad argument, as GNU programs put it.
constexpr std::string_view kTryHelp = "Try 'quindora --help' for more information.";

std::string UsageText() {
  return "Usage: quindora [options]\n"
         "With no option the options window opens; the options preset its choices.\n"
         "  --deck royal|grafop|camoin  card deck (default royal)\n"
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
         "  --screenshot FILE           with --frames: save the last frame to FILE\n"
         "  --simulate N                no window: play N hands with computer seats, one JSON line\n"
         "                              per hand, then a summary line with hands and matches won\n"
         "    --seat0 computer|random   with --simulate: who plays seat 0 (default computer)\n"
         "    --log-plays               with --simulate: print every play as well\n"
         "    --matches                 with --simulate: N counts whole matches instead of hands\n"
         "    --we normal|strong|expert with --simulate: the level of seats 0 and 2 (default --level)\n"
         "    --they normal|strong|expert\n"
         "                              with --simulate: the level of seats 1 and 3 (default --level)\n"
         "  --help                      show this help\n"
         "  --version                   show the version\n"
         "Keys in the game:\n"
         "  Escape                      leave the game\n"
         "  P                           pause and resume\n"
         "  Left, Right or 1, 2, 3      choose a card of your hand; Enter or Space plays it\n"
         "  arrows, Tab                 choose a table card to capture; Space selects or deselects it\n"
         "  Enter or Space              on the score page: deal the next hand\n"
         "  H                           hint: mark the cards that can capture, or can be taken\n"
         "  G                           guides: whose turn, the last card played, the match score\n"
         "  M                           all sound off and on\n"
         "  F11 or Alt+Enter            full screen or window\n"
         "  F1                          show the keys (any key or click goes back to the game)\n";
}

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  // --help and --version answer whatever else is on the line.
  const auto present = [&](std::initializer_list<std::string_view> names) {
    return std::any_of(args.begin(), args.end(), [&](std::string_view a) {
      return std::find(names.begin(), names.end(), a) != names.end();
    });
  };
  if (present({"--help", "-h"})) return CommandLine{CommandLine::Action::Help, {}, {}};
  if (present({"--version"})) return CommandLine{CommandLine::Action::Version, {}, {}};

  CommandLine result;
  std::set<std::string_view> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view name = args[i];
    std::optional<std::string_view> value;
    if (!name.starts_with("--")) return Failed("unexpected argument " + Quoted(name));
    if (const auto equals = name.find('='); equals != std::string_view::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    const OptionRow* option = FindOption(name);
    if (option == nullptr) return Failed("unknown option " + std::string(name));
    if (!given.insert(option->Name).second) return Failed(std::string(name) + " is given more than once");

    if (option->ValueHint.empty()) {
      if (value) return Failed(std::string(name) + " takes no value");
    } else if (!value) {
      // A following option is not taken for a value: "--pack --demo" lacks the file name.
      if (i + 1 < args.size() && !args[i + 1].starts_with("--")) value = args[++i];
    }
    if (!option->ValueHint.empty() && (!value || value->empty())) {
      return Failed(std::string(name) + " needs a value: " + std::string(option->ValueHint));
    }
    if (auto error = option->Apply(result.Chosen, value.value_or(""))) return Failed(std::move(*error));
  }
  if (auto error = CheckCombinations(given)) return Failed(std::move(*error));
  return result;
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseCommandLine(std::span<const std::string_view>(args));
}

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
      err << "quindora: " << parsed.Error << "\n" << kTryHelp << "\n";
      return 2;
  }
  return 2;
}

}  // namespace quindora
