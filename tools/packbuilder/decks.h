// The three card decks of the pack: their sizes and palettes, and the drawing of faces, backs and frames.
#pragma once

#include <array>
#include <string>

#include "art_util.h"
#include "raster.h"
#include "suits.h"

namespace packbuilder {

enum class FrameKind { kRedAndGold, kBlueDouble, kGreenOrnament };
enum class BackPattern { kLattice, kTartan, kQuatrefoil };

// Colours of the court figures: the deck's own two robe colours plus one accent per suit.
struct CourtPalette {
  Colour primary, secondary;
  std::array<Colour, 4> suit_accent;  // by Suit
  Colour trim;
  Colour skin, hair_young, hair_fair, hair_old;
  Colour panel_top, panel_bottom, floor;
};

struct DeckStyle {
  std::string folder;  // entry-name prefix without its underscore: "Napoli", "Camoin", "Grafop"
  int width = 0, height = 0;
  double corner_radius = 5;
  Colour paper, paper_edge, outline;
  FrameKind frame = FrameKind::kRedAndGold;
  Colour frame_main, frame_accent;
  BackPattern back = BackPattern::kLattice;
  Colour back_field, back_line, back_accent;
  SuitInks inks;
  std::array<Colour, 4> index_ink;  // rank letters, by Suit
  CourtPalette court;
};

// Napoli (the "Royal" deck), Camoin and Grafop.
const std::array<DeckStyle, 3>& AllDecks();

// Ranks of the 40-card pack: 1..7 then 11, 12, 13 for the jack, queen and king.
inline constexpr int kPackRanks[] = {1, 2, 3, 4, 5, 6, 7, 11, 12, 13};

// The card's picture file name: rank text + suit letter + ".BMP" ("AC.BMP", "7D.BMP", "KS.BMP").
std::string CardFileName(int rank, Suit suit);

// Each picture at `scale` times the deck's size (1 for the standard pack).
Picture DrawCardFace(const DeckStyle& deck, int rank, Suit suit, int scale = 1);
Picture DrawCardBack(const DeckStyle& deck, int scale = 1);
// The frame over a selected table card: the card's outline, transparent inside.
Picture DrawSelectionFrame(const DeckStyle& deck, int scale = 1);

// The figure of a jack, queen or king holding its suit symbol, fitted into the box (x, y, w, h).
void DrawCourtFigure(cairo_t* cr, const DeckStyle& deck, int rank, Suit suit, double x, double y, double w,
                     double h);

}  // namespace packbuilder
