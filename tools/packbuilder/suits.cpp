// The four Latin suit symbols (batons, coins, cups, swords), as small pips and as large ornate aces.
#include "suits.h"

#include <algorithm>

namespace packbuilder {

namespace {

// Every symbol is designed in a box 100 units tall centred on the origin; `ink_px` is the outline
// width in device pixels, whatever the scale.
struct Unit {
  // Saves the cairo state, then moves the origin to (cx, cy) and scales so that 100 design units
  // span `height` user units. A symbol drawn from -50 to 50 therefore fills exactly `height`.
  Unit(cairo_t* c, double cx, double cy, double height) : cr(c) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, height / 100.0, height / 100.0);
  }
  // Pairs with the save in the constructor. Leaving the scope undoes the translate, the scale and
  // any line join or source set while drawing, so the caller's context comes back unchanged.
  ~Unit() { cairo_restore(cr); }
  // Copying is deleted because each copy's destructor would call cairo_restore, which would pop
  // more states than were saved.
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;
  cairo_t* cr;
};

// Makes a radial gradient whose small bright inner circle sits up and to the left of the centre,
// so the lit side reads as upper-left. For r = 48 the inner circle is at (-16.8, -19.2) with
// radius 2.4, and the outer circle is radius 55.2 about the centre.
cairo_pattern_t* GoldGradient(const SuitInks& k, double cx, double cy, double r) {
  cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.4, r * 0.05, cx, cy, r * 1.15);
  AddStop(p, 0.0, Lighter(k.gold_light, 0.35));
  AddStop(p, 0.45, k.gold);
  AddStop(p, 1.0, k.gold_dark);
  return p;
}

// Makes a horizontal gradient (y plays no part) that runs from light at x0 to dark at x1, shading
// every shape from the left. The mid stop sits a little left of centre, at 0.45.
cairo_pattern_t* AcrossGradient(double x0, double x1, Colour light, Colour mid, Colour dark) {
  cairo_pattern_t* p = cairo_pattern_create_linear(x0, 0, x1, 0);
  AddStop(p, 0.0, light);
  AddStop(p, 0.45, mid);
  AddStop(p, 1.0, dark);
  return p;
}

// ---- coins ----

void CoinRosette(cairo_t* cr, const SuitInks& k, int petals, double petal_r, double petal_len, double petal_w,
                 double ink_px) {
  // Petals are spread evenly and turned by half a step (pi/petals). With 4 petals they lie on the
  // diagonals at 45°, 135° and so on. The path survives cairo_restore because cairo paths are not
  // part of the saved state, so only the rotation is undone before filling.
  for (int i = 0; i < petals; ++i) {
    cairo_save(cr);
    cairo_rotate(cr, 2 * kPi * i / petals + kPi / petals);
    EllipsePath(cr, petal_r, 0, petal_len, petal_w);
    cairo_restore(cr);
    FillAndStroke(cr, k.red, k.outline, ink_px * 0.6);
  }
  // The centre disc has radius 0.55 × petal_r, which is 7.7 for the pip's petal_r of 14. It covers
  // the inner ends of the petals.
  cairo_arc(cr, 0, 0, petal_r * 0.55, 0, 2 * kPi);
  FillAndStroke(cr, k.gold_light, k.outline, ink_px * 0.6);
}

void CoinPip(cairo_t* cr, const SuitInks& k, double ink_px) {
  cairo_arc(cr, 0, 0, 48, 0, 2 * kPi);
  FillPatternAndStroke(cr, GoldGradient(k, 0, 0, 48), k.outline, ink_px);
  cairo_arc(cr, 0, 0, 35, 0, 2 * kPi);
  SetColour(cr, k.gold_dark);
  SetLineWidthPx(cr, ink_px * 0.7);
  cairo_stroke(cr);
  for (int i = 0; i < 12; ++i) {
    const double a = 2 * kPi * i / 12;
    cairo_arc(cr, 41.5 * std::cos(a), 41.5 * std::sin(a), 2.6, 0, 2 * kPi);
    SetColour(cr, k.gold_dark);
    cairo_fill(cr);
  }
  CoinRosette(cr, k, 4, 14, 12, 7, ink_px);
}

