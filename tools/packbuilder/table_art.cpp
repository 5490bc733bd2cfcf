// The table's own pictures: the felt background, the score sheet and its ruled lines, the mouse pointer.
#include "table_art.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace packbuilder {

namespace {

double Hash01(std::uint64_t seed, int x, int y) {
  Rng rng(seed ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) ^
          static_cast<std::uint32_t>(y) * 0x9E3779B1ull);
  return rng.Uniform();
}

double SmoothStep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Smooth value noise in [-1, 1] with lattice cells `cell` pixels wide.
double ValueNoise(std::uint64_t seed, double x, double y, double cell) {
  const double fx = x / cell, fy = y / cell;
  const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  const double tx = SmoothStep(0, 1, fx - ix), ty = SmoothStep(0, 1, fy - iy);
  const double a = Hash01(seed, ix, iy), b = Hash01(seed, ix + 1, iy);
  const double c = Hash01(seed, ix, iy + 1), d = Hash01(seed, ix + 1, iy + 1);
  return 2 * ((a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty) - 1;
}

// Three box-blur passes approximate a gaussian.
void BlurInPlace(std::vector<double>& v, int w, int h, int radius) {
  std::vector<double> tmp(v.size());
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        double s = 0;
        for (int k = -radius; k <= radius; ++k) s += v[y * w + std::clamp(x + k, 0, w - 1)];
        tmp[y * w + x] = s / (2 * radius + 1);
      }
    }
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        double s = 0;
        for (int k = -radius; k <= radius; ++k) s += tmp[std::clamp(y + k, 0, h - 1) * w + x];
        v[y * w + x] = s / (2 * radius + 1);
      }
    }
  }
}

std::uint8_t ToByte(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L));
}

}  // namespace

Picture DrawFelt(int scale) {
  const int kW = 800 * scale, kH = 600 * scale;
  constexpr std::uint64_t kSeed = 0x5eed'fe17ull;
  // Fibre texture: white noise smeared along a shallow diagonal, like brushed wool. A larger picture
  // gets finer grain, one value per pixel, smeared as far in table units and at the same strength.
  std::vector<double> grain(static_cast<std::size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) grain[y * kW + x] = Hash01(kSeed, x, y) - 0.5;
  }
  const int reach = 4 * scale;
  const double norm = std::sqrt(2.0 * reach + 1);  // 3 for the nine samples of the standard felt
  std::vector<double> fibre(grain.size());
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      double s = 0;
      for (int k = -reach; k <= reach; ++k) {
        const int sx = std::clamp(x + k, 0, kW - 1), sy = std::clamp(y + k / 3, 0, kH - 1);
        s += grain[sy * kW + sx];
      }
      fibre[y * kW + x] = s / norm;
    }
  }
  const Colour base = Hex(0x1b6b3e);
  Picture felt{kW, kH, std::vector<Rgb>(static_cast<std::size_t>(kW) * kH)};
  for (int y = 0; y < kH; ++y) {
    // The pixel's centre in 800 x 600 table units (the pixel itself at the standard size).
    const double ty = (y + 0.5) / scale - 0.5;
    for (int x = 0; x < kW; ++x) {
      const double tx = (x + 0.5) / scale - 0.5;
      const double mottle =
          0.045 * ValueNoise(kSeed + 1, tx, ty, 110) + 0.025 * ValueNoise(kSeed + 2, tx, ty, 27);
      const double texture = 0.05 * fibre[y * kW + x] + 0.035 * grain[y * kW + x];
      // A lamp above the middle of the table, and the felt darkening towards the corners.
      const double lx = (tx - 400.0) / 330.0, ly = (ty - 270.0) / 250.0;
      const double lamp = 0.16 * std::exp(-(lx * lx + ly * ly));
      const double d = std::hypot((tx - 400.0) / 460.0, (ty - 300.0) / 370.0);
      const double vignette = 1.0 - 0.5 * SmoothStep(0.45, 1.2, d);
      const double lum = (1.0 + mottle + texture + lamp) * vignette;
      // Darker felt turns slightly bluer, as dyed wool does in shadow.
      const double cool = 0.04 * (1.0 - vignette);
      felt.at(x, y) = {ToByte(base.r * lum * (1 - cool)), ToByte(base.g * lum),
                       ToByte(base.b * lum * (1 + 2 * cool))};
    }
  }
  return felt;
}

Rgb AverageColour(const Picture& picture, int x, int y, int w, int h) {
  long r = 0, g = 0, b = 0, n = 0;
  for (int py = std::max(0, y); py < std::min(picture.height, y + h); ++py) {
    for (int px = std::max(0, x); px < std::min(picture.width, x + w); ++px) {
      r += picture.at(px, py).r;
      g += picture.at(px, py).g;
      b += picture.at(px, py).b;
      ++n;
    }
  }
  if (n == 0) return {};
  return {static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n),
          static_cast<std::uint8_t>(b / n)};
}

