// Finding the resource pack: on the command line, beside the program, or where an install puts it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quindora {

struct PackSearch {
  std::optional<std::filesystem::path> Path;  // the pack to open, when one was found
  std::string Error;                          // otherwise: every place looked at
};

// The folder holding the running program: the folder of /proc/self/exe, else the folder of argv0.
std::filesystem::path ProgramFolder(std::string_view argv0);

// Looks for the pack in this order: explicitPath when not empty (and nowhere else then),
// res078.pak in programFolder, then programFolder/../share/quindora/res078.pak.
PackSearch FindPackFrom(const std::filesystem::path& programFolder, std::string_view explicitPath);

// FindPackFrom with the running program's folder.
PackSearch FindPack(std::string_view argv0, std::string_view explicitPath);

}  // namespace quindora