void CoinAce(cairo_t* cr, const SuitInks& k, double ink_px) {
  // A sunburst of alternating gold and red rays behind the disc.
  for (int i = 0; i < 24; ++i) {
    // Each ray is a triangle whose base sits on radius 36. Rays are spaced pi/12 apart and each
    // spans ±0.9 × pi/24, which leaves a 10% gap between neighbours. Even rays reach 50 and odd
    // rays reach 45.
    const double a = 2 * kPi * i / 24;
    const double outer = (i % 2 == 0) ? 50 : 45;
    const double half = kPi / 24 * 0.9;
    cairo_move_to(cr, 36 * std::cos(a - half), 36 * std::sin(a - half));
    cairo_line_to(cr, outer * std::cos(a), outer * std::sin(a));
    cairo_line_to(cr, 36 * std::cos(a + half), 36 * std::sin(a + half));
    cairo_close_path(cr);
    FillAndStroke(cr, (i % 2 == 0) ? k.gold : k.red, k.outline, ink_px * 0.6);
  }
  // The disc of radius 39 covers the ray bases at radius 36, so only the tips show.
  cairo_arc(cr, 0, 0, 39, 0, 2 * kPi);
  FillPatternAndStroke(cr, GoldGradient(k, 0, 0, 39), k.outline, ink_px);
  for (double r : {33.0, 30.5}) {
    cairo_arc(cr, 0, 0, r, 0, 2 * kPi);
    SetColour(cr, k.gold_dark);
    SetLineWidthPx(cr, ink_px * 0.6);
    cairo_stroke(cr);
  }
  for (int i = 0; i < 20; ++i) {
    const double a = 2 * kPi * i / 20;
    // The dots sit at radius 35.8 with radius 1.3, which puts them just outside the ring at 33.
    cairo_arc(cr, 35.8 * std::cos(a), 35.8 * std::sin(a), 1.3, 0, 2 * kPi);
    SetColour(cr, k.gold_dark);
    cairo_fill(cr);
  }
  // Eight-petal flower with a blue heart.
  for (int i = 0; i < 8; ++i) {
    cairo_save(cr);
    // Each red petal runs from x = 4 to x = 26 in the rotated frame. The green leaf that follows
    // is turned a further pi/8, so it falls between two petals at radius 17.
    cairo_rotate(cr, 2 * kPi * i / 8);
    cairo_move_to(cr, 4, 0);
    cairo_curve_to(cr, 10, -9, 22, -7, 26, 0);
    cairo_curve_to(cr, 22, 7, 10, 9, 4, 0);
    cairo_restore(cr);
    FillAndStroke(cr, k.red, k.outline, ink_px * 0.6);
    cairo_save(cr);
    cairo_rotate(cr, 2 * kPi * i / 8 + kPi / 8);
    EllipsePath(cr, 17, 0, 5, 2.2);
    cairo_restore(cr);
    FillAndStroke(cr, k.green, k.outline, ink_px * 0.4);
  }
  cairo_arc(cr, 0, 0, 7, 0, 2 * kPi);
  FillAndStroke(cr, k.gold_light, k.outline, ink_px * 0.6);
  cairo_arc(cr, 0, 0, 3.2, 0, 2 * kPi);
  SetColour(cr, k.blue);
  cairo_fill(cr);
}

// ---- cups ----

void CupBowlPath(cairo_t* cr, double rim_y, double half_w, double bottom_y) {
  // The rim corners sit at ±half_w on rim_y. The two sides curve in to a flat base from x = -6 to
  // 6 on bottom_y, and the right side mirrors the left.
  cairo_move_to(cr, -half_w, rim_y);
  cairo_curve_to(cr, -half_w, rim_y + 26, -half_w * 0.45, bottom_y - 2, -6, bottom_y);
  cairo_line_to(cr, 6, bottom_y);
  cairo_curve_to(cr, half_w * 0.45, bottom_y - 2, half_w, rim_y + 26, half_w, rim_y);
  cairo_close_path(cr);
}

