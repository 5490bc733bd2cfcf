// Drawing what the window writes about a table played over the network: names at the seats, the lobby,
// a notice, a lost connection and who paused. With nobody using the network there is nothing to draw.
#pragma once

#include <string>
#include <string_view>

#include "platform/back_buffer.h"
#include "resources/assets.h"
#include "rules/game_state.h"
#include "rules/table_lines.h"

namespace quindora {

// DrawTable's caller, after the table: every line of `lines` that is not empty, in the game's bitmap font,
// where no card lies at any time of a hand.
void DrawTableLines(const Game& game, const TableLines& lines, Assets& assets, modVBDX::BackBuffer& back);

// A seat's name as it stands beside its hand: where it is written (table pixels) and as much of it as fits
// there; with the guides on it is cut shorter where the turn mark stands right after it. Empty text: no
// name at that seat (none given, or the table hides them).
struct SeatName {
  int X = 0;
  int Y = 0;
  std::string Text;
  bool MarkBefore = false;  // the turn mark stands before the name: there is no room after it
};
// A longer name is shortened with `ellipsis` (the font's).
SeatName SeatNameAt(const Game& game, const TableLines& lines, int seat, std::string_view ellipsis = "\u2026");

// A number that changes whenever what DrawTableLines draws changes (0 for no lines at all).
std::uint64_t TableLinesFingerprint(const TableLines& lines);

}  // namespace quindora
