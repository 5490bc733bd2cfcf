// Pictures of the player's aids: the focus ring, the played card's outline, the hint's mark, the turn mark.
#include "aid_art.h"

#include <cmath>

#include "art_util.h"

namespace packbuilder {

namespace {

// A ring between two rounded rectangles that follow the card's outline: `outer` pixels outside the
// card's edge down to `inner` pixels outside it, on a canvas of the card's size plus `margin` each side.
void RingPath(cairo_t* cr, const DeckStyle& d, int margin, double outer, double inner) {
  const double r = d.corner_radius;
  RoundedRectPath(cr, margin - outer, margin - outer, d.width + 2 * outer, d.height + 2 * outer, r + outer);
  RoundedRectPath(cr, margin - inner, margin - inner, d.width + 2 * inner, d.height + 2 * inner,
                  std::max(1.0, r + inner));
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
}

void StarPath(cairo_t* cr, double cx, double cy, double outer, double inner) {
  for (int k = 0; k < 10; ++k) {
    const double angle = -kPi / 2 + k * kPi / 5;
    const double radius = k % 2 == 0 ? outer : inner;
    const double x = cx + radius * std::cos(angle), y = cy + radius * std::sin(angle);
    if (k == 0) {
      cairo_move_to(cr, x, y);
    } else {
      cairo_line_to(cr, x, y);
    }
  }
  cairo_close_path(cr);
}

}  // namespace

Picture DrawFocusFrame(const DeckStyle& d, int scale) {
  Canvas c(d.width + 2 * kFocusMargin, d.height + 2 * kFocusMargin, scale);
  cairo_t* cr = c.cr();
  // A dark edge round an amber band: it reads on the felt and on the cards it crosses alike.
  RingPath(cr, d, kFocusMargin, kFocusMargin, kPlayedMargin);
  SetColour(cr, Hex(0x4a2c00));
  cairo_fill(cr);
  RingPath(cr, d, kFocusMargin, kFocusMargin - 1, kPlayedMargin + 1);
  SetColour(cr, Hex(0xffc21a));
  cairo_fill(cr);
  return FlattenKeyed(c);
}

Picture DrawPlayedOutline(const DeckStyle& d, int scale) {
  Canvas c(d.width + 2 * kPlayedMargin, d.height + 2 * kPlayedMargin, scale);
  cairo_t* cr = c.cr();
  RingPath(cr, d, kPlayedMargin, kPlayedMargin, 0);
  SetColour(cr, Hex(0xf2f6ff));
  cairo_fill(cr);
  return FlattenKeyed(c);
}

Picture DrawHintMark(int scale) {
  Canvas c(kHintMarkSide, kHintMarkSide, scale);
  cairo_t* cr = c.cr();
  const double mid = kHintMarkSide / 2.0;
  cairo_arc(cr, mid, mid, mid - 0.5, 0, 2 * kPi);
  SetColour(cr, Hex(0x0e3b1f));
  cairo_fill(cr);
  cairo_arc(cr, mid, mid, mid - 2, 0, 2 * kPi);
  SetColour(cr, Hex(0x1f7a3c));
  cairo_fill(cr);
  StarPath(cr, mid, mid + 0.6, mid - 3.2, (mid - 3.2) * 0.45);
  SetColour(cr, Hex(0xffd43b));
  cairo_fill_preserve(cr);
  SetColour(cr, Hex(0x6b4a00));
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
  return FlattenKeyed(c);
}

Picture DrawTurnMark(int scale) {
  Canvas c(kTurnMarkSide, kTurnMarkSide, scale);
  cairo_t* cr = c.cr();
  const double mid = kTurnMarkSide / 2.0;
  cairo_arc(cr, mid, mid, mid - 0.5, 0, 2 * kPi);
  SetColour(cr, Hex(0x2a1a02));
  cairo_fill(cr);
  cairo_pattern_t* gold = cairo_pattern_create_radial(mid - 2.5, mid - 2.5, 1, mid, mid, mid);
  AddStop(gold, 0, Hex(0xfff3b0));
  AddStop(gold, 0.6, Hex(0xf0b93a));
  AddStop(gold, 1, Hex(0xa8701a));
  cairo_arc(cr, mid, mid, mid - 1.8, 0, 2 * kPi);
  cairo_set_source(cr, gold);
  cairo_fill(cr);
  cairo_pattern_destroy(gold);
  // An inner groove, as on a dealer's button.
  cairo_arc(cr, mid, mid, mid - 5, 0, 2 * kPi);
  SetColour(cr, Hex(0x8a5a10), 0.9);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  return FlattenKeyed(c);
}

}  // namespace packbuilder
