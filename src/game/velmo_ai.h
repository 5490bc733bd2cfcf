// The computer players' move choice: every hand card tried against the table, the best scored play taken.
#pragma once

#include "rules/game_state.h"

namespace quindora::VELMO_AI {

// Chooses the card for `seat` (any seat 0..3 with cards in hand): returns its position among the
// seat's occupied hand places and leaves the chosen capture in CaptureList, CaptureCount and AceTakesAll.
int ChooseMove(Game& g, int seat);

}  // namespace quindora::VELMO_AI
