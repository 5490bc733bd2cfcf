// Pictures of the player's aids added to the game: the keyboard focus ring, the outline of the
// card just played, the hint's mark and the mark of the seat on turn.
#pragma once

#include "decks.h"
#include "raster.h"

namespace packbuilder {

// Margins of the two rings round a card: the picture is the card's size plus twice the margin and is
// drawn that far up and left of the card. Sizes are those of the standard pack; each picture is drawn at
// `scale` times them.
inline constexpr int kFocusMargin = 6;
inline constexpr int kPlayedMargin = 2;
inline constexpr int kHintMarkSide = 22;
inline constexpr int kTurnMarkSide = 18;

// A bright amber band edged in dark brown, just outside the card and clear of the played card's outline;
// transparent inside, so it never hides the card (nor its selection frame).
Picture DrawFocusFrame(const DeckStyle& deck, int scale = 1);
// A pale ring hugging the card's edge.
Picture DrawPlayedOutline(const DeckStyle& deck, int scale = 1);
// A gold star on a dark green disc, laid on a card the hint points at.
Picture DrawHintMark(int scale = 1);
// A small gilded disc, like a dealer's button, beside the hand of the seat on turn.
Picture DrawTurnMark(int scale = 1);

}  // namespace packbuilder