void CupStemAndFoot(cairo_t* cr, const SuitInks& k, double top_y, double foot_y, double foot_w,
                    double ink_px) {
  // Stem
  cairo_rectangle(cr, -5, top_y - 1, 10, foot_y - top_y - 6);
  FillPatternAndStroke(cr, AcrossGradient(-5, 5, k.gold_light, k.gold, k.gold_dark), k.outline, ink_px);
  // Foot
  cairo_move_to(cr, -5, foot_y - 12);
  cairo_curve_to(cr, -7, foot_y - 4, -foot_w * 0.8, foot_y - 5, -foot_w, foot_y - 1);
  cairo_curve_to(cr, -foot_w - 1, foot_y + 2, -foot_w, foot_y + 3, -foot_w + 3, foot_y + 3);
  cairo_line_to(cr, foot_w - 3, foot_y + 3);
  cairo_curve_to(cr, foot_w, foot_y + 3, foot_w + 1, foot_y + 2, foot_w, foot_y - 1);
  cairo_curve_to(cr, foot_w * 0.8, foot_y - 5, 7, foot_y - 4, 5, foot_y - 12);
  cairo_close_path(cr);
  FillPatternAndStroke(cr, AcrossGradient(-foot_w, foot_w, k.gold_light, k.gold, k.gold_dark), k.outline,
                       ink_px);
  // Knot on the stem
  const double knot_y = top_y + (foot_y - top_y) * 0.42;
  EllipsePath(cr, 0, knot_y, 10.5, 6);
  FillAndStroke(cr, k.blue, k.outline, ink_px);
  // A small pale ellipse offset up and left gives the knot a highlight.
  EllipsePath(cr, -3, knot_y - 2, 3.5, 1.6);
  SetColour(cr, Lighter(k.blue, 0.55));
  cairo_fill(cr);
}

void CupPip(cairo_t* cr, const SuitInks& k, double ink_px) {
  const double rim_y = -40, half_w = 35, bowl_bottom = 6;
  // The stem and foot go first so that the bowl painted next overlaps the top of the stem.
  CupStemAndFoot(cr, k, bowl_bottom, 45, 29, ink_px);
  CupBowlPath(cr, rim_y, half_w, bowl_bottom);
  cairo_pattern_t* bowl = AcrossGradient(-half_w, half_w, k.gold_light, k.gold, k.gold_dark);
  cairo_set_source(cr, bowl);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(bowl);
  // Red band under the rim, clipped to the bowl.
  cairo_save(cr);
  cairo_clip_preserve(cr);
  cairo_rectangle(cr, -50, rim_y + 6, 100, 11);
  SetColour(cr, k.red);
  cairo_fill(cr);
  cairo_restore(cr);
  SetColour(cr, k.outline);
  SetLineWidthPx(cr, ink_px);
  cairo_stroke(cr);
  // The mouth of the cup
  EllipsePath(cr, 0, rim_y, half_w, 7);
  // The vertical gradient spans rim_y ± 7, matching the mouth ellipse's half-height of 7. The back
  // edge is gold and the inside fades to dark red.
  cairo_pattern_t* mouth = cairo_pattern_create_linear(0, rim_y - 7, 0, rim_y + 7);
  AddStop(mouth, 0, k.gold_dark);
  AddStop(mouth, 1, Darker(k.red, 0.45));
  FillPatternAndStroke(cr, mouth, k.outline, ink_px);
}

