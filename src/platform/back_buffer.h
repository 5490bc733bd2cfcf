// The back buffer every frame is composed on, its clip area, and the one picture-drawing primitive.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/surface.h"

struct SDL_Surface;

namespace quindora::modVBDX {

// The area outside which nothing is drawn: minimum inclusive, maximum exclusive.
struct ClipArea {
  std::int32_t MinX = 0;
  std::int32_t MinY = 0;
  std::int32_t MaxX = 0;
  std::int32_t MaxY = 0;
  bool operator==(const ClipArea&) const = default;
};

// Which part of a picture lands where after clipping.
struct ClippedBlit {
  Rect Source;
  int X = 0;
  int Y = 0;
  // Wholly outside the clip area: the rectangle came out empty or inverted.
  bool Empty() const { return Source.Right <= Source.Left || Source.Bottom <= Source.Top; }
};

// The game's four clipping rules, in order: trim the right, trim the bottom, trim the left and move
// to the minimum x, trim the top and move to the minimum y.
ClippedBlit ClipBlit(Rect source, int x, int y, const ClipArea& clip);

// An 800 x 600 RGB565 picture in memory that the game draws into and the display shows.
class BackBuffer {
 public:
  explicit BackBuffer(int width = 800, int height = 600);
  BackBuffer(const BackBuffer&) = delete;
  BackBuffer& operator=(const BackBuffer&) = delete;
  ~BackBuffer();

  bool Valid() const { return surface_ != nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint16_t Pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  const std::vector<std::uint16_t>& Pixels() const { return pixels_; }

  // Display set-up: fills the whole buffer with colour 0.
  void ClearBackBuffer();
  // Game initialisation, after loading: the clip area becomes the whole buffer.
  void ResetClipRect();
  // Clips to a smaller area, kept inside the buffer.
  void SetClipRect(std::int32_t minX, std::int32_t minY, std::int32_t maxX, std::int32_t maxY);
  const ClipArea& ClipRect() const { return clip_; }

  // Platform internals: the SDL surface over the pixels, and row y of them for BltClipped.
  SDL_Surface* Native() const { return surface_; }
  std::uint16_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }

 private:
  int width_;
  int height_;
  std::vector<std::uint16_t> pixels_;
  SDL_Surface* surface_ = nullptr;
  ClipArea clip_;
};

// Every picture the game draws: copies `sourceRect` of `source` (WholeSurface: all of it) to (x, y) of
// the back buffer, clipped to its ClipRect; `transparent` skips the picture's key colour. A copy that
// is clipped away entirely, or an empty picture, draws nothing.
void BltClipped(const Surface& source, BackBuffer& destination, Rect sourceRect, int x, int y,
                bool transparent);

}  // namespace quindora::modVBDX
