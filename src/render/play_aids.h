// Drawing what the keys and options added to the game show: the keyboard focus, the hint's
// marks, the guides and the page of keys. Reads the game, changes nothing in it; with none of them in
// use it draws nothing at all.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/back_buffer.h"
#include "resources/assets.h"
#include "rules/game_state.h"
#include "rules/table_lines.h"

namespace quindora {

// DrawTable, first: the guides' mark at the seat on turn, at a network table just after the seat's name
// (`lines`: the table's lines, or none). It lies beneath every card, so a card passing over hides it.
void DrawTurnMark(const Game& game, const TableLines* lines, Assets& assets, modVBDX::BackBuffer& back);

// DrawTable, after the cards and before the score sheet: the hint's marks, the outline of the card just
// played, the focus ring, and the guides' match score, status line (or "PAUSED") and sound-off mark.
void DrawPlayAids(const Game& game, Assets& assets, modVBDX::BackBuffer& back);

// DrawTable, in place of the credit line: the guides' advice while a selection is refused. Returns
// whether it drew (and so took the credit line's place).
bool DrawAdviceLine(const Game& game, Assets& assets, modVBDX::BackBuffer& back);

// DrawTable, while the page of keys shows, before the clock and the credit line: the felt and every key.
void DrawKeysPage(const Game& game, Assets& assets, modVBDX::BackBuffer& back);

// The page of keys as the player's language words it: each key's name and what it does, one row each.
std::vector<std::pair<std::string, std::string>> KeysPageRows();
// Where the page of keys starts its second column: three glyphs after the longest key name.
int KeysPageMeaningsLeft();

// The line the guides show when a selection adds up to the played card with two or more cards while a
// single card of that value lies on the table, e.g. "Single 7 must be taken".
std::string SingleCardReason(int value);

// The guides' status line as it reads ("" when it says nothing), e.g. "Choose cards: 5 of 6": one row of
// the strip between the lower hands, worded for the keys once they are in use.
std::string GuideStatusText(const PlayerAids& aids);
// What to do when the status line says a selection is refused ("" otherwise), e.g. "Right-click to put
// back", or for the keys "Space puts a card back".
std::string GuideAdviceText(const PlayerAids& aids);
// A table message in one row, or broken at a space into two even rows that fit the strip (23 glyphs each);
// when no break fits both, the first row as long as fits and the rest shortened with "...".
std::vector<std::string> StatusRows(std::string_view text);

}  // namespace quindora
