// The back buffer every frame is composed on, its clip area, and the one picture-drawing primitive.
// Drawing is in table units (800 x 600); the buffer may hold the table at another scale, in the middle
// of a larger output, and then compose only what changed from one frame to the next.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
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

// Where the table lies on an output (a window or a screen) of a given size, and at what scale:
// letterboxed and centred, filling the output along the side that limits it.
struct OutputLayout {
  int Width = 800;  // the whole output, in pixels
  int Height = 600;
  int TableX = 0;  // the table's top left corner in the output, and its size there
  int TableY = 0;
  int TableWidth = 800;
  int TableHeight = 600;
  double Scale = 1.0;  // output pixels per table unit
  bool operator==(const OutputLayout&) const = default;
};
OutputLayout LayoutForOutput(int outputWidth, int outputHeight, int tableWidth = 800, int tableHeight = 600);

// A rectangle of output pixels.
struct PixelRect {
  int X = 0;
  int Y = 0;
  int W = 0;
  int H = 0;
  bool operator==(const PixelRect&) const = default;
};

// One drawing call of a frame, as recorded to compose what changed.
struct DrawOp {
  const Surface* Source = nullptr;
  Rect SourceRect;
  int X = 0;
  int Y = 0;
  bool Transparent = false;
  ClipArea Clip;
  bool operator==(const DrawOp&) const = default;
};

// The 32-bit colour a window shows for each RGB565 colour, as SDL converts it, and back. Made for one
// 32-bit pixel format by SDL itself; none when SDL's conversion to that format could not be undone.
class WideColours {
 public:
  static std::shared_ptr<const WideColours> For(std::uint32_t sdlPixelFormat);
  std::uint32_t Wide(std::uint16_t colour) const { return wide_[colour]; }
  // `count` colours widened into `to`.
  void Widen(const std::uint16_t* from, int count, std::uint32_t* to) const;
  std::uint16_t Narrow(std::uint32_t pixel) const;
  // Tests and benchmarks: whether colours are worked out eight at a time rather than looked up.
  bool Arithmetic() const { return arithmetic_; }

 private:
  void CheckArithmetic(std::uint32_t rmask, std::uint32_t gmask, std::uint32_t bmask);
  std::vector<std::uint32_t> wide_;  // by RGB565 colour
  // In the window formats with red, green and blue in the low three bytes, SDL's colours are worked
  // out eight at a time (vector arithmetic checked against every colour of the table when it is made):
  // the frame is written much faster than colour by colour through the table.
  bool arithmetic_ = false;
  std::uint16_t top_byte_ = 0;  // the fourth byte SDL writes, shifted into place
  // Per channel: where it sits in a wide pixel, and the RGB565 bits each of its 256 values came from.
  struct Channel {
    std::uint32_t Mask = 0;
    int Shift = 0;
    std::array<std::uint16_t, 256> Narrow{};
  };
  std::array<Channel, 3> channels_;
};

// An RGB565 picture that the game draws into and the display shows: the table's 800 x 600 units, held
// at the output's own size. Its pixels are its own, or else lent: a 32-bit picture of the output's size
// (the window's own pixels) that every colour is written into already widened, so a large output needs
// no second copy of its frame and no conversion when it is shown.
class BackBuffer {
 public:
  explicit BackBuffer(int width = 800, int height = 600);
  BackBuffer(const BackBuffer&) = delete;
  BackBuffer& operator=(const BackBuffer&) = delete;
  ~BackBuffer();

