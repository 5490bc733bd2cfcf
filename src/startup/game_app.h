// The running game: start-up after the options window (unpack, open, load, deal), the outer loop with
// one frame per pass, and the orderly way out.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "startup/settings.h"

namespace quindora {

namespace net {
class WindowSeat;
}

// How the game ended.
struct GameEnd {
  int Status = 0;  // the program's exit status: 0 for an orderly end, non-zero after an error (already shown)
  // With `joinGoesBack`: the join never seated this player and the window closed without a word, for the
  // options window to show why (empty: the player gave up with Escape). Status is then 0.
  std::optional<std::string> NotSeated;
};

// Unpacks the pack into the per-user folder under `resourceBase`, opens the window, loads everything,
// deals the first hand and plays until Escape, a closed window or `settings.Frames`. With `seat` (whose
// join has begun) the window shows that table and this player's seat instead of a game of its own,
// "Connecting to ..." until the table seats this player. A join that fails ends the game with its reason
// in a message box and status 1; with `joinGoesBack`, it ends as NotSeated instead, as does Escape while
// connecting.
GameEnd RunGame(const Settings& settings, const std::filesystem::path& packPath,
                const std::filesystem::path& resourceBase, net::WindowSeat* seat = nullptr,
                bool joinGoesBack = false);

}  // namespace quindora
