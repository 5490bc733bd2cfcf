// The back buffer and BltClipped: clipping by the game's rules in table units, the copy at the output's
// scale, and frames composed only where they changed.
#include "platform/back_buffer.h"

#include <SDL.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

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

OutputLayout LayoutForOutput(int outputWidth, int outputHeight, int tableWidth, int tableHeight) {
  OutputLayout layout;
  layout.Width = std::max(outputWidth, 1);
  layout.Height = std::max(outputHeight, 1);
  // As SDL lays out a logical size, and as the pointer is mapped back: the table fills the output
  // along the side that limits it and is centred along the other.
  const float wanted = static_cast<float>(tableWidth) / static_cast<float>(tableHeight);
  const float real = static_cast<float>(layout.Width) / static_cast<float>(layout.Height);
  layout.TableWidth = layout.Width;
  layout.TableHeight = layout.Height;
  if (std::fabs(wanted - real) >= 0.0001f) {
    if (wanted > real) {
      layout.TableHeight = static_cast<int>(std::floor(static_cast<float>(tableHeight) *
                                                       static_cast<float>(layout.Width) /
                                                       static_cast<float>(tableWidth)));
    } else {
      layout.TableWidth = static_cast<int>(std::floor(static_cast<float>(tableWidth) *
                                                      static_cast<float>(layout.Height) /
                                                      static_cast<float>(tableHeight)));
    }
  }
  layout.TableX = (layout.Width - layout.TableWidth) / 2;
  layout.TableY = (layout.Height - layout.TableHeight) / 2;
  layout.Scale = std::min(static_cast<double>(layout.TableWidth) / tableWidth,
                          static_cast<double>(layout.TableHeight) / tableHeight);
  return layout;
}

BackBuffer::BackBuffer(int width, int height) : width_(width), height_(height) {
  layout_ = LayoutForOutput(width, height, width, height);
  (void)SetOutput(layout_);
  ResetClipRect();
}

BackBuffer::~BackBuffer() {
  if (lent_ == nullptr) SDL_FreeSurface(surface_);
}

bool BackBuffer::SetOutput(const OutputLayout& layout) {
  if (layout.Width <= 0 || layout.Height <= 0 || layout.Width > kMaxMadePictureSide ||
      layout.Height > kMaxMadePictureSide) {
    return false;
  }
  if (lent_ == nullptr) SDL_FreeSurface(surface_);
  lent_ = nullptr;
  lent_pitch_ = 0;
  colours_.reset();
  layout_ = layout;
  pixels_.assign(static_cast<std::size_t>(layout.Width) * layout.Height, 0);
  surface_ = SDL_CreateRGBSurfaceWithFormatFrom(pixels_.data(), layout.Width, layout.Height, 16,
                                                layout.Width * 2, SDL_PIXELFORMAT_RGB565);
  ForgetFrame();
  return surface_ != nullptr;
}

bool BackBuffer::LendPixels(SDL_Surface* target, const OutputLayout& layout) {
  if (target == nullptr || target->w != layout.Width || target->h != layout.Height ||
      layout.Width > kMaxMadePictureSide || layout.Height > kMaxMadePictureSide || target->pixels == nullptr ||
      target->format->BytesPerPixel != 4 || target->pitch % 4 != 0) {
    return false;
  }
  std::shared_ptr<const WideColours> colours = WideColours::For(target->format->format);
  if (colours == nullptr) return false;
  if (lent_ == nullptr) SDL_FreeSurface(surface_);
  surface_ = target;
  lent_ = static_cast<std::uint32_t*>(target->pixels);
  lent_pitch_ = static_cast<std::size_t>(target->pitch) / 4;
  colours_ = std::move(colours);
  layout_ = layout;
  pixels_ = {};  // given back: on a large screen this is the frame's second copy
  ForgetFrame();
  return true;
}

void BackBuffer::TakeBackPixels() {
  if (lent_ == nullptr) return;
  surface_ = nullptr;  // the lender's
  lent_ = nullptr;
  (void)SetOutput(LayoutForOutput(width_, height_, width_, height_));
}

