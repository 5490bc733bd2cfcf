// The court figures: a page (jack), a queen and a king, each holding the symbol of the card's suit.
#include <algorithm>

#include "decks.h"

namespace packbuilder {

namespace {

// The figure is designed in a box 100 units wide and 250 tall, feet on y = 246.
constexpr double kFigureW = 100;
constexpr double kFigureH = 250;
constexpr double kInk = 0.85;  // outline width in device pixels

struct Look {
  Colour body, body2, cloak, trim, skin, hair, ink;
  Colour hose, shoes;
};

void Shape(cairo_t* cr, Colour fill, Colour ink) { FillAndStroke(cr, fill, ink, kInk); }

void ShadedShape(cairo_t* cr, double x0, double x1, Colour fill, Colour ink) {
  cairo_pattern_t* p = cairo_pattern_create_linear(x0, 0, x1, 0);
  AddStop(p, 0, Lighter(fill, 0.22));
  AddStop(p, 0.5, fill);
  AddStop(p, 1, Darker(fill, 0.22));
  FillPatternAndStroke(cr, p, ink, kInk);
}

void Hand(cairo_t* cr, const Look& l, double x, double y) {
  EllipsePath(cr, x, y, 5.2, 4.6);
  Shape(cr, l.skin, l.ink);
}

void Face(cairo_t* cr, const Look& l, double cx, double cy, bool beard) {
  // Eyes, brows, nose, mouth: a few strokes, readable at card size.
  for (double side : {-1.0, 1.0}) {
    EllipsePath(cr, cx + side * 5, cy - 1, 1.6, 1.9);
    SetColour(cr, l.ink);
    cairo_fill(cr);
    cairo_move_to(cr, cx + side * 2.8, cy - 5);
    cairo_line_to(cr, cx + side * 7.5, cy - 5.5);
    SetColour(cr, l.ink);
    SetLineWidthPx(cr, 0.6);
    cairo_stroke(cr);
  }
  cairo_move_to(cr, cx, cy - 1);
  cairo_line_to(cr, cx - 1.2, cy + 4);
  cairo_line_to(cr, cx + 0.8, cy + 4.5);
  SetColour(cr, Darker(l.skin, 0.35));
  SetLineWidthPx(cr, 0.6);
  cairo_stroke(cr);
  if (!beard) {
    cairo_move_to(cr, cx - 3, cy + 8);
    cairo_curve_to(cr, cx - 1, cy + 9.5, cx + 1, cy + 9.5, cx + 3, cy + 8);
    SetColour(cr, Hex(0xb0303a));
    SetLineWidthPx(cr, 0.8);
    cairo_stroke(cr);
    for (double side : {-1.0, 1.0}) {
      cairo_arc(cr, cx + side * 7, cy + 5, 2.6, 0, 2 * kPi);
      SetColour(cr, Hex(0xe88a7a), 0.35);
      cairo_fill(cr);
    }
  }
}

void Head(cairo_t* cr, const Look& l, double cx, double cy) {
  EllipsePath(cr, cx, cy, 12.5, 15);
  cairo_pattern_t* p = cairo_pattern_create_radial(cx - 4, cy - 5, 2, cx, cy, 17);
  AddStop(p, 0, Lighter(l.skin, 0.3));
  AddStop(p, 1, Darker(l.skin, 0.08));
  FillPatternAndStroke(cr, p, l.ink, kInk);
}

void Arm(cairo_t* cr, const Look& l, double sx, double sy, double hx, double hy, double width,
         Colour sleeve) {
  // A sleeve from shoulder (sx, sy) to wrist (hx, hy), wider at the cuff.
  const double dx = hx - sx, dy = hy - sy;
  const double len = std::hypot(dx, dy);
  const double nx = -dy / len, ny = dx / len;
  cairo_move_to(cr, sx + nx * width * 0.5, sy + ny * width * 0.5);
  cairo_line_to(cr, hx + nx * width * 0.62, hy + ny * width * 0.62);
  cairo_line_to(cr, hx - nx * width * 0.62, hy - ny * width * 0.62);
  cairo_line_to(cr, sx - nx * width * 0.5, sy - ny * width * 0.5);
  cairo_close_path(cr);
  Shape(cr, sleeve, l.ink);
  cairo_move_to(cr, hx + nx * width * 0.62 - dx / len * 3, hy + ny * width * 0.62 - dy / len * 3);
  cairo_line_to(cr, hx - nx * width * 0.62 - dx / len * 3, hy - ny * width * 0.62 - dy / len * 3);
  SetColour(cr, l.trim);
  SetLineWidthPx(cr, 1.3);
  cairo_stroke(cr);
}

// Where the figure's hand holds the symbol of its suit: swords and batons upright at its side, coins
// and cups in front of the chest.
struct Grip {
  double hand_x, hand_y;      // the hand, drawn over the symbol
  double symbol_x, symbol_y;  // centre of the symbol
  double symbol_h;
};

Grip GripFor(Suit suit, double side_x, double chest_y) {
  switch (suit) {
    case Suit::kSwords:
      return {side_x, chest_y + 54, side_x, chest_y + 54 - 0.30 * 118, 118};
    case Suit::kBatons:
      return {side_x, chest_y + 54, side_x, chest_y + 54 - 0.22 * 112, 112};
    case Suit::kCoins:
      return {side_x - 12, chest_y + 30, side_x - 16, chest_y + 12, 38};
    case Suit::kCups:
      return {side_x - 16, chest_y + 17, side_x - 16, chest_y + 6, 44};
  }
  return {side_x, chest_y, side_x, chest_y, 0};
}

// The holding arm goes behind the symbol, the hand in front of it.
void HoldSymbol(cairo_t* cr, const DeckStyle& d, Suit suit, const Look& l, double shoulder_x,
                double shoulder_y, double side_x, double chest_y, double sleeve_w) {
  const Grip g = GripFor(suit, side_x, chest_y);
  Arm(cr, l, shoulder_x, shoulder_y, g.hand_x - 2, g.hand_y, sleeve_w, l.body2);
  DrawPip(cr, suit, g.symbol_x, g.symbol_y, g.symbol_h, d.inks);
  Hand(cr, l, g.hand_x, g.hand_y);
}

void Crown(cairo_t* cr, const Look& l, double cx, double top, double base, double half, int points,
           Colour jewel) {
  cairo_move_to(cr, cx - half, base);
  cairo_line_to(cr, cx - half, top + 6);
  for (int i = 0; i < points; ++i) {
    const double x0 = cx - half + 2 * half * i / points;
    const double x1 = cx - half + 2 * half * (i + 0.5) / points;
    const double x2 = cx - half + 2 * half * (i + 1) / points;
    cairo_line_to(cr, x0, top + 6);
    cairo_line_to(cr, x1, top);
    cairo_line_to(cr, x2, top + 6);
  }
  cairo_line_to(cr, cx + half, base);
  cairo_close_path(cr);
  ShadedShape(cr, cx - half, cx + half, l.trim, l.ink);
  for (int i = 0; i < points; ++i) {
    const double x1 = cx - half + 2 * half * (i + 0.5) / points;
    cairo_arc(cr, x1, top - 1, 1.9, 0, 2 * kPi);
    Shape(cr, Lighter(l.trim, 0.4), l.ink);
  }
  cairo_rectangle(cr, cx - half, base - 4, 2 * half, 4);
  Shape(cr, Darker(l.trim, 0.1), l.ink);
  for (int i = -1; i <= 1; ++i) {
    cairo_arc(cr, cx + i * half * 0.6, base - 2, 1.5, 0, 2 * kPi);
    SetColour(cr, jewel);
    cairo_fill(cr);
  }
}

void Jack(cairo_t* cr, const DeckStyle& d, Suit suit, const Look& l) {
  const double head_x = 46, head_y = 50;
  // Legs in hose and shoes.
  for (double x : {38.0, 54.0}) {
    cairo_rectangle(cr, x, 160, 10, 78);
    ShadedShape(cr, x, x + 10, l.hose, l.ink);
    EllipsePath(cr, x + (x < 45 ? 2 : 8), 240, 8, 4.5);
    Shape(cr, l.shoes, l.ink);
  }
  // Short cape behind the shoulders.
  cairo_move_to(cr, 27, 80);
  cairo_curve_to(cr, 16, 110, 14, 140, 16, 160);
  cairo_line_to(cr, 40, 150);
  cairo_line_to(cr, 42, 80);
  cairo_close_path(cr);
  ShadedShape(cr, 14, 42, l.cloak, l.ink);
  // Tunic
  cairo_move_to(cr, 30, 78);
  cairo_line_to(cr, 64, 78);
  cairo_curve_to(cr, 70, 110, 74, 140, 78, 168);
  cairo_curve_to(cr, 60, 174, 36, 174, 20, 168);
  cairo_curve_to(cr, 24, 140, 26, 110, 30, 78);
  cairo_close_path(cr);
  ShadedShape(cr, 20, 78, l.body, l.ink);
  // Hem trim and belt
  cairo_move_to(cr, 21, 164);
  cairo_curve_to(cr, 36, 170, 60, 170, 77, 164);
  SetColour(cr, l.trim);
  SetLineWidthPx(cr, 1.4);
  cairo_stroke(cr);
  cairo_rectangle(cr, 26, 122, 47, 6);
  Shape(cr, Darker(l.body2, 0.1), l.ink);
  cairo_rectangle(cr, 44, 121, 7, 8);
  Shape(cr, l.trim, l.ink);
  // Chest panel
  cairo_move_to(cr, 40, 80);
  cairo_line_to(cr, 54, 80);
  cairo_line_to(cr, 52, 121);
  cairo_line_to(cr, 42, 121);
  cairo_close_path(cr);
  Shape(cr, l.body2, l.ink);
  for (double y = 88; y < 120; y += 8) {
    cairo_arc(cr, 47, y, 1.4, 0, 2 * kPi);
    SetColour(cr, l.trim);
    cairo_fill(cr);
  }
  // Free arm, hand on the hip.
  Arm(cr, l, 30, 84, 24, 124, 11, l.body2);
  Hand(cr, l, 25, 127);
  // Neck and head
  cairo_rectangle(cr, 41, 60, 10, 20);
  Shape(cr, l.skin, l.ink);
  EllipsePath(cr, 46, 80, 13, 4);
  Shape(cr, Hex(0xf4f1ea), l.ink);
  // Hair: a page-boy bob.
  cairo_move_to(cr, 32, 66);
  cairo_curve_to(cr, 26, 40, 40, 30, 47, 32);
  cairo_curve_to(cr, 56, 30, 68, 40, 61, 66);
  cairo_close_path(cr);
  Shape(cr, l.hair, l.ink);
  Head(cr, l, head_x, head_y);
  Face(cr, l, head_x, head_y + 2, false);
  cairo_move_to(cr, 34, 48);
  cairo_curve_to(cr, 36, 36, 56, 34, 59, 46);
  cairo_curve_to(cr, 52, 40, 42, 40, 34, 48);
  Shape(cr, l.hair, l.ink);
  // Beret with a plume.
  cairo_move_to(cr, 70, 32);
  cairo_curve_to(cr, 82, 16, 88, 10, 92, 6);
  cairo_curve_to(cr, 88, 18, 82, 26, 72, 36);
  cairo_close_path(cr);
  Shape(cr, Hex(0xfbfaf4), l.ink);
  EllipsePath(cr, 49, 34, 22, 8);
  ShadedShape(cr, 27, 71, l.cloak, l.ink);
  cairo_rectangle(cr, 31, 35, 34, 4);
  Shape(cr, l.trim, l.ink);
  // The suit symbol, held out at the side.
  HoldSymbol(cr, d, suit, l, 62, 84, 76, 92, 11);
}

void Queen(cairo_t* cr, const DeckStyle& d, Suit suit, const Look& l) {
  const double head_x = 47, head_y = 50;
  // Long hair behind.
  cairo_move_to(cr, 30, 50);
  cairo_curve_to(cr, 26, 74, 24, 96, 30, 104);
  cairo_line_to(cr, 64, 104);
  cairo_curve_to(cr, 70, 96, 68, 74, 64, 50);
  cairo_close_path(cr);
  Shape(cr, l.hair, l.ink);
  // Mantle behind the gown.
  cairo_move_to(cr, 28, 80);
  cairo_curve_to(cr, 14, 140, 8, 200, 6, 244);
  cairo_line_to(cr, 92, 244);
  cairo_curve_to(cr, 88, 200, 82, 140, 66, 80);
  cairo_close_path(cr);
  ShadedShape(cr, 6, 92, l.cloak, l.ink);
  // Gown: bodice and a wide skirt to the floor.
  cairo_move_to(cr, 34, 78);
  cairo_line_to(cr, 60, 78);
  cairo_line_to(cr, 62, 124);
  cairo_curve_to(cr, 72, 160, 80, 210, 82, 244);
  cairo_line_to(cr, 14, 244);
  cairo_curve_to(cr, 16, 210, 24, 160, 32, 124);
  cairo_close_path(cr);
  ShadedShape(cr, 14, 82, l.body, l.ink);
  // Gold band down the skirt and a girdle.
  cairo_move_to(cr, 44, 126);
  cairo_line_to(cr, 40, 244);
  cairo_line_to(cr, 56, 244);
  cairo_line_to(cr, 51, 126);
  cairo_close_path(cr);
  Shape(cr, l.body2, l.ink);
  for (double y = 140; y < 240; y += 14) {
    cairo_arc(cr, 47.5 - (y - 126) * 0.02, y, 1.7, 0, 2 * kPi);
    SetColour(cr, l.trim);
    cairo_fill(cr);
  }
  cairo_move_to(cr, 32, 122);
  cairo_curve_to(cr, 42, 128, 52, 128, 62, 122);
  SetColour(cr, l.trim);
  SetLineWidthPx(cr, 1.6);
  cairo_stroke(cr);
  // Hem
  cairo_move_to(cr, 15, 238);
  cairo_line_to(cr, 81, 238);
  SetColour(cr, l.trim);
  SetLineWidthPx(cr, 1.3);
  cairo_stroke(cr);
  // Free arm folded across the waist.
  Arm(cr, l, 34, 84, 42, 118, 10, l.body);
  Hand(cr, l, 44, 118);
  // Neck, necklace, head.
  cairo_move_to(cr, 40, 62);
  cairo_line_to(cr, 54, 62);
  cairo_line_to(cr, 58, 80);
  cairo_curve_to(cr, 50, 86, 44, 86, 36, 80);
  cairo_close_path(cr);
  Shape(cr, l.skin, l.ink);
  cairo_move_to(cr, 38, 79);
  cairo_curve_to(cr, 44, 86, 50, 86, 56, 79);
  SetColour(cr, l.trim);
  SetLineWidthPx(cr, 1.2);
  cairo_stroke(cr);
  cairo_arc(cr, 47, 85, 2, 0, 2 * kPi);
  Shape(cr, d.inks.red, l.ink);
  Head(cr, l, head_x, head_y);
  Face(cr, l, head_x, head_y + 2, false);
  // Fringe and a small crown with a veil.
  cairo_move_to(cr, 34, 46);
  cairo_curve_to(cr, 36, 34, 58, 32, 60, 46);
  cairo_curve_to(cr, 52, 38, 42, 38, 34, 46);
  Shape(cr, l.hair, l.ink);
  Crown(cr, l, head_x, 22, 38, 12, 3, d.inks.blue);
  // The suit symbol.
  Look sleeve = l;
  sleeve.body2 = l.body;
  HoldSymbol(cr, d, suit, sleeve, 60, 84, 76, 94, 10);
}

void King(cairo_t* cr, const DeckStyle& d, Suit suit, const Look& l) {
  const double head_x = 46, head_y = 52;
  // Royal cape, wide to the floor.
  cairo_move_to(cr, 26, 78);
  cairo_curve_to(cr, 10, 140, 4, 200, 4, 244);
  cairo_line_to(cr, 94, 244);
  cairo_curve_to(cr, 92, 200, 86, 140, 68, 78);
  cairo_close_path(cr);
  ShadedShape(cr, 4, 94, l.cloak, l.ink);
  // Robe
  cairo_move_to(cr, 32, 80);
  cairo_line_to(cr, 62, 80);
  cairo_curve_to(cr, 68, 140, 72, 200, 74, 244);
  cairo_line_to(cr, 20, 244);
  cairo_curve_to(cr, 22, 200, 26, 140, 32, 80);
  cairo_close_path(cr);
  ShadedShape(cr, 20, 74, l.body, l.ink);
  // Ermine trim down the cape edges and at the hem.
  for (double side : {-1.0, 1.0}) {
    const double x = side < 0 ? 24 : 70;
    cairo_rectangle(cr, x - 3, 92, 6, 152);
    Shape(cr, Hex(0xfbfaf5), l.ink);
    for (double y = 100; y < 240; y += 12) {
      cairo_move_to(cr, x, y);
      cairo_line_to(cr, x, y + 3.5);
      SetColour(cr, l.ink);
      SetLineWidthPx(cr, 1.0);
      cairo_stroke(cr);
    }
  }
  // Belt with a buckle.
  cairo_rectangle(cr, 28, 126, 40, 6);
  Shape(cr, l.trim, l.ink);
  cairo_rectangle(cr, 43, 124, 9, 10);
  Shape(cr, Darker(l.trim, 0.2), l.ink);
  // Free arm holding the belt.
  Arm(cr, l, 32, 86, 36, 126, 12, l.body2);
  Hand(cr, l, 37, 128);
  // Neck, head, beard.
  cairo_rectangle(cr, 41, 62, 10, 18);
  Shape(cr, l.skin, l.ink);
  Head(cr, l, head_x, head_y);
  cairo_move_to(cr, 34, 54);
  cairo_curve_to(cr, 32, 72, 40, 84, 46, 86);
  cairo_curve_to(cr, 52, 84, 60, 72, 58, 54);
  cairo_curve_to(cr, 54, 62, 50, 60, 46, 60);
  cairo_curve_to(cr, 42, 60, 38, 62, 34, 54);
  cairo_close_path(cr);
  Shape(cr, l.hair, l.ink);
  Face(cr, l, head_x, head_y, true);
  // Moustache
  cairo_move_to(cr, 40, 61);
  cairo_curve_to(cr, 43, 57, 46, 58, 46, 59);
  cairo_curve_to(cr, 46, 58, 49, 57, 52, 61);
  SetColour(cr, Darker(l.hair, 0.25));
  SetLineWidthPx(cr, 1.2);
  cairo_stroke(cr);
  // Ermine collar across the shoulders.
  cairo_move_to(cr, 22, 80);
  cairo_curve_to(cr, 34, 74, 58, 74, 72, 80);
  cairo_curve_to(cr, 72, 88, 66, 92, 60, 92);
  cairo_curve_to(cr, 52, 88, 40, 88, 32, 92);
  cairo_curve_to(cr, 26, 92, 22, 88, 22, 80);
  cairo_close_path(cr);
  Shape(cr, Hex(0xfbfaf5), l.ink);
  for (double x = 28; x < 70; x += 8) {
    cairo_move_to(cr, x, 82);
    cairo_line_to(cr, x, 85.5);
    SetColour(cr, l.ink);
    SetLineWidthPx(cr, 1.0);
    cairo_stroke(cr);
  }
  // Hair at the temples and the crown.
  for (double side : {-1.0, 1.0}) {
    EllipsePath(cr, head_x + side * 11, head_y - 4, 4, 8);
    Shape(cr, l.hair, l.ink);
  }
  Crown(cr, l, head_x, 16, 40, 15, 4, d.inks.red);
  HoldSymbol(cr, d, suit, l, 60, 86, 77, 94, 12);
}

}  // namespace

void DrawCourtFigure(cairo_t* cr, const DeckStyle& d, int rank, Suit suit, double x, double y, double w,
                     double h) {
  const CourtPalette& p = d.court;
  const Colour accent = p.suit_accent[static_cast<int>(suit)];
  Look l;
  l.trim = p.trim;
  l.skin = p.skin;
  l.ink = d.inks.outline;
  l.shoes = Hex(0x3a2a20);
  switch (rank) {
    case 11:  // jack: tunic in the suit's colour
      l.body = accent;
      l.body2 = p.secondary;
      l.cloak = p.primary;
      l.hose = p.secondary;
      l.hair = p.hair_young;
      break;
    case 12:  // queen: gown in the deck's colour, mantle in the suit's
      l.body = p.primary;
      l.body2 = p.trim;
      l.cloak = accent;
      l.hair = p.hair_fair;
      break;
    default:  // king
      l.body = accent;
      l.body2 = p.secondary;
      l.cloak = p.primary;
      l.hair = p.hair_old;
      break;
  }
  // Two suits' accents are close to the deck's own colours; keep the figure's parts apart.
  if (l.cloak.r == l.body.r && l.cloak.g == l.body.g && l.cloak.b == l.body.b) l.cloak = p.secondary;
  // Narrow panels get a slightly taller figure rather than empty space above its head.
  const double sx = std::min(w / kFigureW, h / kFigureH);
  const double sy = std::min(h / kFigureH, sx * 1.15);
  cairo_save(cr);
  cairo_translate(cr, x + (w - kFigureW * sx) / 2, y + h - kFigureH * sy);
  cairo_scale(cr, sx, sy);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  switch (rank) {
    case 11:
      Jack(cr, d, suit, l);
      break;
    case 12:
      Queen(cr, d, suit, l);
      break;
    default:
      King(cr, d, suit, l);
      break;
  }
  cairo_restore(cr);
}

}  // namespace packbuilder
