// The game's command line: a pure parser into Settings, the usage text and the early exits.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "startup/settings.h"

namespace quindora {

// The program's version, "2.0.0".
std::string_view ProgramVersion();

// The usage text printed by --help and after a bad argument.
std::string UsageText();

struct CommandLine {
  enum class Action { Run, Help, Version, Error };
  Action What = Action::Run;
  Settings Chosen;    // the settings to run with, when What is Run
  std::string Error;  // one line saying what is wrong, when What is Error
};

// Parses the arguments after the program name; never prints, never exits.
CommandLine ParseCommandLine(std::span<const std::string_view> args);
CommandLine ParseCommandLine(int argc, const char* const* argv);

// Prints what --help, --version or a bad argument asks for and returns the exit status
// (0, 0 or 2); returns nothing when the game should run.
std::optional<int> EarlyExit(const CommandLine& parsed, std::ostream& out, std::ostream& err);

}  // namespace quindora