bool BackBuffer::LentFrom(const SDL_Surface* target) const {
  return lent_ != nullptr && target != nullptr && target->pixels == lent_ && target->w == layout_.Width &&
         target->h == layout_.Height && static_cast<std::size_t>(target->pitch) == lent_pitch_ * 4;
}

void BackBuffer::NarrowRow(int y, std::uint16_t* to) const {
  if (lent_ == nullptr) {
    std::memcpy(to, pixels_.data() + static_cast<std::size_t>(y) * layout_.Width,
                static_cast<std::size_t>(layout_.Width) * 2);
    return;
  }
  const std::uint32_t* from = WideRow(y);
  for (int x = 0; x < layout_.Width; ++x) to[x] = colours_->Narrow(from[x]);
}

std::shared_ptr<const WideColours> WideColours::For(std::uint32_t sdlPixelFormat) {
  // One table a format for the whole run: a window keeps its format.
  static std::mutex guard;
  static std::vector<std::pair<std::uint32_t, std::shared_ptr<const WideColours>>> made;
  const std::lock_guard lock(guard);
  for (const auto& [format, colours] : made) {
    if (format == sdlPixelFormat) return colours;
  }
  std::shared_ptr<WideColours> colours;
  SDL_PixelFormat* format = SDL_AllocFormat(sdlPixelFormat);
  SDL_Surface* all = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 16, SDL_PIXELFORMAT_RGB565);
  SDL_Surface* wide = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, sdlPixelFormat);
  if (format != nullptr && all != nullptr && wide != nullptr && format->BytesPerPixel == 4 &&
      !SDL_ISPIXELFORMAT_FOURCC(sdlPixelFormat)) {
    // Every RGB565 colour once, converted by SDL's own blitter: the colours the window showed when the
    // frame was composed in RGB565 and blitted to it.
    for (int y = 0; y < 256; ++y) {
      auto* row = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(all->pixels) + y * all->pitch);
      for (int x = 0; x < 256; ++x) row[x] = static_cast<std::uint16_t>(y * 256 + x);
    }
    if (SDL_BlitSurface(all, nullptr, wide, nullptr) == 0) {
      colours = std::make_shared<WideColours>();
      colours->wide_.resize(65536);
      for (int y = 0; y < 256; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(wide->pixels) +
                                                                 y * wide->pitch);
        std::memcpy(colours->wide_.data() + y * 256, row, 256 * 4);
      }
      colours->CheckArithmetic(format->Rmask, format->Gmask, format->Bmask);
      // Undoing the conversion needs each channel in 8 bits of its own, each 565 value of a channel to
      // give one value of its own whatever the other channels hold, and no two the same.
      const std::array<std::uint32_t, 3> masks{format->Rmask, format->Gmask, format->Bmask};
      const std::array<std::uint16_t, 3> narrowMasks{0xF800, 0x07E0, 0x001F};
      for (std::size_t c = 0; c < 3 && colours != nullptr; ++c) {
        Channel& channel = colours->channels_[c];
        channel.Mask = masks[c];
        channel.Shift = masks[c] == 0 ? 0 : std::countr_zero(masks[c]);
        std::array<bool, 256> taken{};
        std::array<int, 64> valueOf{};  // by the channel's bits, shifted down
        const int low = std::countr_zero(static_cast<unsigned>(narrowMasks[c]));
        bool sound = masks[c] != 0 && (masks[c] >> channel.Shift) == 0xFF;
        for (int v = 0; v < 65536 && sound; ++v) {
          const int bits = (v & narrowMasks[c]) >> low;
          const int value = static_cast<int>((colours->wide_[static_cast<std::size_t>(v)] & masks[c]) >> channel.Shift);
          if ((v & ~narrowMasks[c]) == 0) {
            sound = !taken[static_cast<std::size_t>(value)];
            taken[static_cast<std::size_t>(value)] = true;
            valueOf[static_cast<std::size_t>(bits)] = value;
            channel.Narrow[static_cast<std::size_t>(value)] = static_cast<std::uint16_t>(v);
          } else {
            sound = value == valueOf[static_cast<std::size_t>(bits)];
          }
        }
        if (!sound) colours.reset();
      }
    }
  }
  SDL_FreeSurface(wide);
  SDL_FreeSurface(all);
  SDL_FreeFormat(format);
  made.emplace_back(sdlPixelFormat, colours);
  return colours;
}