namespace {

constexpr int kSheetW = 472;  // the paper, without its shadow
constexpr int kSheetH = 546;
constexpr int kShadowDx = 7, kShadowDy = 9, kShadowBlur = 4;
constexpr int kSheetPicW = kSheetW + 16;
constexpr int kSheetPicH = kSheetH + 18;

// Ruled lines sit one pixel under the baseline of the hand-written text.
int RuleY(int k) { return kScoreTextY + kScoreLineHeight * k + 20 - kScoreSheetY; }  // baseline 19

void PaintPaper(cairo_t* cr) {
  const double binding = 15;
  // Paper with a faint warm gradient.
  cairo_rectangle(cr, 0, 0, kSheetW, kSheetH);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, kSheetH);
  AddStop(p, 0, Lighter(kPaper, 0.2));
  AddStop(p, 1, Mix(kPaper, Hex(0xeee2bf), 0.35));
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  // Pale blue rules under every line of writing.
  for (int k = -1; RuleY(k) < kSheetH - 6; ++k) {
    cairo_move_to(cr, 0, RuleY(k) + 0.5);
    cairo_line_to(cr, kSheetW, RuleY(k) + 0.5);
  }
  SetColour(cr, Hex(0x8fb0da), 0.75);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  // Red double margin just left of the writing.
  const double margin = kScoreTextX - kScoreSheetX - 9;
  for (double x : {margin - 2.5, margin + 0.5}) {
    cairo_move_to(cr, x, binding);
    cairo_line_to(cr, x, kSheetH);
  }
  SetColour(cr, Hex(0xd4676d), 0.8);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  // Heading printed at the top of the pad.
  cairo_select_font_face(cr, "C059", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 26);
  const char* title = "Quindora";
  cairo_text_extents_t ext;
  cairo_text_extents(cr, title, &ext);
  const double cx = kSheetW / 2.0 + 10;
  cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, 47);
  SetColour(cr, Hex(0x9e1f2a));
  cairo_show_text(cr, title);
  cairo_set_font_size(cr, 9.5);
  cairo_select_font_face(cr, "C059", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  const char* caption = "SCORE  \xC2\xB7  MATCH SHEET";
  cairo_text_extents(cr, caption, &ext);
  cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, 60);
  SetColour(cr, Hex(0x6a5a48));
  cairo_show_text(cr, caption);
  for (double side : {-1.0, 1.0}) {
    const double x0 = cx + side * 70, x1 = cx + side * 150;
    cairo_move_to(cr, x0, 39);
    cairo_line_to(cr, x1, 39);
    cairo_move_to(cr, x0, 42);
    cairo_line_to(cr, x1 - side * 12, 42);
    SetColour(cr, Hex(0x9e1f2a), 0.8);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    cairo_arc(cr, x1 + side * 4, 40.5, 2.2, 0, 2 * kPi);
    cairo_fill(cr);
  }
  // The pad's cloth binding along the top edge, with its stitching.
  cairo_rectangle(cr, 0, 0, kSheetW, binding);
  cairo_pattern_t* cloth = cairo_pattern_create_linear(0, 0, 0, binding);
  AddStop(cloth, 0, Hex(0x9a2a31));
  AddStop(cloth, 0.5, Hex(0x7c1c24));
  AddStop(cloth, 1, Hex(0x56121a));
  cairo_set_source(cr, cloth);
  cairo_fill(cr);
  cairo_pattern_destroy(cloth);
  for (double x = 8; x < kSheetW - 6; x += 9) {
    cairo_move_to(cr, x, 7.5);
    cairo_line_to(cr, x + 5, 7.5);
  }
  SetColour(cr, Hex(0xe6b8a0), 0.7);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  cairo_rectangle(cr, 0, binding, kSheetW, 1.5);
  SetColour(cr, Hex(0x000000), 0.18);
  cairo_fill(cr);
  // Paper edge.
  cairo_rectangle(cr, 0.5, 0.5, kSheetW - 1, kSheetH - 1);
  SetColour(cr, Hex(0xb9ad8c));
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
}

}  // namespace

