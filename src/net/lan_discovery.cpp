// Loading the local-network module (dlopen) the first time a table is announced or browsed for, so that a
// game that never uses the network never loads Avahi's client and the D-Bus library it brings.
#include "net/lan_discovery.h"

#include <dlfcn.h>

#include <mutex>
#include <system_error>

#include "i18n/i18n.h"

namespace quindora {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> ThisProgramsFolder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return std::nullopt;
  return program.parent_path();
}

// The loaded module's entries; a failure is remembered so that a window polling for tables does not
// retry the search (and repeat its notice) again and again.
struct LoadedModule {
  LanAnnounceEntry Announce = nullptr;
  LanBrowseEntry Browse = nullptr;
  std::string Error;
};

LoadedModule LoadModule(const LanModuleLocation& location) {
  LoadedModule loaded;
  std::vector<fs::path> candidates;
  if (location.Module.empty()) {
    candidates = LanModuleCandidates(ThisProgramsFolder());
  } else {
    candidates = {location.Module};
  }
  for (const fs::path& candidate : candidates) {
    std::error_code error;
    if (!fs::is_regular_file(candidate, error)) continue;
    // Kept loaded until the program ends: Avahi's thread and D-Bus keep pointers into it.
    void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      loaded.Error = Printf(_("cannot load %1$s: %2$s"), candidate.string().c_str(), ::dlerror());
      return loaded;
    }
    loaded.Announce = reinterpret_cast<LanAnnounceEntry>(::dlsym(module, kLanAnnounceEntry));
    loaded.Browse = reinterpret_cast<LanBrowseEntry>(::dlsym(module, kLanBrowseEntry));
    if (loaded.Announce == nullptr || loaded.Browse == nullptr) {
      loaded.Error = Printf(_("%s is not the local-network module"), candidate.string().c_str());
      loaded.Announce = nullptr;
      loaded.Browse = nullptr;
    }
    return loaded;
  }
  std::string places;
  for (std::size_t i = 0; i < candidates.size(); ++i) places += (i == 0 ? "" : ", ") + candidates[i].string();
  // TRANSLATORS: the module's file name, then the places looked at.
  loaded.Error = Printf(_("cannot find %1$s (looked at %2$s)"), std::string(kLanModuleName).c_str(), places.c_str());
  return loaded;
}

// One load per module path for the life of the program.
const LoadedModule& Module(const LanModuleLocation& location) {
  static std::mutex mutex;
  static std::map<fs::path, LoadedModule> loaded;
  const std::lock_guard lock(mutex);
  auto found = loaded.find(location.Module);
  if (found == loaded.end()) found = loaded.emplace(location.Module, LoadModule(location)).first;
  return found->second;
}

}  // namespace

std::vector<fs::path> LanModuleCandidates(const std::optional<fs::path>& programFolder) {
  if (programFolder) {
    return {*programFolder / kLanModuleName,
            (*programFolder / ".." / "lib" / "games" / "quindora" / kLanModuleName).lexically_normal()};
  }
  const fs::path configured =
      fs::path(QUINDORA_INSTALL_PREFIX) / "lib" / "games" / "quindora" / kLanModuleName;
  const fs::path debian = fs::path("/usr/lib/games/quindora") / kLanModuleName;
  if (configured.lexically_normal() == debian) return {debian};
  return {configured.lexically_normal(), debian};
}

std::unique_ptr<LanAnnouncer> StartLanAnnouncer(const LanAnnouncement& announcement, std::string& notice,
                                                const LanModuleLocation& location) {
  const LoadedModule& module = Module(location);
  if (module.Announce == nullptr) {
    notice = Printf(_("the table is not announced on the local network: %s"), module.Error.c_str());
    return nullptr;
  }
  return std::unique_ptr<LanAnnouncer>(module.Announce(announcement, notice));
}

std::unique_ptr<LanBrowser> StartLanBrowser(std::string& notice, const LanModuleLocation& location) {
  const LoadedModule& module = Module(location);
  if (module.Browse == nullptr) {
    notice = Printf(_("no tables on the local network: %s"), module.Error.c_str());
    return nullptr;
  }
  return std::unique_ptr<LanBrowser>(module.Browse(notice));
}

}  // namespace quindora