#if defined(__SSE2__)
namespace {

// Eight RGB565 colours widened as SDL widens them into red, green and blue in bytes 2, 1 and 0, with
// `top` (shifted left by 8) in byte 3: each 5-bit channel c as floor(c * 255 / 31), which is
// c * 1053 >> 7; green as SDL adds its high three bits h, floor(h * 2040 / 63) = 32h + (3h >> 3), and
// its low three l, 4l.
inline void WidenEight(const std::uint16_t* from, std::uint32_t* to, __m128i top) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i by1053 = _mm_set1_epi16(1053);
  const __m128i blue = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(v, _mm_set1_epi16(31)), by1053), 7);
  const __m128i red = _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(v, 11), by1053), 7);
  const __m128i high3 = _mm_and_si128(_mm_srli_epi16(v, 8), _mm_set1_epi16(7));
  const __m128i low3 = _mm_and_si128(_mm_srli_epi16(v, 5), _mm_set1_epi16(7));
  const __m128i green = _mm_add_epi16(
      _mm_add_epi16(_mm_slli_epi16(high3, 5), _mm_srli_epi16(_mm_mullo_epi16(high3, _mm_set1_epi16(3)), 3)),
      _mm_slli_epi16(low3, 2));
  const __m128i low = _mm_or_si128(_mm_slli_epi16(green, 8), blue);
  const __m128i high = _mm_or_si128(top, red);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi16(low, high));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4), _mm_unpackhi_epi16(low, high));
}

}  // namespace

void WideColours::CheckArithmetic(std::uint32_t rmask, std::uint32_t gmask, std::uint32_t bmask) {
  arithmetic_ = false;
  if (rmask != 0xFF0000 || gmask != 0xFF00 || bmask != 0xFF) return;
  top_byte_ = static_cast<std::uint16_t>((wide_[0] >> 24) << 8);
  const __m128i top = _mm_set1_epi16(static_cast<short>(top_byte_));
  std::array<std::uint16_t, 8> eight{};
  std::array<std::uint32_t, 8> widened{};
  for (std::size_t v = 0; v < 65536; v += 8) {
    for (std::size_t i = 0; i < 8; ++i) eight[i] = static_cast<std::uint16_t>(v + i);
    WidenEight(eight.data(), widened.data(), top);
    if (std::memcmp(widened.data(), wide_.data() + v, sizeof widened) != 0) return;
  }
  arithmetic_ = true;
}

#else

// Without SSE2 every colour is looked up in the table.
void WideColours::CheckArithmetic(std::uint32_t, std::uint32_t, std::uint32_t) { arithmetic_ = false; }

#endif

void WideColours::Widen(const std::uint16_t* from, int count, std::uint32_t* to) const {
  int x = 0;
#if defined(__SSE2__)
  if (arithmetic_) {
    const __m128i top = _mm_set1_epi16(static_cast<short>(top_byte_));
    for (; x + 8 <= count; x += 8) WidenEight(from + x, to + x, top);
  }
#endif
  const std::uint32_t* wide = wide_.data();
  for (; x < count; ++x) to[x] = wide[from[x]];
}

std::uint16_t WideColours::Narrow(std::uint32_t pixel) const {
  std::uint16_t colour = 0;
  for (const Channel& c : channels_) colour = static_cast<std::uint16_t>(colour | c.Narrow[(pixel & c.Mask) >> c.Shift]);
  return colour;
}

