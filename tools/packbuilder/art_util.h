// Small drawing helpers shared by the pack's pictures: colours, paths, a seeded random source.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace packbuilder {

inline constexpr double kPi = std::numbers::pi;

struct Colour {
  double r = 0, g = 0, b = 0;
};

constexpr Colour Hex(std::uint32_t rgb) {
  return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0};
}

inline Colour Mix(Colour a, Colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline Colour Darker(Colour c, double t) { return Mix(c, Colour{0, 0, 0}, t); }
inline Colour Lighter(Colour c, double t) { return Mix(c, Colour{1, 1, 1}, t); }

inline void SetColour(cairo_t* cr, Colour c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

inline void AddStop(cairo_pattern_t* p, double offset, Colour c, double alpha = 1.0) {
  cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, alpha);
}

// Line width in user units that comes out as `px` pixels of the standard pack under the current
// transform (cairo leaves a canvas's device scale out of this, so a larger canvas widens it alike).
inline double DevicePx(cairo_t* cr, double px) {
  double dx = px, dy = 0;
  cairo_device_to_user_distance(cr, &dx, &dy);
  return std::hypot(dx, dy);
}

inline void SetLineWidthPx(cairo_t* cr, double px) { cairo_set_line_width(cr, DevicePx(cr, px)); }

inline void RoundedRectPath(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

inline void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_restore(cr);
}

// Fills the current path with `fill`, then strokes it `px` pixels wide with `ink`.
inline void FillAndStroke(cairo_t* cr, Colour fill, Colour ink, double px) {
  SetColour(cr, fill);
  cairo_fill_preserve(cr);
  SetColour(cr, ink);
  SetLineWidthPx(cr, px);
  cairo_stroke(cr);
}

inline void FillPatternAndStroke(cairo_t* cr, cairo_pattern_t* fill, Colour ink, double px) {
  cairo_set_source(cr, fill);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(fill);
  SetColour(cr, ink);
  SetLineWidthPx(cr, px);
  cairo_stroke(cr);
}

// splitmix64: the same numbers on every machine, unlike the standard distributions.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  // Roughly normal, mean 0, deviation 1 (sum of uniforms: bounded, reproducible).
  double Gauss() {
    double s = 0;
    for (int i = 0; i < 6; ++i) s += Uniform();
    return (s - 3.0) * std::sqrt(2.0);
  }

 private:
  std::uint64_t state_;
};

}  // namespace packbuilder
