// The running game: start-up after the options window (unpack, open, load, deal), the outer loop with
// one frame per pass, and the orderly way out.
#pragma once

#include <filesystem>

#include "startup/settings.h"

namespace quindora {

namespace net {
class WindowSeat;
}

// Unpacks the pack into the per-user folder under `resourceBase`, opens the window, loads everything,
// deals the first hand and plays until Escape, a closed window or `settings.Frames`. Returns the
// program's exit status: 0 for an orderly end, non-zero after an error (already shown to the user).
// With `seat` (already seated at a network table) the window shows that table and this player's seat
// instead of a game of its own.
int RunGame(const Settings& settings, const std::filesystem::path& packPath,
            const std::filesystem::path& resourceBase, net::WindowSeat* seat = nullptr);

}  // namespace quindora