void BackBuffer::ClearBackBuffer() {
  if (lent_ == nullptr) {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    return;
  }
  for (int y = 0; y < layout_.Height; ++y) std::fill_n(WideRow(y), layout_.Width, colours_->Wide(0));
}

void BackBuffer::ResetClipRect() { clip_ = ClipArea{0, 0, width_, height_}; }

void BackBuffer::SetClipRect(std::int32_t minX, std::int32_t minY, std::int32_t maxX, std::int32_t maxY) {
  clip_ = ClipArea{std::max(minX, 0), std::max(minY, 0), std::min(maxX, width_), std::min(maxY, height_)};
}

namespace {

// Where a clipped copy really lands, as SDL's blitter has always placed it: the source rectangle is
// cut to the picture (a cut at its left or top moves the destination too), then the destination to
// the table (the clip area already keeps it inside; this is the guard for memory safety). In table
// units first; then in the pixels of the picture as shown and of the output.
struct Placement {
  int SourceX = 0, SourceY = 0, Width = 0, Height = 0, X = 0, Y = 0;
};

void CutBefore(int& from, int& length, int& to, int cut) {
  if (cut <= 0) return;
  from += cut;
  to += cut;
  length -= cut;
}

Placement PlaceInside(const ClippedBlit& blit, int sourceWidth, int sourceHeight, int width, int height) {
  Placement p{blit.Source.Left,
              blit.Source.Top,
              blit.Source.Right - blit.Source.Left,
              blit.Source.Bottom - blit.Source.Top,
              blit.X,
              blit.Y};
  CutBefore(p.SourceX, p.Width, p.X, -p.SourceX);
  CutBefore(p.SourceY, p.Height, p.Y, -p.SourceY);
  p.Width = std::min(p.Width, sourceWidth - p.SourceX);
  p.Height = std::min(p.Height, sourceHeight - p.SourceY);
  CutBefore(p.SourceX, p.Width, p.X, -p.X);
  CutBefore(p.SourceY, p.Height, p.Y, -p.Y);
  p.Width = std::min(p.Width, width - p.X);
  p.Height = std::min(p.Height, height - p.Y);
  return p;
}

int Scaled(int units, double scale) { return static_cast<int>(std::lround(units * scale)); }

// The table-unit placement in output pixels, from the picture as shown at the output's scale.
Placement InPixels(const Placement& p, const Surface& shown, const OutputLayout& layout) {
  if (layout.Scale == 1.0) {
    return Placement{p.SourceX, p.SourceY, p.Width, p.Height, layout.TableX + p.X, layout.TableY + p.Y};
  }
  const double s = layout.Scale;
  Placement q;
  q.SourceX = Scaled(p.SourceX, s);
  q.SourceY = Scaled(p.SourceY, s);
  q.Width = std::min(Scaled(p.SourceX + p.Width, s), shown.Width()) - q.SourceX;
  q.Height = std::min(Scaled(p.SourceY + p.Height, s), shown.Height()) - q.SourceY;
  q.X = layout.TableX + Scaled(p.X, s);
  q.Y = layout.TableY + Scaled(p.Y, s);
  return q;
}

// The placement cut to `within` (output pixels).
Placement CutTo(Placement p, const PixelRect& within) {
  CutBefore(p.SourceX, p.Width, p.X, within.X - p.X);
  CutBefore(p.SourceY, p.Height, p.Y, within.Y - p.Y);
  p.Width = std::min(p.Width, within.X + within.W - p.X);
  p.Height = std::min(p.Height, within.Y + within.H - p.Y);
  return p;
}

// The output pixels of a call, before any cut to an area; Width or Height <= 0 when it draws nothing.
std::optional<Placement> PlaceOp(const DrawOp& op, const BackBuffer& destination) {
  const Surface& source = *op.Source;
  if (source.Empty()) return std::nullopt;
  Rect sourceRect = op.SourceRect;
  if (sourceRect == WholeSurface) sourceRect = Rect{0, 0, source.Width(), source.Height()};
  const ClippedBlit blit = ClipBlit(sourceRect, op.X, op.Y, op.Clip);
  if (blit.Empty()) return std::nullopt;
  const Placement placed =
      PlaceInside(blit, source.Width(), source.Height(), destination.Width(), destination.Height());
  if (placed.Width <= 0 || placed.Height <= 0) return std::nullopt;
  const OutputLayout& layout = destination.Layout();
  // Rounding at a scale can reach a pixel past the table's last one: every call stays inside the
  // table's box, and so inside the buffer.
  const Placement pixels = CutTo(InPixels(placed, source.Shown(), layout),
                                 PixelRect{layout.TableX, layout.TableY, layout.TableWidth, layout.TableHeight});
  if (pixels.Width <= 0 || pixels.Height <= 0) return std::nullopt;
  return pixels;
}

PixelRect WholeOutput(const BackBuffer& b) { return PixelRect{0, 0, b.PixelWidth(), b.PixelHeight()}; }

// Pixels [sourceX, sourceX + count) of a picture's row to column x of the output's row y.
void CopyRowPart(const std::uint16_t* sourceRow, int sourceX, int count, BackBuffer& destination, int x, int y) {
  if (destination.Lent()) {
    destination.Colours().Widen(sourceRow + sourceX, count, destination.WideRow(y) + x);
  } else {
    std::memcpy(destination.Row(y) + x, sourceRow + sourceX, static_cast<std::size_t>(count) * 2);
  }
}

// Every pixel of the placed rectangle; a whole-width copy (the background) is a single memcpy.
// Composing a frame is mostly this loop, one copy per row, so it keeps everything in locals.
void CopyAll(const Surface& source, const Placement& p, BackBuffer& destination) {
  const int fromPitch = source.Width();
  const std::uint16_t* from = source.Row(p.SourceY) + p.SourceX;
  if (destination.Lent()) {
    for (int row = 0; row < p.Height; ++row, from += fromPitch) CopyRowPart(from, 0, p.Width, destination, p.X, p.Y + row);
    return;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(p.Width) * 2;
  const int toPitch = destination.PixelWidth();
  std::uint16_t* to = destination.Row(p.Y) + p.X;
  if (p.Width == fromPitch && p.Width == toPitch) {
    std::memcpy(to, from, rowBytes * p.Height);
    return;
  }
  for (int row = 0; row < p.Height; ++row, from += fromPitch, to += toPitch) std::memcpy(to, from, rowBytes);
}

// Hands `each` the source columns [first, last) of row y's drawn runs that lie in [begin, end).
template <class Each>
void ForDrawnRuns(const Surface& source, int y, int begin, int end, Each&& each) {
  const std::span<const DrawnRun> runs = source.DrawnRuns(y);
  // The first run that reaches past `begin`; runs are in column order.
  auto run = std::ranges::upper_bound(runs, begin, {}, &DrawnRun::End);
  for (; run != runs.end() && run->Begin < end; ++run) each(std::max<int>(run->Begin, begin), std::min<int>(run->End, end));
}

// Only the pixels that are not the key: each row's drawn runs, cut to the placed columns.
void CopyDrawnRuns(const Surface& source, const Placement& p, BackBuffer& destination) {
  for (int row = 0; row < p.Height; ++row) {
    const std::uint16_t* from = source.Row(p.SourceY + row);
    ForDrawnRuns(source, p.SourceY + row, p.SourceX, p.SourceX + p.Width, [&](int first, int last) {
      CopyRowPart(from, first, last - first, destination, p.X + (first - p.SourceX), p.Y + row);
    });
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

void DrawOpWithin(const DrawOp& op, BackBuffer& destination, const PixelRect& within) {
  const std::optional<Placement> whole = PlaceOp(op, destination);
  if (!whole) return;
  const Placement placed = CutTo(*whole, within);
  if (placed.Width <= 0 || placed.Height <= 0) return;
  const Surface& shown = op.Source->Shown();
  if (op.Transparent && shown.ColorKey()) {
    CopyKeyed(shown, placed, destination);
  } else {
    CopyAll(shown, placed, destination);
  }
}

PixelRect AreaOf(const DrawOp& op, const BackBuffer& destination) {
  const std::optional<Placement> p = PlaceOp(op, destination);
  if (!p) return PixelRect{};
  return PixelRect{p->X, p->Y, p->Width, p->Height};
}

void DrawSideBars(BackBuffer& destination, const Surface& background) {
  const OutputLayout& layout = destination.Layout();
  const Surface& felt = background.Shown();
  if (felt.Empty() || felt.ColorKey()) return;
  // Column and row of the felt for an output pixel: inside the table as drawn, mirrored outside it.
  const auto mirrored = [](int at, int start, int size) {
    if (size <= 0) return 0;
    int offset = at - start;
    const int period = 2 * size;
    offset = ((offset % period) + period) % period;
    return offset < size ? offset : period - 1 - offset;
  };
  const int feltWidth = std::min(felt.Width(), layout.TableWidth);
  const int feltHeight = std::min(felt.Height(), layout.TableHeight);
  std::vector<int> column(static_cast<std::size_t>(layout.Width));
  for (int x = 0; x < layout.Width; ++x) column[static_cast<std::size_t>(x)] = mirrored(x, layout.TableX, feltWidth);
  const int tableRight = layout.TableX + layout.TableWidth;
  const WideColours* wide = destination.Lent() ? &destination.Colours() : nullptr;
  for (int y = 0; y < layout.Height; ++y) {
    const bool tableRow = y >= layout.TableY && y < layout.TableY + layout.TableHeight;
    const std::uint16_t* from = felt.Row(mirrored(y, layout.TableY, feltHeight));
    std::uint16_t* to = wide != nullptr ? nullptr : destination.Row(y);
    std::uint32_t* wideTo = wide != nullptr ? destination.WideRow(y) : nullptr;
    // Beside the table on its rows; the whole row above or below it. The table itself is the composer's.
    const auto fill = [&](int begin, int end) {
      if (wide != nullptr) {
        for (int x = begin; x < end; ++x) wideTo[x] = wide->Wide(from[column[static_cast<std::size_t>(x)]]);
      } else {
        for (int x = begin; x < end; ++x) to[x] = from[column[static_cast<std::size_t>(x)]];
      }
    };
    if (tableRow) {
      fill(0, layout.TableX);
      fill(tableRight, layout.Width);
    } else {
      fill(0, layout.Width);
    }
  }
}

void BltClipped(const Surface& source, BackBuffer& destination, Rect sourceRect, int x, int y,
                bool transparent) {
  if (source.Empty() || !destination.Valid()) return;
  const DrawOp op{&source, sourceRect, x, y, transparent, destination.ClipRect()};
  if (destination.Recording()) {
    destination.Record(op);
    return;
  }
  DrawOpWithin(op, destination, WholeOutput(destination));
}

namespace {

bool Touch(const PixelRect& a, const PixelRect& b) {
  return a.X <= b.X + b.W && b.X <= a.X + a.W && a.Y <= b.Y + b.H && b.Y <= a.Y + a.H;
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  const int left = std::min(a.X, b.X);
  const int top = std::min(a.Y, b.Y);
  return PixelRect{left, top, std::max(a.X + a.W, b.X + b.W) - left, std::max(a.Y + a.H, b.Y + b.H) - top};
}

std::int64_t Size(const PixelRect& r) { return static_cast<std::int64_t>(r.W) * r.H; }

// Areas that overlap or touch become one when their bounding box is no larger than the two apart (a card
// that moved a little; the letters of a line), so few pixels are composed twice and none needlessly: two
// cards flying apart stay two areas. Past kMostAreas, the pair whose box adds the fewest pixels merges.
std::vector<PixelRect> Merged(std::vector<PixelRect> areas) {
  std::erase_if(areas, [](const PixelRect& r) { return r.W <= 0 || r.H <= 0; });
  constexpr std::size_t kMostAreas = 24;
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < areas.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < areas.size(); ++j) {
        if (Touch(areas[i], areas[j]) && Size(Union(areas[i], areas[j])) <= Size(areas[i]) + Size(areas[j])) {
          areas[i] = Union(areas[i], areas[j]);
          areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
          break;
        }
      }
    }
  }
  while (areas.size() > kMostAreas) {
    std::size_t bestI = 0;
    std::size_t bestJ = 1;
    std::int64_t bestGrowth = INT64_MAX;
    for (std::size_t i = 0; i < areas.size(); ++i) {
      for (std::size_t j = i + 1; j < areas.size(); ++j) {
        const std::int64_t growth = Size(Union(areas[i], areas[j])) - Size(areas[i]) - Size(areas[j]);
        if (growth < bestGrowth) {
          bestGrowth = growth;
          bestI = i;
          bestJ = j;
        }
      }
    }
    areas[bestI] = Union(areas[bestI], areas[bestJ]);
    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bestJ));
  }
  return areas;
}