void CupAce(cairo_t* cr, const SuitInks& k, double ink_px) {
  const double rim_y = -16, half_w = 30, bowl_bottom = 20;
  // Draw order sets the overlap: the stem goes under the lid and bowl, and the rim bar is drawn
  // last over the joint between lid and bowl.
  CupStemAndFoot(cr, k, bowl_bottom, 47, 26, ink_px);
  // Lid: a dome with a finial and a small cross.
  cairo_move_to(cr, -half_w + 2, rim_y);
  // Both control points at rim_y - 22 raise the dome's peak to 0.75 × 22 = 16.5 above the rim.
  // With rim_y = -16 the peak is at y = -32.5.
  cairo_curve_to(cr, -half_w + 2, rim_y - 22, half_w - 2, rim_y - 22, half_w - 2, rim_y);
  cairo_close_path(cr);
  FillPatternAndStroke(cr, AcrossGradient(-half_w, half_w, k.gold_light, k.gold, k.gold_dark), k.outline,
                       ink_px);
  for (int i = -2; i <= 2; ++i) {
    // The jewels follow the dome. Their height rises by 2.5 per step toward the centre: i = ±2
    // gives rim_y - 7 and i = 0 gives rim_y - 12. Since -2 % 2 is 0 and -1 % 2 is -1, the jewels
    // at ±2 and 0 are red and those at ±1 are blue.
    cairo_arc(cr, i * 9.0, rim_y - 7 - (2 - std::abs(i)) * 2.5, 2.2, 0, 2 * kPi);
    FillAndStroke(cr, (i % 2 == 0) ? k.red : k.blue, k.outline, ink_px * 0.4);
  }
  // The finial ball at rim_y - 21 spans y -42 to -32, so it rests on the dome's peak at -32.5. The
  // cross bars are stacked above it.
  cairo_arc(cr, 0, rim_y - 21, 5, 0, 2 * kPi);
  FillPatternAndStroke(cr, GoldGradient(k, 0, rim_y - 21, 5), k.outline, ink_px);
  cairo_rectangle(cr, -1.6, rim_y - 36, 3.2, 11);
  FillAndStroke(cr, k.gold, k.outline, ink_px * 0.6);
  cairo_rectangle(cr, -5, rim_y - 33, 10, 3);
  FillAndStroke(cr, k.gold, k.outline, ink_px * 0.6);
  // Bowl with a jewelled band.
  CupBowlPath(cr, rim_y, half_w, bowl_bottom);
  cairo_pattern_t* bowl = AcrossGradient(-half_w, half_w, k.gold_light, k.gold, k.gold_dark);
  cairo_set_source(cr, bowl);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(bowl);
  cairo_save(cr);
  cairo_clip_preserve(cr);
  cairo_rectangle(cr, -50, rim_y + 3, 100, 10);
  SetColour(cr, k.red);
  cairo_fill(cr);
  // Gadroons: vertical lobes on the lower bowl.
  for (int i = -3; i <= 3; ++i) {
    cairo_move_to(cr, i * 8.0, rim_y + 16);
    cairo_curve_to(cr, i * 8.0 - 3, rim_y + 26, i * 5.0, bowl_bottom - 4, i * 2.0, bowl_bottom);
    SetColour(cr, k.gold_dark);
    SetLineWidthPx(cr, ink_px * 0.5);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  SetColour(cr, k.outline);
  SetLineWidthPx(cr, ink_px);
  cairo_stroke(cr);
  for (int i = -2; i <= 2; ++i) {
    // Five band jewels sit at x = -22 to 22 in steps of 11 along rim_y + 8. The even ones are blue
    // and the odd ones green.
    EllipsePath(cr, i * 11.0, rim_y + 8, 2.6, 2.6);
    FillAndStroke(cr, (i % 2 == 0) ? k.blue : k.green, k.outline, ink_px * 0.4);
  }
  // Rim
  cairo_rectangle(cr, -half_w - 1, rim_y - 2, 2 * half_w + 2, 4);
  FillAndStroke(cr, k.gold_light, k.outline, ink_px * 0.7);
}

// ---- swords ----

void SwordShape(cairo_t* cr, const SuitInks& k, double tip_y, double guard_y, double blade_half,
                double guard_half, double grip_len, double ink_px) {
  // Blade, point up, with a central ridge.
  cairo_move_to(cr, 0, tip_y);
  // The blade widens from the point to full blade_half at 1.6 × blade_half below the tip, then
  // tapers to 0.9 × blade_half at the guard. For the pip (tip -50, blade_half 8) the shoulder is
  // at y = -37.2.
  cairo_line_to(cr, blade_half, tip_y + blade_half * 1.6);
  cairo_line_to(cr, blade_half * 0.9, guard_y);
  cairo_line_to(cr, -blade_half * 0.9, guard_y);
  cairo_line_to(cr, -blade_half, tip_y + blade_half * 1.6);
  cairo_close_path(cr);
  FillPatternAndStroke(cr, AcrossGradient(-blade_half, blade_half, k.steel_light, k.steel, k.steel_dark),
                       k.outline, ink_px);
  cairo_move_to(cr, 0, tip_y + blade_half * 1.2);
  cairo_line_to(cr, 0, guard_y - 1);
  SetColour(cr, k.steel_dark);
  SetLineWidthPx(cr, ink_px * 0.6);
  cairo_stroke(cr);
  // Grip with a leather wrap.
  const double gh = blade_half * 0.55;
  cairo_rectangle(cr, -gh, guard_y, 2 * gh, grip_len);
  FillAndStroke(cr, k.red, k.outline, ink_px);
  for (int i = 1; i < 4; ++i) {
    const double y = guard_y + grip_len * i / 4.0;
    cairo_move_to(cr, -gh, y + 1.5);
    cairo_line_to(cr, gh, y - 1.5);
    SetColour(cr, Darker(k.red, 0.45));
    SetLineWidthPx(cr, ink_px * 0.5);
    cairo_stroke(cr);
  }
  // Crossguard with curled ends.
  const double bar = blade_half * 0.55;
  cairo_move_to(cr, -guard_half, guard_y - bar);
  cairo_curve_to(cr, -guard_half * 0.5, guard_y - bar * 0.2, guard_half * 0.5, guard_y - bar * 0.2,
                 guard_half, guard_y - bar);
  cairo_line_to(cr, guard_half, guard_y + bar * 0.9);
  cairo_curve_to(cr, guard_half * 0.5, guard_y + bar * 1.6, -guard_half * 0.5, guard_y + bar * 1.6,
                 -guard_half, guard_y + bar * 0.9);
  cairo_close_path(cr);
  FillPatternAndStroke(cr, AcrossGradient(-guard_half, guard_half, k.gold_light, k.gold, k.gold_dark),
                       k.outline, ink_px);
  for (double side : {-1.0, 1.0}) {
    // The ball ends have radius 1.15 × bar, which makes them slightly thicker than the bar they
    // cap.
    cairo_arc(cr, side * guard_half, guard_y, bar * 1.15, 0, 2 * kPi);
    FillPatternAndStroke(cr, GoldGradient(k, side * guard_half, guard_y, bar * 1.15), k.outline, ink_px);
  }
  // Pommel
  const double pr = blade_half * 0.8;
  cairo_arc(cr, 0, guard_y + grip_len + pr * 0.8, pr, 0, 2 * kPi);
  FillPatternAndStroke(cr, GoldGradient(k, 0, guard_y + grip_len + pr * 0.8, pr), k.outline, ink_px);
}

void Leaf(cairo_t* cr, const SuitInks& k, double x, double y, double angle, double len, double ink_px) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, angle);
  // The leaf runs from (x, y) to len along `angle`, and each side bulges to about 0.3 × len. The
  // rotation is restored before filling, so the gradient is laid out in the outer frame: it always
  // runs vertically over y ± 0.3 × len, whatever the angle.
  cairo_move_to(cr, 0, 0);
  cairo_curve_to(cr, len * 0.3, -len * 0.32, len * 0.75, -len * 0.3, len, 0);
  cairo_curve_to(cr, len * 0.75, len * 0.3, len * 0.3, len * 0.32, 0, 0);
  cairo_restore(cr);
  cairo_pattern_t* p = cairo_pattern_create_linear(x, y - len * 0.3, x, y + len * 0.3);
  AddStop(p, 0, Lighter(k.green, 0.25));
  AddStop(p, 1, k.green);
  FillPatternAndStroke(cr, p, k.green_dark, ink_px * 0.6);
}

