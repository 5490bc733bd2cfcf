// The screen layout constants of the table, computed once from the deck, resolution and animation speed.
#pragma once

#include <string>

#include "rules/game_state.h"

namespace quindora {

// Fills every row of the layout for the chosen deck ("Royal", "Camoin" or "Grafop"). Only the
// 800 x 600 screen is laid out: any other resolution text gets the same values. An unknown deck
// name is laid out as "Royal".
void ComputeTableLayout(TableLayout& layout, const std::string& deckName, const std::string& resolution,
                        bool slowAnimation);

// Height in pixels of a card picture of the deck: 151 for "Royal", 153 for "Camoin" and "Grafop".
int CardHeightFor(const std::string& deckName);

}  // namespace quindora