// Which calls of two frames are the same call at the same place in both orders: a longest common
// subsequence of `before` and `now`. Marks the ones matched; when the lists are too long to match this
// way, nothing is marked.
void MatchCalls(std::span<const DrawOp> before, std::span<const DrawOp> now, std::vector<bool>& beforeMatched,
                std::vector<bool>& nowMatched) {
  const std::size_t n = before.size();
  const std::size_t m = now.size();
  beforeMatched.assign(n, false);
  nowMatched.assign(m, false);
  constexpr std::size_t kMostCells = 1 << 18;
  if ((n + 1) * (m + 1) > kMostCells) return;
  // longest[i][j]: the longest common subsequence of before[i..] and now[j..].
  std::vector<std::uint16_t> longest((n + 1) * (m + 1), 0);
  const auto at = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      longest[at(i, j)] = before[i] == now[j]
                              ? static_cast<std::uint16_t>(longest[at(i + 1, j + 1)] + 1)
                              : std::max(longest[at(i + 1, j)], longest[at(i, j + 1)]);
    }
  }
  for (std::size_t i = 0, j = 0; i < n && j < m;) {
    if (before[i] == now[j]) {
      beforeMatched[i++] = true;
      nowMatched[j++] = true;
    } else if (longest[at(i + 1, j)] >= longest[at(i, j + 1)]) {
      ++i;
    } else {
      ++j;
    }
  }
}

