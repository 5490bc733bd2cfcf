// Finding the resource pack: on the command line, beside the program, or where an install puts it.
#include "startup/find_pack.h"

#include <system_error>
#include <vector>

#include "resources/unpack.h"
#include "startup/settings.h"

namespace quindora {
namespace {

namespace fs = std::filesystem;

bool IsPackFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

PackSearch NotFound(const std::vector<fs::path>& looked) {
  PackSearch result;
  result.Error = "cannot find the resource pack " + std::string(PakFileName) + "; looked at";
  for (std::size_t i = 0; i < looked.size(); ++i) {
    result.Error += (i == 0 ? " " : ", ") + looked[i].string();
  }
  result.Error += " (use --pack FILE)";
  return result;
}

}  // namespace

fs::path ProgramFolder(std::string_view argv0) {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error && self.has_parent_path()) return self.parent_path();
  // Without /proc the best guess is argv0; a bare name was found on PATH, so it says nothing.
  const fs::path given(argv0);
  if (!given.has_parent_path()) return fs::current_path(error);
  const fs::path absolute = fs::absolute(given, error);
  return error ? given.parent_path() : absolute.parent_path();
}

PackSearch FindPackFrom(const fs::path& programFolder, std::string_view explicitPath) {
  if (!explicitPath.empty()) {
    const fs::path chosen(explicitPath);
    if (IsPackFile(chosen)) return PackSearch{chosen, {}};
    std::error_code error;
    const char* why = fs::exists(chosen, error) ? "not a file" : "no such file";
    return PackSearch{std::nullopt, "cannot open the resource pack " + chosen.string() + ": " + why +
                                        " (given with --pack)"};
  }
  const std::vector<fs::path> candidates = {
      programFolder / PakFileName,
      (programFolder / ".." / "share" / "quindora" / PakFileName).lexically_normal(),
  };
  for (const fs::path& candidate : candidates) {
    if (IsPackFile(candidate)) return PackSearch{candidate, {}};
  }
  return NotFound(candidates);
}

PackSearch FindPack(std::string_view argv0, std::string_view explicitPath) {
  return FindPackFrom(ProgramFolder(argv0), explicitPath);
}

}  // namespace quindora
