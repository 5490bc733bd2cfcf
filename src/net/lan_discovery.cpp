// Loading the local-network module (dlopen) the first time a table is announced or browsed for, so that a
// game that never uses the network never loads Avahi's client and the D-Bus library it brings.
#include "net/lan_discovery.h"

#include <map>
#include <mutex>

#include "i18n/i18n.h"
#include "net/module_loader.h"

namespace quindora {
namespace {

namespace fs = std::filesystem;

// The loaded module's entries; a failure is remembered so that a window polling for tables does not
// retry the search (and repeat its notice) again and again.
struct LoadedModule {
  LanAnnounceEntry Announce = nullptr;
  LanBrowseEntry Browse = nullptr;
  std::string Error;
};

LoadedModule LoadModule(const LanModuleLocation& location) {
  LoadedModule loaded;
  const std::vector<fs::path> candidates =
      location.Module.empty() ? LanModuleCandidates(RunningProgramFolder()) : std::vector<fs::path>{location.Module};
  // Kept loaded until the program ends: Avahi's thread and D-Bus keep pointers into it.
  const OpenedModule module = OpenFirstModule(candidates);
  if (module.Path.empty()) {
    // TRANSLATORS: the module's file name, then the places looked at.
    loaded.Error = Printf(_("cannot find %1$s (looked at %2$s)"), std::string(kLanModuleName).c_str(),
                          PlacesLookedAt(candidates).c_str());
    return loaded;
  }
  if (module.Handle == nullptr) {
    loaded.Error = Printf(_("cannot load %1$s: %2$s"), module.Path.string().c_str(), module.LoadError.c_str());
    return loaded;
  }
  loaded.Announce = reinterpret_cast<LanAnnounceEntry>(module.Entry(kLanAnnounceEntry));
  loaded.Browse = reinterpret_cast<LanBrowseEntry>(module.Entry(kLanBrowseEntry));
  if (loaded.Announce == nullptr || loaded.Browse == nullptr) {
    loaded.Error = Printf(_("%s is not the local-network module"), module.Path.string().c_str());
    loaded.Announce = nullptr;
    loaded.Browse = nullptr;
  }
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
  return ModuleCandidates(kLanModuleName, programFolder);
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
