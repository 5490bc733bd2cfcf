// The back buffer and BltClipped: clipping by the game's rules, then SDL's blitter.
#include "platform/back_buffer.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace quindora::modVBDX {

ClippedBlit ClipBlit(Rect source, int x, int y, const ClipArea& clip) {
  Rect r = source;
  if ((r.Right - r.Left) + x > clip.MaxX) r.Right = clip.MaxX + r.Left - x;
  if ((r.Bottom - r.Top) + y > clip.MaxY) r.Bottom = clip.MaxY + r.Top - y;
  if (x < clip.MinX) {
    r.Left = clip.MinX + r.Left - x;
    x = clip.MinX;
  }
  if (y < clip.MinY) {
    r.Top = clip.MinY + r.Top - y;
    y = clip.MinY;
  }
  return ClippedBlit{r, x, y};
}

BackBuffer::BackBuffer(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, 0) {
  surface_ = SDL_CreateRGBSurfaceWithFormatFrom(pixels_.data(), width, height, 16, width * 2,
                                                SDL_PIXELFORMAT_RGB565);
  ResetClipRect();
}

BackBuffer::~BackBuffer() { SDL_FreeSurface(surface_); }

void BackBuffer::ClearBackBuffer() { std::fill(pixels_.begin(), pixels_.end(), 0); }

void BackBuffer::ResetClipRect() { clip_ = ClipArea{0, 0, width_, height_}; }

void BackBuffer::SetClipRect(std::int32_t minX, std::int32_t minY, std::int32_t maxX, std::int32_t maxY) {
  clip_ = ClipArea{std::max(minX, 0), std::max(minY, 0), std::min(maxX, width_), std::min(maxY, height_)};
}

namespace {

// An opaque copy of whole rows that are contiguous on both sides (the full-screen background)
// is one memcpy; SDL's blitter would copy row by row.
bool CopyContiguousRows(SDL_Surface* from, const Rect& r, BackBuffer& to, int x, int y) {
  const int width = r.Right - r.Left;
  if (x != 0 || r.Left != 0 || r.Top < 0 || width != from->w || width != to.Width() ||
      from->pitch != width * 2 || r.Bottom > from->h || y + (r.Bottom - r.Top) > to.Height() ||
      SDL_MUSTLOCK(from)) {
    return false;
  }
  const auto* src =
      static_cast<const std::uint8_t*>(from->pixels) + static_cast<std::size_t>(r.Top) * from->pitch;
  auto* dst =
      static_cast<std::uint8_t*>(to.Native()->pixels) + static_cast<std::size_t>(y) * to.Native()->pitch;
  std::memcpy(dst, src, static_cast<std::size_t>(r.Bottom - r.Top) * from->pitch);
  return true;
}

}  // namespace

void BltClipped(const Surface& source, BackBuffer& destination, Rect sourceRect, int x, int y,
                bool transparent) {
  if (source.Empty() || !destination.Valid()) return;
  if (sourceRect == WholeSurface) sourceRect = Rect{0, 0, source.Width(), source.Height()};
  const ClippedBlit blit = ClipBlit(sourceRect, x, y, destination.ClipRect());
  if (blit.Empty()) return;

  SDL_Surface* from = source.BlitSource(transparent);
  const bool keyed = SDL_HasColorKey(from) == SDL_TRUE;
  if (!keyed && CopyContiguousRows(from, blit.Source, destination, blit.X, blit.Y)) return;

  SDL_Rect src{blit.Source.Left, blit.Source.Top, blit.Source.Right - blit.Source.Left,
               blit.Source.Bottom - blit.Source.Top};
  SDL_Rect dst{blit.X, blit.Y, 0, 0};
  SDL_BlitSurface(from, &src, destination.Native(), &dst);
}

}  // namespace quindora::modVBDX