// Two laurel branches curving up around the origin, tied with a ribbon at the bottom.
void LaurelWreath(cairo_t* cr, const SuitInks& k, double cy, double radius, double ink_px) {
  for (double side : {-1.0, 1.0}) {
    // Angle pi/2 points straight down. Each branch stops 0.25 rad short of the bottom and sweeps
    // 2.4 rad up its side, which leaves a 0.5 rad gap for the bow.
    cairo_arc(cr, 0, cy, radius, kPi / 2 + (side < 0 ? 0.25 : -2.4), kPi / 2 + (side < 0 ? 2.4 : -0.25));
    SetColour(cr, k.green_dark);
    SetLineWidthPx(cr, ink_px * 0.9);
    cairo_stroke(cr);
    for (int i = 0; i < 6; ++i) {
      // Six leaves per side, spaced 0.37 rad apart, starting 0.35 rad from the bottom.
      const double a = kPi / 2 + side * (0.35 + i * 0.37);
      const double x = radius * std::cos(a), y = cy + radius * std::sin(a);
      // Leaves point along the branch, away from the knot, alternating out and in.
      const double along = a + side * kPi / 2 + ((i % 2 == 0) ? -0.5 : 0.5) * side;
      Leaf(cr, k, x, y, along, radius * 0.42, ink_px);
    }
  }
  // Ribbon bow at the knot.
  const double by = cy + radius;
  for (double side : {-1.0, 1.0}) {
    cairo_move_to(cr, 0, by);
    cairo_curve_to(cr, side * 8, by - 7, side * 14, by - 2, side * 11, by + 4);
    cairo_close_path(cr);
    FillAndStroke(cr, k.red, k.outline, ink_px * 0.7);
    cairo_move_to(cr, side * 1.5, by + 1);
    cairo_line_to(cr, side * 9, by + 14);
    cairo_line_to(cr, side * 5, by + 12);
    cairo_line_to(cr, side * 4, by + 16);
    cairo_close_path(cr);
    FillAndStroke(cr, k.red, k.outline, ink_px * 0.7);
  }
  cairo_arc(cr, 0, by, 2.6, 0, 2 * kPi);
  FillAndStroke(cr, Darker(k.red, 0.2), k.outline, ink_px * 0.6);
}

