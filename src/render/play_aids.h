// Drawing what the keys and options added to the game show: the keyboard focus, the hint's
// marks, the guides and the page of keys. Reads the game, changes nothing in it; with none of them in
// use it draws nothing at all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/back_buffer.h"
#include "resources/assets.h"
#include "rules/game_state.h"

namespace quindora {

// DrawTable, after the cards and before the score sheet: the hint's marks, the outline of the card just
// played, the focus ring, and the guides' turn mark, match score and the reason a sum is refused.
void DrawPlayAids(const Game& game, Assets& assets, modVBDX::BackBuffer& back);

// DrawTable, while the page of keys shows, before the clock and the credit line: the felt and every key.
void DrawKeysPage(const Game& game, Assets& assets, modVBDX::BackBuffer& back);

// DrawTable, last: the guides' "PAUSED" sign while the game is paused.
void DrawPauseSign(const Game& game, Assets& assets, modVBDX::BackBuffer& back);

// The line the guides show when a selection adds up to the played card with two or more cards while a
// single card of that value lies on the table, e.g. "Single 7 must be taken".
std::string SingleCardReason(int value);

// The guides' status line as it reads ("" when it says nothing), e.g. "Choose the cards to take: 5 of 6".
std::string GuideStatusText(const PlayerAids& aids);
// A status text in one row, or broken at a space into two even rows that fit the strip (23 glyphs each).
std::vector<std::string> StatusRows(std::string_view text);

}  // namespace quindora
