// Loading the web side's module (dlopen) the first time a table opens its web side, so that a game that
// holds no table never loads it.
#include <dlfcn.h>

#include <map>
#include <mutex>
#include <system_error>

#include "i18n/i18n.h"
#include "net/web_side.h"

namespace quindora::net {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> ThisProgramsFolder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return std::nullopt;
  return program.parent_path();
}

struct LoadedModule {
  WebStartEntry Start = nullptr;
  std::string Error;
};

LoadedModule LoadModule(const fs::path& given) {
  LoadedModule loaded;
  const std::vector<fs::path> candidates = given.empty() ? WebModuleCandidates(ThisProgramsFolder())
                                                         : std::vector<fs::path>{given};
  for (const fs::path& candidate : candidates) {
    std::error_code error;
    if (!fs::is_regular_file(candidate, error)) continue;
    // Kept loaded until the program ends.
    void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      loaded.Error = Printf(_("cannot load %1$s: %2$s"), candidate.string().c_str(), ::dlerror());
      return loaded;
    }
    loaded.Start = reinterpret_cast<WebStartEntry>(::dlsym(module, kWebStartEntry));
    if (loaded.Start == nullptr) loaded.Error = Printf(_("%s is not the web module"), candidate.string().c_str());
    return loaded;
  }
  std::string places;
  for (std::size_t i = 0; i < candidates.size(); ++i) places += (i == 0 ? "" : ", ") + candidates[i].string();
  loaded.Error = Printf(_("cannot find %1$s (looked at %2$s)"), std::string(kWebModuleName).c_str(), places.c_str());
  return loaded;
}

}  // namespace

std::vector<fs::path> WebModuleCandidates(const std::optional<fs::path>& programFolder) {
  if (programFolder) {
    return {*programFolder / kWebModuleName,
            (*programFolder / ".." / "lib" / "games" / "quindora" / kWebModuleName).lexically_normal()};
  }
  const fs::path configured = fs::path(QUINDORA_INSTALL_PREFIX) / "lib" / "games" / "quindora" / kWebModuleName;
  const fs::path debian = fs::path("/usr/lib/games/quindora") / kWebModuleName;
  if (configured.lexically_normal() == debian) return {debian};
  return {configured.lexically_normal(), debian};
}

std::unique_ptr<WebSide> StartWebSide(const WebSideOptions& options, std::string& error, const fs::path& module) {
  static std::mutex mutex;
  static std::map<fs::path, LoadedModule> loaded;
  const LoadedModule* found = nullptr;
  {
    const std::lock_guard lock(mutex);
    auto it = loaded.find(module);
    if (it == loaded.end()) it = loaded.emplace(module, LoadModule(module)).first;
    found = &it->second;
  }
  if (found->Start == nullptr) {
    error = found->Error;
    return nullptr;
  }
  return std::unique_ptr<WebSide>(found->Start(options, error));
}

}  // namespace quindora::net
