// The player's aids added to the game: where the keyboard focus goes, which cards the hint
// marks, and the values the guides show. They read the rules; they never choose or change a play.
#pragma once

#include <cstdint>
#include <vector>

#include "rules/game_state.h"

namespace quindora::GameMain {

// ---- The keyboard focus ----

// The next occupied hand place of seat 0 from `place` in the direction of `step` (-1 or +1); `place`
// itself when there is none further that way, -1 when the hand is empty.
int StepHandFocus(const Game& g, int place, int step);
// The hand place of seat 0's n-th occupied place (n from 0), or -1.
int NthHandCard(const Game& g, int n);
// The capture candidates in the order the player reads the table: rows top to bottom, each row left
// to right.
std::vector<int> TableScreenOrder(const Game& g);
// The next capture candidate after `index` in that order (-1 or +1 for the direction), wrapping
// round; from no candidate, the first (+1) or the last (-1); -1 when there is none.
int StepTableFocus(const Game& g, int index, int step);
// The capture candidate nearest to entry `index` in the direction (dx, dy) (one of them -1 or +1, the
// other 0), judged by the cards' centres; `index` itself when no candidate lies that way.
int TableFocusToward(const Game& g, int index, int dx, int dy);

// ---- The hint ----

// Hand places of seat 0 whose card captures something if played now (one bit per place).
std::uint16_t HintHandCards(const Game& g);
// Table entries that belong to a legal capture of the played card (one bit per entry): the single
// cards of its value when there is one, else every card of a sum of its value; the whole table for
// the aces-mode ace.
std::uint64_t HintTableCards(const Game& g);

// ---- Keeping the aids in step ----

// After the input and after the phase step: the focus lies on a card it may lie on (or nowhere),
// the hint's marks go once their choice is made, the card just played and the refused selection's
// single value are noted for the guides.
void SettleAids(Game& g);

}  // namespace quindora::GameMain
