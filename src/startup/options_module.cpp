// Loading the options window's module at run time (dlopen) and calling its entries: the window, and a
// message box drawn by GTK.
#include "startup/options_module.h"

#include "i18n/i18n.h"
#include "net/module_loader.h"

namespace quindora {

std::vector<std::filesystem::path> OptionsModuleCandidates(
    const std::optional<std::filesystem::path>& programFolder) {
  return ModuleCandidates(kOptionsModuleName, programFolder);
}

namespace {

// The module and one of its entries, from the first candidate that exists; nullptr with `error` set (empty
// when no candidate exists).
void* ModuleEntry(const std::vector<std::filesystem::path>& candidates, const char* name, std::string& error) {
  // Kept loaded until the program ends: GTK leaves handlers and threads behind that point into it.
  const OpenedModule module = OpenFirstModule(candidates);
  if (module.Path.empty()) return nullptr;
  if (module.Handle == nullptr) {
    error = Printf(_("cannot load the options window from %1$s: %2$s"), module.Path.string().c_str(),
                   module.LoadError.c_str());
    return nullptr;
  }
  void* entry = module.Entry(name);
  if (entry == nullptr) {
    error = Printf(_("cannot load the options window: %1$s has no %2$s"), module.Path.string().c_str(), name);
  }
  return entry;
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
  const std::string places = PlacesLookedAt(candidates);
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