// Columns of one output row that calls higher up have drawn already: sorted, disjoint [first, second).
using Spans = std::vector<std::pair<int, int>>;

// Hands `draw` the parts of [begin, end) that no span covers, left to right, then adds [begin, end) to
// the spans.
template <class Draw>
void DrawUncovered(Spans& covered, int begin, int end, Draw&& draw) {
  // The first span that reaches `begin` or touches it: from there, spans merge with the new one.
  auto first = std::ranges::lower_bound(covered, begin, {}, &std::pair<int, int>::second);
  int at = begin;
  auto last = first;
  for (; last != covered.end() && last->first <= end; ++last) {
    if (last->first > at) draw(at, last->first);
    at = std::max(at, last->second);
  }
  if (at < end) draw(at, end);
  if (first == last) {
    covered.insert(first, {begin, end});
    return;
  }
  first->first = std::min(first->first, begin);
  first->second = std::max((last - 1)->second, end);
  covered.erase(first + 1, last);
}

}  // namespace

void BackBuffer::ComposeArea(const std::vector<PixelRect>& opAreas, const PixelRect& area) {
  // Every call is an opaque copy (a keyed picture's key pixels are not drawn at all), so a pixel shows the
  // last call that draws it. The calls are taken from the last one back, each drawing only the pixels no
  // later call drew: every pixel of the area is written once, however many cards lie on each other.
  if (covered_.size() < static_cast<std::size_t>(area.H)) covered_.resize(static_cast<std::size_t>(area.H));
  for (int r = 0; r < area.H; ++r) covered_[static_cast<std::size_t>(r)].clear();
  const std::pair<int, int> wholeRow{area.X, area.X + area.W};
  int rowsDone = 0;
  for (std::size_t i = ops_.size(); i-- > 0 && rowsDone < area.H;) {
    if (!Touch(opAreas[i], area)) continue;
    const DrawOp& op = ops_[i];
    const std::optional<Placement> whole = PlaceOp(op, *this);
    if (!whole) continue;
    const Placement p = CutTo(*whole, area);
    if (p.Width <= 0 || p.Height <= 0) continue;
    const Surface& shown = op.Source->Shown();
    const bool keyed = op.Transparent && shown.ColorKey().has_value();
    const int shift = p.SourceX - p.X;  // output column x shows source column x + shift
    for (int r = 0; r < p.Height; ++r) {
      const int y = p.Y + r;
      Spans& covered = covered_[static_cast<std::size_t>(y - area.Y)];
      if (covered.size() == 1 && covered.front() == wholeRow) continue;
      const int sourceY = p.SourceY + r;
      const std::uint16_t* from = shown.Row(sourceY);
      const auto draw = [&](int begin, int end) { CopyRowPart(from, begin + shift, end - begin, *this, begin, y); };
      if (!keyed) {
        DrawUncovered(covered, p.X, p.X + p.Width, draw);
      } else {
        ForDrawnRuns(shown, sourceY, p.SourceX, p.SourceX + p.Width,
                     [&](int first, int last) { DrawUncovered(covered, first - shift, last - shift, draw); });
      }
      if (covered.size() == 1 && covered.front() == wholeRow) ++rowsDone;
    }
  }
}

