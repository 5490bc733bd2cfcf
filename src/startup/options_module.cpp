// Loading the options window's module at run time (dlopen) and calling its one entry.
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

OptionsWindowResult ShowOptionsWindowFromModule(const std::optional<std::filesystem::path>& programFolder,
                                                const Settings& defaults, const DeckPreviews& previews,
                                                const OptionsWindowAgain* again) {
  OptionsWindowResult failed;
  failed.How = OptionsWindowResult::Ending::NoModule;
  const std::vector<std::filesystem::path> candidates = OptionsModuleCandidates(programFolder);
  for (const std::filesystem::path& candidate : candidates) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(candidate, error)) continue;
    // Kept loaded until the program ends: GTK leaves handlers and threads behind that point into it.
    void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      failed.Error = Printf(_("cannot load the options window from %1$s: %2$s"), candidate.string().c_str(), ::dlerror());
      return failed;
    }
    const auto entry = reinterpret_cast<OptionsEntry>(::dlsym(module, kOptionsEntryName));
    if (entry == nullptr) {
      failed.Error =
          Printf(_("cannot load the options window: %1$s has no %2$s"), candidate.string().c_str(), kOptionsEntryName);
      return failed;
    }
    return entry(defaults, previews, again);
  }
  std::string places;
  for (std::size_t i = 0; i < candidates.size(); ++i) places += (i == 0 ? "" : ", ") + candidates[i].string();
  // TRANSLATORS: the module's file name, then the places looked at.
  failed.Error = Printf(_("cannot find the options window's module %1$s; looked at %2$s (--no-options starts the "
                          "game without it)"),
                        std::string(kOptionsModuleName).c_str(), places.c_str());
  return failed;
}

}  // namespace quindora
