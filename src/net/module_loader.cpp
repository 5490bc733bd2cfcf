// Finding and loading the game's optional modules (dlopen).
#include "net/module_loader.h"

#include <dlfcn.h>

#include <system_error>

namespace quindora {

namespace fs = std::filesystem;

std::optional<fs::path> RunningProgramFolder() {
  std::error_code error;
  // Uses the error_code overload, so a missing /proc gives nothing instead of throwing, and
  // callers fall back to the install places.
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return std::nullopt;
  return program.parent_path();
}

std::vector<fs::path> ModuleCandidates(std::string_view fileName, const std::optional<fs::path>& programFolder) {
  if (programFolder) {
    // lexically_normal folds the "..": /usr/games/../lib/games/quindora/F becomes
    // /usr/lib/games/quindora/F.
    return {*programFolder / fileName, (*programFolder / ".." / "lib" / "games" / "quindora" / fileName).lexically_normal()};
  }
  const fs::path configured = fs::path(QUINDORA_INSTALL_PREFIX) / "lib" / "games" / "quindora" / fileName;
  const fs::path debian = fs::path("/usr/lib/games/quindora") / fileName;
  // With the prefix /usr both places are the same path, so it is listed once and a message names
  // it once.
  if (configured.lexically_normal() == debian) return {debian};
  return {configured.lexically_normal(), debian};
}

void* OpenedModule::Entry(const char* name) const { return Handle != nullptr ? ::dlsym(Handle, name) : nullptr; }

OpenedModule OpenFirstModule(const std::vector<fs::path>& candidates) {
  OpenedModule opened;
  for (const fs::path& candidate : candidates) {
    std::error_code error;
    // A missing candidate, or one that cannot be examined, is passed over.
    if (!fs::is_regular_file(candidate, error)) continue;
    opened.Path = candidate;
    // RTLD_NOW resolves every symbol here, so a module that lacks one fails to load now instead of
    // at its first call.
    opened.Handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (opened.Handle == nullptr) opened.LoadError = ::dlerror();
    // Only the first existing file is tried: if it fails to load, the search stops with Path set
    // and Handle null.
    return opened;
  }
  return opened;
}

std::string PlacesLookedAt(const std::vector<fs::path>& candidates) {
  std::string places;
  for (std::size_t i = 0; i < candidates.size(); ++i) places += (i == 0 ? "" : ", ") + candidates[i].string();
  return places;
}

}  // namespace quindora