void BackBuffer::BeginFrame() {
  ops_.clear();
  recording_ = true;
}

std::vector<PixelRect> BackBuffer::EndFrame(bool whole) {
  recording_ = false;
  // Where each call of this frame lands, worked out once for the comparison and the drawing.
  std::vector<PixelRect> areas;
  areas.reserve(ops_.size());
  for (const DrawOp& op : ops_) areas.push_back(AreaOf(op, *this));
  std::vector<PixelRect> changed;
  if (whole || !havePrevious_) {
    changed.push_back(PixelRect{layout_.TableX, layout_.TableY, layout_.TableWidth, layout_.TableHeight});
  } else {
    // A pixel's colour is the result of the calls that cover it, in their order. The calls of the two
    // frames are matched in order (the same call at the same place); a pixel that no call left
    // unmatched covers is drawn by the same calls in the same order in both frames and keeps its colour.
    // The calls common to both frames at their start and at their end are matched first.
    const std::size_t before = previous_.size();
    const std::size_t now = ops_.size();
    std::size_t prefix = 0;
    while (prefix < before && prefix < now && previous_[prefix] == ops_[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < before - prefix && suffix < now - prefix &&
           previous_[before - 1 - suffix] == ops_[now - 1 - suffix]) {
      ++suffix;
    }
    const std::span<const DrawOp> wasBetween(previous_.data() + prefix, before - suffix - prefix);
    const std::span<const DrawOp> isBetween(ops_.data() + prefix, now - suffix - prefix);
    std::vector<bool> wasMatched;
    std::vector<bool> isMatched;
    MatchCalls(wasBetween, isBetween, wasMatched, isMatched);
    for (std::size_t i = 0; i < wasBetween.size(); ++i) {
      if (!wasMatched[i]) changed.push_back(AreaOf(wasBetween[i], *this));
    }
    for (std::size_t i = 0; i < isBetween.size(); ++i) {
      if (!isMatched[i]) changed.push_back(areas[prefix + i]);
    }
  }
  changed = Merged(std::move(changed));
  for (const PixelRect& area : changed) ComposeArea(areas, area);
  previous_ = std::move(ops_);
  ops_.clear();
  havePrevious_ = true;
  return changed;
}

}  // namespace quindora::modVBDX
