// The four Latin suit symbols (batons, coins, cups, swords), as small pips and as large ornate aces.
#pragma once

#include <cairo.h>

#include "art_util.h"

namespace packbuilder {

// In the order of the card letters C, D, H, S.
enum class Suit { kBatons, kCoins, kCups, kSwords };

inline constexpr Suit kAllSuits[] = {Suit::kBatons, Suit::kCoins, Suit::kCups, Suit::kSwords};

// The colours the suit symbols are painted in; each deck tunes its own.
struct SuitInks {
  Colour outline;
  Colour gold, gold_light, gold_dark;
  Colour steel, steel_light, steel_dark;
  Colour wood, wood_light, wood_dark;
  Colour red;
  Colour blue;
  Colour green, green_dark;
};

// A pip `height` device pixels tall, centred on (cx, cy), upright.
void DrawPip(cairo_t* cr, Suit suit, double cx, double cy, double height, const SuitInks& inks);

// The large single symbol of an ace, with its ornaments, `height` pixels tall.
void DrawAceSymbol(cairo_t* cr, Suit suit, double cx, double cy, double height, const SuitInks& inks);

// Width of a pip relative to its height, for laying pips out.
double PipAspect(Suit suit);

}  // namespace packbuilder
