// Resampling of RGB565 pictures through pixman, keyed or opaque.
#include "platform/resample.h"

#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace quindora::modVBDX {
namespace {

std::uint32_t ArgbOf565(std::uint16_t c) {
  const std::uint32_t r = (c >> 11) & 0x1F;
  const std::uint32_t g = (c >> 5) & 0x3F;
  const std::uint32_t b = c & 0x1F;
  return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// Premultiplied ARGB back to RGB565, from colour that covers `alpha` of the pixel.
std::uint16_t Rgb565OfPremultiplied(std::uint32_t argb, std::uint32_t alpha) {
  const auto channel = [&](int shift) {
    // The filter's lobes can push a colour past its coverage at an edge; no more colour than coverage.
    const std::uint32_t v = std::min<std::uint32_t>((argb >> shift) & 0xFF, alpha);
    return alpha >= 255 ? v : std::min<std::uint32_t>(255, (v * 255 + alpha / 2) / alpha);
  };
  return static_cast<std::uint16_t>(((channel(16) >> 3) << 11) | ((channel(8) >> 2) << 5) | (channel(0) >> 3));
}

struct ImageFree {
  void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using Image = std::unique_ptr<pixman_image_t, ImageFree>;

}  // namespace

std::optional<Fault> ResamplePicture(const Surface& source, int width, int height, Surface& out) {
  constexpr std::string_view kRoutine = "ResamplePicture";
  if (source.Empty() || width <= 0 || height <= 0 || width > 4 * kMaxPictureSide ||
      height > 4 * kMaxPictureSide) {
    return Fault{ErrorMessage(kRoutine, -1, "no picture to resample, or a size out of range")};
  }
  const std::optional<std::uint16_t> key = source.ColorKey();
  const int sw = source.Width();
  const int sh = source.Height();
  // An opaque picture (the felt) is resampled in RGB565 itself, straight into the new picture's rows;
  // a keyed one through premultiplied ARGB, whose coverage decides the key.
  std::vector<std::uint32_t> from;
  std::vector<std::uint32_t> to;
  std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width) * height);
  Image src;
  Image dst;
  // pixman takes rows of whole 32-bit words: an odd width of 16-bit pixels goes the ARGB way too.
  const bool argb = key.has_value() || sw % 2 != 0 || width % 2 != 0;
  if (argb) {
    from.resize(static_cast<std::size_t>(sw) * sh);
    for (int y = 0; y < sh; ++y) {
      const std::uint16_t* row = source.Row(y);
      for (int x = 0; x < sw; ++x) {
        from[static_cast<std::size_t>(y) * sw + x] = key && row[x] == *key ? 0u : ArgbOf565(row[x]);
      }
    }
    to.resize(pixels.size());
    src.reset(pixman_image_create_bits(PIXMAN_a8r8g8b8, sw, sh, from.data(), sw * 4));
    dst.reset(pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, to.data(), width * 4));
  } else {
    // pixman reads the rows only; it takes them as writable memory all the same.
    src.reset(pixman_image_create_bits(PIXMAN_r5g6b5, sw, sh,
                                       reinterpret_cast<std::uint32_t*>(const_cast<std::uint16_t*>(source.Row(0))), sw * 2));
    dst.reset(pixman_image_create_bits(PIXMAN_r5g6b5, width, height, reinterpret_cast<std::uint32_t*>(pixels.data()),
                                       width * 2));
  }
  if (!src || !dst) return Fault{ErrorMessage(kRoutine, -1, "out of memory")};

  const double scaleX = static_cast<double>(sw) / width;  // source pixels per output pixel
  const double scaleY = static_cast<double>(sh) / height;
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(scaleX), pixman_double_to_fixed(scaleY));
  pixman_image_set_transform(src.get(), &transform);
  // Bilinear: the pictures come from drawings close to the size they are shown at, where it keeps nearly
  // all the detail (the hand cards at 1920 x 1080 measured 38.5 against Lanczos's 39.4) at a seventh of
  // the time, which a start-up in full screen waits for.
  pixman_image_set_filter(src.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
  // Outside a keyed picture is nothing; an opaque one (the felt) goes on as its edge.
  pixman_image_set_repeat(src.get(), key ? PIXMAN_REPEAT_NONE : PIXMAN_REPEAT_PAD);
  pixman_image_composite32(PIXMAN_OP_SRC, src.get(), nullptr, dst.get(), 0, 0, 0, 0, 0, 0, width, height);

  from = {};  // not needed any more: the peak of memory stays lower
  for (std::size_t i = 0; i < to.size(); ++i) {
    const std::uint32_t alpha = to[i] >> 24;
    if (key && alpha < 128) {
      pixels[i] = *key;
      continue;
    }
    std::uint16_t c = Rgb565OfPremultiplied(to[i], key ? alpha : 255);
    if (key && c == *key) c = static_cast<std::uint16_t>(*key - 1);  // art never turns into the key
    pixels[i] = c;
  }
  Surface made;
  if (auto fault = CreateSurfaceFromPixels(made, width, height, pixels)) return fault;
  if (key) SetSurfaceColorKey(made, *key == kMagenta565 ? 2 : 1);
  out = std::move(made);
  return std::nullopt;
}

}  // namespace quindora::modVBDX