void SwordPip(cairo_t* cr, const SuitInks& k, double ink_px) {
  SwordShape(cr, k, -50, 17, 8, 19, 22, ink_px);
}

void SwordAce(cairo_t* cr, const SuitInks& k, double ink_px) {
  // The wreath is drawn first so that the sword lies over it.
  LaurelWreath(cr, k, 6, 20, ink_px);
  SwordShape(cr, k, -50, 26, 6.5, 16, 14, ink_px);
  // Small crown on the crossguard.
  cairo_move_to(cr, -7, 24);
  cairo_line_to(cr, -7, 17);
  cairo_line_to(cr, -3.5, 21);
  cairo_line_to(cr, 0, 15);
  cairo_line_to(cr, 3.5, 21);
  cairo_line_to(cr, 7, 17);
  cairo_line_to(cr, 7, 24);
  cairo_close_path(cr);
  FillAndStroke(cr, k.gold_light, k.outline, ink_px * 0.6);
}

// ---- batons ----

void BatonShape(cairo_t* cr, const SuitInks& k, double top_y, double bottom_y, double top_half,
                double bottom_half, bool leaves, double ink_px) {
  const double len = bottom_y - top_y;
  // Half-width along the club: a heavy rounded head tapering to the grip, swelling at each knot.
  struct Knot {
    double t, side;
  };
  const Knot knots[] = {{0.30, -1}, {0.50, 1}, {0.71, -1}};
  // The width tapers from top_half to bottom_half following t^0.85, and each knot adds a Gaussian
  // bump 0.05 wide in t: 2.2 on its own side and 0.9 opposite. For the pip at t = 0.5, the base is
  // 13 - 7 × 0.555 ≈ 9.1, so the right side (this knot's side) is ≈ 11.3 and the left ≈ 10.0. The
  // other knots are four widths away and add almost nothing.
  auto half_at = [&](double t, double side) {
    double w = top_half + (bottom_half - top_half) * std::pow(t, 0.85);
    for (const Knot& kn : knots) {
      const double d = (t - kn.t) / 0.05;
      w += (kn.side == side ? 2.2 : 0.9) * std::exp(-d * d);
    }
    return w;
  };
  // Cut branch stubs behind the body, angled upwards.
  for (const Knot& kn : knots) {
    const double y = top_y + len * kn.t;
    const double half = half_at(kn.t, kn.side);
    const double sl = half * 1.05, sw = half * 0.42;
    cairo_save(cr);
    // Each stub starts 0.55 × half inside the body, so its root is hidden when the body is drawn
    // over it. The rotation of -0.8 × side rad tilts it upward on its own side.
    cairo_translate(cr, kn.side * half * 0.55, y);
    cairo_rotate(cr, kn.side * -0.8);
    cairo_move_to(cr, 0, -sw);
    cairo_line_to(cr, kn.side * sl, -sw * 0.85);
    cairo_line_to(cr, kn.side * sl, sw * 0.85);
    cairo_line_to(cr, 0, sw);
    cairo_close_path(cr);
    cairo_restore(cr);
    FillAndStroke(cr, k.wood, k.outline, ink_px * 0.8);
    cairo_save(cr);
    cairo_translate(cr, kn.side * half * 0.55, y);
    cairo_rotate(cr, kn.side * -0.8);
    EllipsePath(cr, kn.side * sl, 0, sw * 0.38, sw * 0.88);
    cairo_restore(cr);
    FillAndStroke(cr, k.wood_light, k.outline, ink_px * 0.6);
    // Only the two upper knots, at t 0.30 and 0.50, get a leaf.
    if (leaves && kn.t < 0.6) {
      const double lx = kn.side * (half * 0.55 + sl * 0.55), ly = y - sl * 0.75;
      Leaf(cr, k, lx, ly, kn.side > 0 ? -1.05 : -kPi + 1.05, half * 1.35, ink_px);
    }
  }
  // Body outline, sampled down the right side and back up the left.
  const int steps = 40;
  // The head is a semicircle: from angle pi to 2 pi passes over the top, since y grows downward.
  const double head_y = top_y + top_half;
  cairo_move_to(cr, -top_half, head_y);
  cairo_arc(cr, 0, head_y, top_half, kPi, 2 * kPi);
  for (int i = 0; i <= steps; ++i) {
    // t is sampled from where the head semicircle ends (top_half / len) to where the bottom cap
    // begins (1 - bottom_half / len). For the pip that is 0.13 to 0.94.
    const double t = (head_y - top_y) / len + (1 - (head_y - top_y) / len - bottom_half / len) * i / steps;
    cairo_line_to(cr, half_at(t, 1), top_y + len * t);
  }
  // The bottom cap runs from angle 0 to pi, right to left, through the lowest point. The left side
  // is then sampled back up the club with the negated width.
  cairo_arc(cr, 0, bottom_y - bottom_half, bottom_half, 0, kPi);
  for (int i = steps; i >= 0; --i) {
    const double t = (head_y - top_y) / len + (1 - (head_y - top_y) / len - bottom_half / len) * i / steps;
    cairo_line_to(cr, -half_at(t, -1), top_y + len * t);
  }
  cairo_close_path(cr);
  FillPatternAndStroke(cr, AcrossGradient(-top_half, top_half, k.wood_light, k.wood, k.wood_dark), k.outline,
                       ink_px);
  // Bark: short dark strokes along the grain.
  const double marks[][3] = {
      {0.14, -0.35, 0.08}, {0.22, 0.3, 0.1}, {0.40, -0.1, 0.09}, {0.60, 0.25, 0.08}, {0.80, -0.2, 0.07}};
  // Each mark is {t, x as a fraction of the right half-width, length as a fraction of len}. All
  // five are collected into one path and stroked once at 0.8 alpha.
  for (const auto& m : marks) {
    const double y = top_y + len * m[0];
    const double half = half_at(m[0], 1);
    cairo_move_to(cr, m[1] * half, y);
    cairo_curve_to(cr, m[1] * half + 1, y + len * m[2] * 0.3, m[1] * half - 1, y + len * m[2] * 0.7,
                   m[1] * half, y + len * m[2]);
  }
  SetColour(cr, k.wood_dark, 0.8);
  SetLineWidthPx(cr, ink_px * 0.6);
  cairo_stroke(cr);
  // The sawn end of the head, with its growth rings.
  EllipsePath(cr, 0, top_y + top_half * 0.5, top_half * 0.62, top_half * 0.3);
  FillAndStroke(cr, k.wood_light, k.wood_dark, ink_px * 0.5);
  EllipsePath(cr, 0, top_y + top_half * 0.5, top_half * 0.3, top_half * 0.14);
  SetColour(cr, k.wood_dark, 0.7);
  SetLineWidthPx(cr, ink_px * 0.4);
  cairo_stroke(cr);
}