  bool Valid() const { return surface_ != nullptr; }
  // The table's size in its own units, in which everything is drawn.
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The output the buffer holds: pixels, scale and the table's place in them.
  const OutputLayout& Layout() const { return layout_; }
  int PixelWidth() const { return layout_.Width; }
  int PixelHeight() const { return layout_.Height; }
  // A pixel of the output, in RGB565.
  std::uint16_t Pixel(int x, int y) const {
    if (lent_ != nullptr) return colours_->Narrow(WideRow(y)[x]);
    return pixels_[static_cast<std::size_t>(y) * layout_.Width + x];
  }
  // The buffer's own pixels (none while it draws into lent ones).
  const std::vector<std::uint16_t>& Pixels() const { return pixels_; }
  // The output changed size: the buffer holds it at the new layout in its own pixels, cleared (the
  // caller composes afresh). False when the layout cannot be held.
  bool SetOutput(const OutputLayout& layout);
  // The display: draw from now on into `target`, a 32-bit picture of the layout's size whose pixels
  // stay put until TakeBackPixels or SetOutput (what it holds is the caller's; the buffer forgets its
  // frame). The buffer's own pixels are freed. False, and nothing changes, when the picture does not fit
  // the layout or its format has no WideColours.
  bool LendPixels(SDL_Surface* target, const OutputLayout& layout);
  // Back to the buffer's own pixels at the table's own size, before the lent picture goes away.
  void TakeBackPixels();
  bool Lent() const { return lent_ != nullptr; }
  // Whether `target` still holds the pixels lent: the same pixels, size and pitch. SDL may make a
  // window's picture afresh at the very address of the one it freed, so the surface's address alone
  // proves nothing; and the lent surface itself is never read, as it may be gone.
  bool LentFrom(const SDL_Surface* target) const;
  // Row y of the output in RGB565, into `to` (PixelWidth() values).
  void NarrowRow(int y, std::uint16_t* to) const;

  // Display set-up: fills the whole buffer with colour 0.
  void ClearBackBuffer();
  // Game initialisation, after loading: the clip area becomes the whole buffer.
  void ResetClipRect();
  // Clips to a smaller area, kept inside the buffer.
  void SetClipRect(std::int32_t minX, std::int32_t minY, std::int32_t maxX, std::int32_t maxY);
  const ClipArea& ClipRect() const { return clip_; }

  // A frame composed by changes: from BeginFrame on, drawing calls are recorded instead of drawn;
  // EndFrame then draws what differs from the frame before (all of it when `whole`, or the first
  // time) and returns the output's areas that changed. The buffer then holds the whole frame.
  void BeginFrame();
  std::vector<PixelRect> EndFrame(bool whole);
  bool Recording() const { return recording_; }
  void Record(const DrawOp& op) { ops_.push_back(op); }
  // Forget the frame before: the next EndFrame draws everything.
  void ForgetFrame() { previous_.clear(); havePrevious_ = false; }

  // Platform internals: the SDL surface over the pixels (the lent picture while lent), row y of the
  // buffer's own pixels, or of the lent ones and the colours they are written in.
  SDL_Surface* Native() const { return surface_; }
  std::uint16_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * layout_.Width; }
  std::uint32_t* WideRow(int y) const { return lent_ + static_cast<std::size_t>(y) * lent_pitch_; }
  const WideColours& Colours() const { return *colours_; }

 private:
  int width_;
  int height_;
  OutputLayout layout_;
  std::vector<std::uint16_t> pixels_;
  SDL_Surface* surface_ = nullptr;  // over pixels_, owned; or the lent picture
  std::uint32_t* lent_ = nullptr;
  std::size_t lent_pitch_ = 0;  // in pixels
  std::shared_ptr<const WideColours> colours_;
  ClipArea clip_;
  bool recording_ = false;
  bool havePrevious_ = false;
  std::vector<DrawOp> ops_;
  std::vector<DrawOp> previous_;
  // Composing one changed area of a frame from its calls (`opAreas`: where each lands).
  void ComposeArea(const std::vector<PixelRect>& opAreas, const PixelRect& area);
  std::vector<std::vector<std::pair<int, int>>> covered_;  // per row of the area, reused frame to frame
};

// On an output wider or taller than the table: the bars beside it show the felt, the background as
// shown mirrored at the table's edges, so the cloth goes on to the screen's edge. Drawn once per layout.
void DrawSideBars(BackBuffer& destination, const Surface& background);

// Draws one recorded call, only inside `within` (output pixels).
void DrawOpWithin(const DrawOp& op, BackBuffer& destination, const PixelRect& within);
// The output pixels one call covers (empty when it draws nothing).
PixelRect AreaOf(const DrawOp& op, const BackBuffer& destination);

// Every picture the game draws: copies `sourceRect` of `source` (WholeSurface: all of it) to (x, y) of
// the back buffer, clipped to its ClipRect; `transparent` skips the picture's key colour. A copy that
// is clipped away entirely, or an empty picture, draws nothing.
void BltClipped(const Surface& source, BackBuffer& destination, Rect sourceRect, int x, int y,
                bool transparent);

}  // namespace quindora::modVBDX
