// Loading the options window's module at run time (dlopen) and calling its entries: the window, and a
// message box drawn by GTK.
#include "startup/options_module.h"

#include <dlfcn.h>

#include <system_error>

#include "i18n/i18n.h"

namespace quindora {

std::vector<std::filesystem::path> OptionsModuleCandidates(
    const std::optional<std::filesystem::path>& programFolder) {
  if (programFolder) {
    return {*programFolder / kOptionsModuleName,
            (*programFolder / ".." / "lib" / "games" / "quindora" / kOptionsModuleName).lexically_normal()};
  }
  const std::filesystem::path configured =
      std::filesystem::path(QUINDORA_INSTALL_PREFIX) / "lib" / "games" / "quindora" / kOptionsModuleName;
  const std::filesystem::path debian = std::filesystem::path("/usr/lib/games/quindora") / kOptionsModuleName;
  if (configured.lexically_normal() == debian) return {debian};
  return {configured.lexically_normal(), debian};
}

namespace {

// The module and one of its entries, from the first candidate that exists; nullptr with `error` set (empty
// when no candidate exists).
void* ModuleEntry(const std::vector<std::filesystem::path>& candidates, const char* name, std::string& error) {
  for (const std::filesystem::path& candidate : candidates) {
    std::error_code missing;
    if (!std::filesystem::is_regular_file(candidate, missing)) continue;
    // Kept loaded until the program ends: GTK leaves handlers and threads behind that point into it.
    void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      error = Printf(_("cannot load the options window from %1$s: %2$s"), candidate.string().c_str(), ::dlerror());
      return nullptr;
    }
    void* entry = ::dlsym(module, name);
    if (entry == nullptr) {
      error = Printf(_("cannot load the options window: %1$s has no %2$s"), candidate.string().c_str(), name);
    }
    return entry;
  }
  return nullptr;
}

}  // namespace

OptionsWindowResult ShowOptionsWindowFromModule(const std::optional<std::filesystem::path>& programFolder,
                                                const Settings& defaults, const DeckPreviews& previews,
                                                const OptionsWindowAgain* again) {
  OptionsWindowResult failed;
  failed.How = OptionsWindowResult::Ending::NoModule;
  const std::vector<std::filesystem::path> candidates = OptionsModuleCandidates(programFolder);
  if (void* entry = ModuleEntry(candidates, kOptionsEntryName, failed.Error)) {
    return reinterpret_cast<OptionsEntry>(entry)(defaults, previews, again);
  }
  if (!failed.Error.empty()) return failed;
  std::string places;
  for (std::size_t i = 0; i < candidates.size(); ++i) places += (i == 0 ? "" : ", ") + candidates[i].string();
  // TRANSLATORS: the module's file name, then the places looked at.
  failed.Error = Printf(_("cannot find the options window's module %1$s; looked at %2$s (--no-options starts the "
                          "game without it)"),
                        std::string(kOptionsModuleName).c_str(), places.c_str());
  return failed;
}

bool ShowMessageBoxFromModule(const std::optional<std::filesystem::path>& programFolder, bool error,
                              const std::string& text, const std::string& button, unsigned long parent) {
  std::string ignored;
  void* entry = ModuleEntry(OptionsModuleCandidates(programFolder), kMessageBoxEntryName, ignored);
  return entry != nullptr && reinterpret_cast<MessageBoxEntry>(entry)(error, text.c_str(), button.c_str(), parent);
}

}  // namespace quindora
