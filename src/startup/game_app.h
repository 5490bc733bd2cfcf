// The running game: start-up after the options window (unpack, open, load, deal), the outer loop with
// one frame per pass, and the orderly way out.
#pragma once

#include <filesystem>

#include "startup/settings.h"

namespace quindora {

// Unpacks the pack into the per-user folder under `resourceBase`, opens the window, loads everything,
// deals the first hand and plays until Escape, a closed window or `settings.Frames`. Returns the
// program's exit status: 0 for an orderly end, non-zero after an error (already shown to the user).
int RunGame(const Settings& settings, const std::filesystem::path& packPath,
            const std::filesystem::path& resourceBase);

}  // namespace quindora