Picture DrawScoreSheet(const Picture& felt, int scale) {
  // Pixel sizes of this picture; the sheet's layout constants are in the standard pack's pixels.
  const int pic_w = kSheetPicW * scale, pic_h = kSheetPicH * scale;
  const int sheet_w = kSheetW * scale, sheet_h = kSheetH * scale;
  const int shadow_dx = kShadowDx * scale, shadow_dy = kShadowDy * scale;
  // The shadow falls on the felt the game has just drawn, so its pixels are baked from that felt.
  std::vector<double> shadow(static_cast<std::size_t>(pic_w) * pic_h, 0.0);
  for (int y = shadow_dy; y < shadow_dy + sheet_h && y < pic_h; ++y) {
    for (int x = shadow_dx; x < shadow_dx + sheet_w && x < pic_w; ++x) shadow[y * pic_w + x] = 1.0;
  }
  BlurInPlace(shadow, pic_w, pic_h, kShadowBlur * scale);
  Canvas paper(kSheetPicW, kSheetPicH, scale);
  PaintPaper(paper.cr());
  // Paper grain.
  paper.Flush();
  Picture sheet{pic_w, pic_h, std::vector<Rgb>(static_cast<std::size_t>(pic_w) * pic_h)};
  for (int y = 0; y < pic_h; ++y) {
    const std::uint32_t* row = paper.Row(y);
    const double ty = (y + 0.5) / scale - 0.5;  // in the standard sheet's pixels
    for (int x = 0; x < pic_w; ++x) {
      const bool on_paper = x < sheet_w && y < sheet_h;
      const double s = shadow[y * pic_w + x];
      if (!on_paper) {
        if (s * 255.0 < 6.0) {
          sheet.at(x, y) = kKeyColour;
          continue;
        }
        const Rgb under = felt.at(std::min(kScoreSheetX * scale + x, felt.width - 1),
                                  std::min(kScoreSheetY * scale + y, felt.height - 1));
        const double k = 1.0 - 0.55 * s;
        sheet.at(x, y) = NudgeOffKey(
            {ToByte(under.r / 255.0 * k), ToByte(under.g / 255.0 * k), ToByte(under.b / 255.0 * k)});
        continue;
      }
      const std::uint32_t v = row[x];
      const double tx = (x + 0.5) / scale - 0.5;
      const double grain = 0.012 * (Hash01(0x9a9e5, x, y) - 0.5) + 0.01 * ValueNoise(0x9a9e6, tx, ty, 9);
      const double f = 1.0 + grain;
      sheet.at(x, y) = NudgeOffKey({ToByte(((v >> 16) & 255) / 255.0 * f),
                                    ToByte(((v >> 8) & 255) / 255.0 * f), ToByte((v & 255) / 255.0 * f)});
    }
  }
  return sheet;
}

namespace {

// A pen stroke along one axis, a little uneven in weight and line, matted against the paper.
Picture PenRule(int length, bool horizontal, std::uint64_t seed, Rgb paper, int scale) {
  constexpr int kThick = 7;
  const int w = horizontal ? length : kThick, h = horizontal ? kThick : length;
  Canvas c(w, h, scale);
  cairo_t* cr = c.cr();
  cairo_save(cr);
  if (!horizontal) {
    cairo_translate(cr, kThick, 0);
    cairo_rotate(cr, kPi / 2);
  }
  const int n = 24;
  std::vector<double> ys(n + 1), ws(n + 1);
  Rng rng(seed);
  double drift = 0;
  for (int i = 0; i <= n; ++i) {
    drift = std::clamp(drift + rng.Range(-0.25, 0.25), -0.7, 0.7);
    ys[i] = kThick / 2.0 + drift;
    const double t = static_cast<double>(i) / n;
    ws[i] = 1.1 + 0.7 * std::sin(kPi * std::min(1.0, t * 1.15)) + rng.Range(-0.1, 0.1);
  }
  const double x0 = 2, x1 = length - 3;
  auto xi = [&](int i) { return x0 + (x1 - x0) * i / n; };
  cairo_move_to(cr, xi(0), ys[0] - ws[0] / 2);
  for (int i = 1; i <= n; ++i) cairo_line_to(cr, xi(i), ys[i] - ws[i] / 2);
  for (int i = n; i >= 0; --i) cairo_line_to(cr, xi(i), ys[i] + ws[i] / 2);
  cairo_close_path(cr);
  SetColour(cr, kInk);
  cairo_fill(cr);
  // Round nib ends.
  cairo_arc(cr, xi(0), ys[0], ws[0] * 0.55, 0, 2 * kPi);
  cairo_arc(cr, xi(n), ys[n], ws[n] * 0.65, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_restore(cr);
  return FlattenOnMatte(c, paper, 60);
}

}  // namespace

Picture DrawHorizontalRule(Rgb paper, int scale) { return PenRule(258, true, 0x11, paper, scale); }
Picture DrawVerticalRule(Rgb paper, int scale) { return PenRule(404, false, 0x12, paper, scale); }

Rgb ScoreSheetPaper(const Picture& sheet, int scale) {
  return AverageColour(sheet, (kScoreTextX - kScoreSheetX) * scale, (kScoreTextY - kScoreSheetY) * scale,
                       290 * scale, 400 * scale);
}

Picture DrawPointer(int scale) {
  Canvas c(32, 32, scale);
  cairo_t* cr = c.cr();
  // Classic arrow, its tip on the hot spot at the centre of the picture.
  const double tx = 16.5, ty = 16.3;
  const double pts[][2] = {{0, 0}, {0, 13.6}, {3.3, 10.6}, {5.9, 15.1}, {8.0, 14.1}, {5.5, 9.6}, {9.8, 9.6}};
  cairo_move_to(cr, tx + pts[0][0], ty + pts[0][1]);
  for (const auto& p : pts) cairo_line_to(cr, tx + p[0], ty + p[1]);
  cairo_close_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_pattern_t* fill = cairo_pattern_create_linear(tx, ty, tx + 8, ty + 14);
  AddStop(fill, 0, Hex(0xffffff));
  AddStop(fill, 1, Hex(0xe4e8ee));
  cairo_set_source(cr, fill);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(fill);
  SetColour(cr, Hex(0x101010));
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  return FlattenKeyed(c, 110);
}

}  // namespace packbuilder
