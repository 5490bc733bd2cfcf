// The options window lives in a module of its own, loaded at run time only when the window is shown, so
// that a start without it (--no-options) never loads GTK and the libraries it brings.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "startup/options_window.h"

namespace quindora {

// The module's file name, and the functions it exports: ShowOptionsWindow with the default hooks, and a
// message box drawn by GTK (ShowGtkMessageBox).
inline constexpr std::string_view kOptionsModuleName = "libquindora-options.so";
inline constexpr const char* kOptionsEntryName = "QuindoraShowOptionsWindow";
using OptionsEntry = OptionsWindowResult (*)(const Settings& defaults, const DeckPreviews& previews,
                                             const OptionsWindowAgain* again);
inline constexpr const char* kMessageBoxEntryName = "QuindoraShowMessageBox";
using MessageBoxEntry = bool (*)(bool error, const char* text, const char* button, unsigned long parent);

// Where the module may lie, in the order looked at: beside the program (the build tree), then in
// ../lib/games/quindora (an install: from bin/ or from Debian's /usr/games). When the program's folder
// cannot be known, only where an install puts it: the configured prefix's lib/games/quindora and the
// Debian package's /usr/lib/games/quindora, never a folder that merely happens to be current.
std::vector<std::filesystem::path> OptionsModuleCandidates(
    const std::optional<std::filesystem::path>& programFolder);

// Loads the module from the first candidate that exists and shows the window. A module that cannot be
// found or loaded ends as NoModule, with an Error that says where it was looked for and why it failed.
OptionsWindowResult ShowOptionsWindowFromModule(const std::optional<std::filesystem::path>& programFolder,
                                                const Settings& defaults, const DeckPreviews& previews,
                                                const OptionsWindowAgain* again = nullptr);

// A message box from the module (GTK, with the desktop's fonts); false when the module cannot be loaded or
// GTK cannot open the display, and the caller shows its own.
bool ShowMessageBoxFromModule(const std::optional<std::filesystem::path>& programFolder, bool error,
                              const std::string& text, const std::string& button, unsigned long parent);

}  // namespace quindora
