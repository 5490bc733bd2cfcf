// Drawing the table once per frame, back to front, and the score sheet at the end of a match. Reads the
// game, changes nothing in it.
#pragma once

#include <string>
#include <string_view>

#include "i18n/i18n.h"
#include "platform/back_buffer.h"
#include "resources/assets.h"
#include "rules/game_state.h"
#include "rules/table_lines.h"

namespace quindora {

// The fixed line at the bottom left of the table.
inline constexpr std::string_view kCreditLine = N_("Quindora 2.0 - good luck!");

// The clock of the table for a time of day (hour 0..23): "hh:mm" on the 12-hour dial, a space and
// "AM" or "PM", e.g. "12:05 AM" just after midnight.
std::string ClockText(int hour, int minute);

// Each frame, after the background and before the pointer: sweep markers, piles, the last stock card,
// table cards with their selection frames, the hands (seats 2, 1, 3, then 0), the top of the stock;
// on "END OF MATCH" the score page over all of it; then the clock text and the credit line. What the
// new keys and options show (play_aids.h) joins in only when they are used; at a network table `lines`
// (the names at the seats) tell the guides' turn mark where to stand. The fonts' pen positions are the
// only thing it changes.
void DrawTable(const Game& game, Assets& assets, modVBDX::BackBuffer& back, std::string_view clock,
               const TableLines* lines = nullptr);

// DrawTable, on "END OF MATCH", after the score-page picture and its lines: the heading, the counts of
// the hand just played, one line per hand of the match, the totals and the result.
void DrawScorePage(const Game& game, Assets& assets, modVBDX::BackBuffer& back);

// A number right-aligned in a field of `width` characters; a wider number is written whole.
std::string Pad(int width, int value);

}  // namespace quindora
