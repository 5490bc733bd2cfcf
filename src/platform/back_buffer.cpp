// The back buffer and BltClipped: clipping by the game's rules, then plain row copies.
#include "platform/back_buffer.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <span>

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

// Where a clipped copy really lands, as SDL's blitter has always placed it: the source rectangle is
// cut to the picture (a cut at its left or top moves the destination too), then the destination to
// the buffer (the clip area already keeps it inside; this is the guard for memory safety).
struct Placement {
  int SourceX = 0, SourceY = 0, Width = 0, Height = 0, X = 0, Y = 0;
};

Placement PlaceInside(const ClippedBlit& blit, const Surface& source, const BackBuffer& destination) {
  Placement p{blit.Source.Left,
              blit.Source.Top,
              blit.Source.Right - blit.Source.Left,
              blit.Source.Bottom - blit.Source.Top,
              blit.X,
              blit.Y};
  const auto cutBefore = [](int& from, int& length, int& to, int cut) {
    if (cut <= 0) return;
    from += cut;
    to += cut;
    length -= cut;
  };
  cutBefore(p.SourceX, p.Width, p.X, -p.SourceX);
  cutBefore(p.SourceY, p.Height, p.Y, -p.SourceY);
  p.Width = std::min(p.Width, source.Width() - p.SourceX);
  p.Height = std::min(p.Height, source.Height() - p.SourceY);
  cutBefore(p.SourceX, p.Width, p.X, -p.X);
  cutBefore(p.SourceY, p.Height, p.Y, -p.Y);
  p.Width = std::min(p.Width, destination.Width() - p.X);
  p.Height = std::min(p.Height, destination.Height() - p.Y);
  return p;
}

// Every pixel of the placed rectangle; a whole-width copy (the background) is a single memcpy.
// Composing a frame is mostly this loop, one memcpy per row, so it keeps everything in locals.
void CopyAll(const Surface& source, const Placement& p, BackBuffer& destination) {
  const std::size_t rowBytes = static_cast<std::size_t>(p.Width) * 2;
  const int fromPitch = source.Width();
  const int toPitch = destination.Width();
  const std::uint16_t* from = source.Row(p.SourceY) + p.SourceX;
  std::uint16_t* to = destination.Row(p.Y) + p.X;
  if (p.Width == fromPitch && p.Width == toPitch) {
    std::memcpy(to, from, rowBytes * p.Height);
    return;
  }
  for (int row = 0; row < p.Height; ++row, from += fromPitch, to += toPitch) std::memcpy(to, from, rowBytes);
}

// Only the pixels that are not the key: each row's drawn runs, cut to the placed columns.
void CopyDrawnRuns(const Surface& source, const Placement& p, BackBuffer& destination) {
  const int end = p.SourceX + p.Width;
  for (int row = 0; row < p.Height; ++row) {
    const std::uint16_t* from = source.Row(p.SourceY + row);
    std::uint16_t* to = destination.Row(p.Y + row) + p.X;
    const std::span<const DrawnRun> runs = source.DrawnRuns(p.SourceY + row);
    // The first run that reaches past the placed left edge; runs are in column order.
    auto run = std::ranges::upper_bound(runs, p.SourceX, {}, &DrawnRun::End);
    for (; run != runs.end() && run->Begin < end; ++run) {
      const int first = std::max<int>(run->Begin, p.SourceX);
      const int last = std::min<int>(run->End, end);
      std::memcpy(to + (first - p.SourceX), from + first, static_cast<std::size_t>(last - first) * 2);
    }
  }
}

// A keyed copy: clean bands whole, the rows that hold key pixels run by run.
void CopyKeyed(const Surface& source, const Placement& p, BackBuffer& destination) {
  const int bottom = p.SourceY + p.Height;
  for (const RowBand& band : source.RowBands()) {
    const int top = std::max(band.Top, p.SourceY);
    const int end = std::min(band.Bottom, bottom);
    if (top >= end) continue;
    const Placement part{p.SourceX, top, p.Width, end - top, p.X, p.Y + (top - p.SourceY)};
    if (band.Clean) {
      CopyAll(source, part, destination);
    } else {
      CopyDrawnRuns(source, part, destination);
    }
  }
}

}  // namespace

void BltClipped(const Surface& source, BackBuffer& destination, Rect sourceRect, int x, int y,
                bool transparent) {
  if (source.Empty() || !destination.Valid()) return;
  if (sourceRect == WholeSurface) sourceRect = Rect{0, 0, source.Width(), source.Height()};
  const ClippedBlit blit = ClipBlit(sourceRect, x, y, destination.ClipRect());
  if (blit.Empty()) return;
  const Placement placed = PlaceInside(blit, source, destination);
  if (placed.Width <= 0 || placed.Height <= 0) return;
  if (transparent && source.ColorKey()) {
    CopyKeyed(source, placed, destination);
  } else {
    CopyAll(source, placed, destination);
  }
}

}  // namespace quindora::modVBDX