void BatonPip(cairo_t* cr, const SuitInks& k, double ink_px) {
  BatonShape(cr, k, -50, 50, 13, 6, true, ink_px);
}

void BatonAce(cairo_t* cr, const SuitInks& k, double ink_px) {
  BatonShape(cr, k, -50, 50, 11, 5.5, true, ink_px);
  // A ribbon wound round the club.
  for (int i = 0; i < 2; ++i) {
    // The two ribbon turns are at y = -8 and y = 18. They span x ±13, a little wider than the
    // club's top_half of 11.
    const double y = -8 + i * 26;
    cairo_move_to(cr, -13, y - 5);
    cairo_curve_to(cr, -4, y - 9, 6, y - 2, 13, y - 7);
    cairo_line_to(cr, 13, y);
    cairo_curve_to(cr, 6, y + 5, -4, y - 2, -13, y + 2);
    cairo_close_path(cr);
    FillAndStroke(cr, k.red, k.outline, ink_px * 0.7);
    cairo_move_to(cr, -11, y - 2);
    cairo_curve_to(cr, -4, y - 5, 6, y + 1, 11, y - 3);
    SetColour(cr, k.gold_light);
    SetLineWidthPx(cr, ink_px * 0.5);
    cairo_stroke(cr);
  }
  for (double side : {-1.0, 1.0}) {
    // The tails hang from the lower turn down to about y = 31, one on each side, mirrored through
    // `side`.
    cairo_move_to(cr, side * 13, side > 0 ? 11 : 13);
    cairo_curve_to(cr, side * 20, 16, side * 18, 26, side * 24, 30);
    cairo_line_to(cr, side * 18, 31);
    cairo_curve_to(cr, side * 14, 26, side * 15, 20, side * 11, 16);
    cairo_close_path(cr);
    FillAndStroke(cr, k.red, k.outline, ink_px * 0.7);
  }
}

}  // namespace

