// Pictures: 16-bit RGB565 surfaces made from BMP files or pixel data, with an optional colour key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/errors.h"

struct SDL_Surface;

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

// The largest picture side accepted from a file; anything larger is a broken or hostile file.
inline constexpr int kMaxPictureSide = 4096;

// Asset loading, once per picture: loads a BMP file into `surface`, converted to RGB565.
// On failure `surface` is left as it was and the Fault names `routine` (the font loader passes its own).
[[nodiscard]] std::optional<Fault> CreateSurfaceFromFile(Surface& surface,
                                                         const std::filesystem::path& fileName,
                                                         std::string_view routine = "CreateSurfaceFromFile");

// Tests, tools and in-memory pictures: a width x height picture from packed RGB565 rows.
[[nodiscard]] std::optional<Fault> CreateSurfaceFromPixels(Surface& surface, int width, int height,
                                                           std::span<const std::uint16_t> pixels);

// Asset loading, right after each picture: mode 1 makes black transparent, mode 2 magenta; any other
// mode changes nothing. The keyed copy is run-length encoded (about twice as fast to draw) and is
// never locked or written afterwards.
void SetSurfaceColorKey(Surface& surface, int mode);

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
  ~Surface();

  bool Empty() const { return opaque_ == nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // A pixel of the decoded picture (tests and tools); (x, y) must lie inside.
  std::uint16_t Pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  // The transparent colour set by SetSurfaceColorKey, if any.
  std::optional<std::uint16_t> ColorKey() const { return key_; }

  // The asset loader's reload after a lost display: makes the keyed copy afresh from the decoded
  // pixels, with the same colour key.
  [[nodiscard]] std::optional<Fault> Rebuild();

  // Platform internals: the SDL surface a blit copies from (keyed copy when transparent and keyed).
  SDL_Surface* BlitSource(bool transparent) const;

 private:
  friend std::optional<Fault> CreateSurfaceFromPixels(Surface&, int, int, std::span<const std::uint16_t>);
  friend void SetSurfaceColorKey(Surface&, int);
  void Release();

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint16_t> pixels_;  // the decoded picture, rows packed
  SDL_Surface* opaque_ = nullptr;      // wraps pixels_: never keyed, never run-length encoded
  SDL_Surface* keyed_ = nullptr;       // own copy with the colour key, run-length encoded
  std::optional<std::uint16_t> key_;
};

}  // namespace quindora::modVBDX
