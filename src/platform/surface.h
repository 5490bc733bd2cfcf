// Pictures: 16-bit RGB565 surfaces made from BMP files or pixel data, with an optional colour key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/file_headers.h"

namespace quindora::modVBDX {

// A rectangle of a picture: Left and Top inside, Right and Bottom one past the last column and row.
struct Rect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  bool operator==(const Rect&) const = default;
};

// As a source rectangle: the whole picture (the background is drawn this way).
inline constexpr Rect WholeSurface{0, 0, 0, 0};

// Magenta, the transparent colour of every picture and font sheet, in RGB565 (red mask + blue mask).
inline constexpr std::uint16_t kMagenta565 = 0xF81F;  // 63519
// Black, the transparent colour of key mode 1.
inline constexpr std::uint16_t kBlack565 = 0;

// RGB565 from 8-bit channels, as SDL converts a 24-bit picture (the low bits are dropped).
constexpr std::uint16_t Rgb565(int r, int g, int b) {
  return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

class Surface;

// Asset loading, once per picture: loads a BMP file into `surface`, converted to RGB565. A picture
// whose header claims a side over kMaxPictureSide is refused before its pixels are read.
// On failure `surface` is left as it was and the Fault names `routine` (the font loader passes its own).
[[nodiscard]] std::optional<Fault> CreateSurfaceFromFile(Surface& surface,
                                                         const std::filesystem::path& fileName,
                                                         std::string_view routine = "CreateSurfaceFromFile");

// The same from the bytes of a BMP file already in memory; `fileName` names it in messages. The larger
// pack's pictures may reach `maxSide` (kMaxLargerPictureSide).
[[nodiscard]] std::optional<Fault> CreateSurfaceFromBmp(Surface& surface, std::span<const std::uint8_t> bmp,
                                                        const std::filesystem::path& fileName,
                                                        std::string_view routine = "CreateSurfaceFromFile",
                                                        int maxSide = kMaxPictureSide);
// The largest side of a picture of the larger pack: the described limit, drawn at twice the size.
inline constexpr int kMaxLargerPictureSide = 2 * kMaxPictureSide;

// The largest side of a picture the game makes itself (a picture resampled for a large screen); files
// stay within kMaxPictureSide.
inline constexpr int kMaxMadePictureSide = 4 * kMaxPictureSide;

// Tests, tools and in-memory pictures: a width x height picture from packed RGB565 rows.
[[nodiscard]] std::optional<Fault> CreateSurfaceFromPixels(Surface& surface, int width, int height,
                                                           std::span<const std::uint16_t> pixels);
// The same, taking the rows over instead of copying them (a large picture made in memory).
[[nodiscard]] std::optional<Fault> CreateSurfaceTakingPixels(Surface& surface, int width, int height,
                                                             std::vector<std::uint16_t>&& pixels);

// Asset loading, right after each picture: mode 1 makes black transparent, mode 2 magenta; any other
// mode changes nothing. The picture then also keeps, row by row, the runs of pixels that are not
// the key, so a transparent copy is a few plain row copies (a card face: one per row).
void SetSurfaceColorKey(Surface& surface, int mode);

// Columns [Begin, End) of one row of a keyed picture, none of them the key colour, with the key
// colour (or the picture's edge) on both sides.
struct DrawnRun {
  std::uint16_t Begin = 0;  // pictures are at most kMaxPictureSide wide
  std::uint16_t End = 0;
};

// Rows [Top, Bottom) of a keyed picture that either all hold no key pixel (Clean: drawn as they
// stand) or all hold some. A card face is three bands: rounded corners, clean middle, corners.
struct RowBand {
  int Top = 0;
  int Bottom = 0;
  bool Clean = false;
};

// One picture. The decoded pixels are kept for the whole run, so a lost display can be rebuilt
// without the asset files (they are deleted right after loading). Move-only; empty by default,
// and drawing an empty picture draws nothing.
class Surface {
 public:
  Surface() = default;
  Surface(Surface&& other) noexcept;
  Surface& operator=(Surface&& other) noexcept;
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  ~Surface() = default;

  bool Empty() const { return pixels_.empty(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // A pixel of the decoded picture (tests and tools); (x, y) must lie inside.
  std::uint16_t Pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  // The transparent colour set by SetSurfaceColorKey, if any.
  std::optional<std::uint16_t> ColorKey() const { return key_; }

  // The picture as the table shows it at its scale: a copy resampled for the output's size when it is
  // first drawn (from the larger drawing when it has one and the copy is larger than the picture), or
  // the picture itself at the described size. BltClipped draws this one.
  const Surface& Shown() const;
  // The output's scale changed: the copy will be `width` x `height` (0 x 0: the picture as it is).
  void SetShownSize(int width, int height);
  // Tests: a ready copy.
  void SetShown(Surface scaled);
  void ClearShown() { SetShownSize(0, 0); }
  // The same picture drawn at twice the size, when the larger pack gave it: read when the copy is first
  // made from it, by `read` (which gives nothing when it cannot: the picture is stretched instead).
  void SetLargerSource(std::function<std::optional<Surface>()> read) { larger_source_ = std::move(read); }

  // The asset loader's reload after a lost display: finds the drawn runs afresh from the decoded
  // pixels, with the same colour key.
  [[nodiscard]] std::optional<Fault> Rebuild();

  // Platform internals for BltClipped: row y of the decoded picture; while a colour key is set, its
  // row bands from top to bottom, and row y's drawn runs from left to right.
  const std::uint16_t* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  std::span<const RowBand> RowBands() const { return bands_; }
  std::span<const DrawnRun> DrawnRuns(int y) const {
    return std::span(runs_).subspan(row_starts_[y], row_starts_[y + 1] - row_starts_[y]);
  }

 private:
  friend std::optional<Fault> CreateSurfaceFromPixels(Surface&, int, int, std::span<const std::uint16_t>);
  friend std::optional<Fault> CreateSurfaceTakingPixels(Surface&, int, int, std::vector<std::uint16_t>&&);
  friend std::optional<Fault> CreateSurfaceFromBmp(Surface&, std::span<const std::uint8_t>,
                                                   const std::filesystem::path&, std::string_view, int);
  friend void SetSurfaceColorKey(Surface&, int);
  void FindDrawnRuns(std::uint16_t key);  // and makes `key` the colour key

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint16_t> pixels_;  // the decoded picture, rows packed
  std::optional<std::uint16_t> key_;
  // With a key: every row's drawn runs, row after row (row y's from row_starts_[y] to
  // row_starts_[y + 1]), and every row in bands.
  std::vector<DrawnRun> runs_;
  std::vector<std::uint32_t> row_starts_;
  std::vector<RowBand> bands_;
  int shown_width_ = 0;  // 0: shown as it is
  int shown_height_ = 0;
  mutable std::shared_ptr<const Surface> shown_;  // made on first use
  mutable std::function<std::optional<Surface>()> larger_source_;
};

}  // namespace quindora::modVBDX