double PipAspect(Suit suit) {
  switch (suit) {
    case Suit::kCoins:
      return 1.0;
    case Suit::kCups:
      return 0.72;
    case Suit::kSwords:
      return 0.40;
    case Suit::kBatons:
      return 0.36;
  }
  // Reached only for a value outside the four enumerators; 1.0 is returned then.
  return 1.0;
}

void DrawPip(cairo_t* cr, Suit suit, double cx, double cy, double height, const SuitInks& inks) {
  // The outline width follows the pip's size but stays within 0.8 to 1.2. Heights 14, 28 and 40
  // give 0.8, 1.0 and 1.2.
  const double ink_px = std::clamp(height / 28.0, 0.8, 1.2);
  Unit unit(cr, cx, cy, height);
  // The line join is set after Unit has saved the state, so it is undone when unit goes out of
  // scope.
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  switch (suit) {
    case Suit::kCoins:
      CoinPip(cr, inks, ink_px);
      break;
    case Suit::kCups:
      CupPip(cr, inks, ink_px);
      break;
    case Suit::kSwords:
      SwordPip(cr, inks, ink_px);
      break;
    case Suit::kBatons:
      BatonPip(cr, inks, ink_px);
      break;
  }
}

void DrawAceSymbol(cairo_t* cr, Suit suit, double cx, double cy, double height, const SuitInks& inks) {
  // Ace outlines use a fixed width of 1.1, whatever the height.
  const double ink_px = 1.1;
  Unit unit(cr, cx, cy, height);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  switch (suit) {
    case Suit::kCoins:
      CoinAce(cr, inks, ink_px);
      break;
    case Suit::kCups:
      CupAce(cr, inks, ink_px);
      break;
    case Suit::kSwords:
      SwordAce(cr, inks, ink_px);
      break;
    case Suit::kBatons:
      BatonAce(cr, inks, ink_px);
      break;
  }
}

}  // namespace packbuilder
