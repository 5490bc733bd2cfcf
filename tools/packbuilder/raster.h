// Drawing surfaces for the pack's pictures and the encoders that turn them into BMP, JPEG and PNG bytes.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace packbuilder {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The game's transparent colour: magenta, 0xF81F once converted to RGB565.
inline constexpr Rgb kKeyColour{255, 0, 255};

// An ARGB cairo image surface with its drawing context; everything is drawn on one of these first.
// The art is designed in pixels of the standard pack; a canvas of scale s holds s x s surface pixels
// for each of them, and cairo's device scale makes every path, line width and font follow, so the same
// drawing code gives the larger picture.
class Canvas {
 public:
  // `width` x `height` in the standard pack's pixels; the surface is `scale` times that each way.
  Canvas(int width, int height, int scale = 1);
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  Canvas(Canvas&&) noexcept;
  Canvas& operator=(Canvas&&) noexcept;
  ~Canvas();

  cairo_t* cr() const { return cr_; }
  cairo_surface_t* surface() const { return surface_; }
  // Size of the surface in its own pixels (the drawing size times the scale).
  int width() const { return width_; }
  int height() const { return height_; }
  int scale() const { return scale_; }

  // Premultiplied ARGB pixel, after flushing pending drawing.
  std::uint32_t PixelAt(int x, int y) const;
  // Finishes pending drawing; call before reading rows.
  void Flush() const { cairo_surface_flush(surface_); }
  // One row of premultiplied ARGB pixels (call Flush first).
  const std::uint32_t* Row(int y) const;
  // Writable row; call MarkDirty after writing.
  std::uint32_t* MutableRow(int y);
  void MarkDirty() { cairo_surface_mark_dirty(surface_); }

 private:
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int scale_ = 1;
};

// A finished picture as the game sees it: opaque RGB pixels, with kKeyColour where it is transparent.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row-major, top row first

  Rgb& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool IsKey(int x, int y) const { return at(x, y) == kKeyColour; }
};

// An art pixel that would turn into the key colour in RGB565 (r >= 248, g < 4, b >= 248) is moved off it.
Rgb NudgeOffKey(Rgb c);

// Hard-edged flattening: a pixel whose coverage reaches `threshold` (0..255) becomes opaque with its own
// colour, every other pixel becomes the key colour. No partly covered pixel ever mixes with magenta.
Picture FlattenKeyed(const Canvas& canvas, int threshold = 128);

// Flattening for art that is always shown over a known colour (ink on paper, lit digits on felt): partly
// covered pixels are blended with `matte`, so they stay smooth on that colour; only pixels below
// `threshold` coverage become the key colour.
Picture FlattenOnMatte(const Canvas& canvas, Rgb matte, int threshold);

// Opaque flattening over a background colour (for the JPEG and for review pictures).
Picture FlattenOpaque(const Canvas& canvas, Rgb background);

// What the game's RGB565 surfaces make of a colour.
Rgb ThroughRgb565(Rgb c);

Bytes EncodeBmp24(const Picture& picture);
// JPEG through SDL_image; nullopt (with the reason in `error`) when the encoder fails.
std::optional<Bytes> EncodeJpeg(const Picture& picture, int quality, std::string& error);

// Copies a picture onto a canvas at (x, y), skipping key pixels, like the game's keyed blit. The picture
// is drawn at the canvas's scale, and (x, y) is in the standard pack's pixels, multiplied likewise.
void BlitKeyed(const Picture& picture, Canvas& target, int x, int y, bool through565 = true);
// Copies a picture opaquely, key colour included.
void BlitOpaque(const Picture& picture, Canvas& target, int x, int y);

}  // namespace packbuilder
