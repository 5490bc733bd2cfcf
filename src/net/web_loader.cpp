// Loading the web side's module (dlopen) the first time a table opens its web side, so that a game that
// holds no table never loads it.
#include <map>
#include <mutex>

#include "i18n/i18n.h"
#include "net/web_side.h"
#include "net/module_loader.h"

namespace quindora::net {
namespace {

namespace fs = std::filesystem;

// Outcome of one load attempt: Start is null exactly when Error holds the reason, since every
// failing branch of LoadModule sets Error.
struct LoadedModule {
  WebStartEntry Start = nullptr;
  std::string Error;
};

// An empty path searches the candidates beside the running program; otherwise only the given path
// is tried. It tells three failures apart: nothing found, found but not loadable, loaded but
// lacking the entry.
LoadedModule LoadModule(const fs::path& given) {
  LoadedModule loaded;
  const std::vector<fs::path> candidates = given.empty() ? WebModuleCandidates(RunningProgramFolder())
                                                         : std::vector<fs::path>{given};
  const OpenedModule module = OpenFirstModule(candidates);
  if (module.Path.empty()) {
    loaded.Error = Printf(_("cannot find %1$s (looked at %2$s)"), std::string(kWebModuleName).c_str(),
                          PlacesLookedAt(candidates).c_str());
  } else if (module.Handle == nullptr) {
    loaded.Error = Printf(_("cannot load %1$s: %2$s"), module.Path.string().c_str(), module.LoadError.c_str());
  } else {
    loaded.Start = reinterpret_cast<WebStartEntry>(module.Entry(kWebStartEntry));
    if (loaded.Start == nullptr) loaded.Error = Printf(_("%s is not the web module"), module.Path.string().c_str());
  }
  return loaded;
}

}  // namespace

std::vector<fs::path> WebModuleCandidates(const std::optional<fs::path>& programFolder) {
  return ModuleCandidates(kWebModuleName, programFolder);
}

std::unique_ptr<WebSide> StartWebSide(const WebSideOptions& options, std::string& error, const fs::path& module) {
  static std::mutex mutex;
  // Keyed by the path asked for (the empty path included), and failures are kept too, so a later
  // call gets the same error without trying again.
  static std::map<fs::path, LoadedModule> loaded;
  const LoadedModule* found = nullptr;
  {
    const std::lock_guard lock(mutex);
    auto it = loaded.find(module);
    if (it == loaded.end()) it = loaded.emplace(module, LoadModule(module)).first;
    // Entries are never erased and map nodes do not move, so this pointer stays valid after the
    // lock is released.
    found = &it->second;
  }
  if (found->Start == nullptr) {
    error = found->Error;
    return nullptr;
  }
  // Each call starts a fresh web side from the cached entry, and the caller owns it.
  return std::unique_ptr<WebSide>(found->Start(options, error));
}

}  // namespace quindora::net
