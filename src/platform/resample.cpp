// Resampling of RGB565 pictures through pixman, keyed or opaque.
#include "platform/resample.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "i18n/i18n.h"

namespace quindora::modVBDX {
namespace {

std::uint32_t ArgbOf565(std::uint16_t c) {
  const std::uint32_t r = (c >> 11) & 0x1F;
  const std::uint32_t g = (c >> 5) & 0x3F;
  const std::uint32_t b = c & 0x1F;
  return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// A row of RGB565 widened to opaque ARGB, as ArgbOf565 widens each pixel, in a loop simple enough for the
// compiler to turn into vector instructions: the felt's rows are millions of pixels.
void WidenRow(const std::uint16_t* from, int width, std::uint32_t* to) {
  for (int x = 0; x < width; ++x) {
    const std::uint32_t c = from[x];
    const std::uint32_t r = (c >> 11) & 0x1F;
    const std::uint32_t g = (c >> 5) & 0x3F;
    const std::uint32_t b = c & 0x1F;
    to[x] = 0xFF000000u | ((r << 19 | r << 14) & 0xFF0000u) | ((g << 10 | g << 4) & 0xFF00u) | (b << 3 | b >> 2);
  }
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

// A row of a keyed picture as premultiplied ARGB: the key is nothing, every other pixel opaque.
void WidenKeyedRow(const std::uint16_t* from, int width, std::uint16_t key, std::uint32_t* to) {
  for (int x = 0; x < width; ++x) to[x] = from[x] == key ? 0u : ArgbOf565(from[x]);
}

// A picture in bands of output rows: each band's source rows widened to 32 bits, scaled, and narrowed
// back to RGB565. pixman scales 32-bit pixels bilinearly on its fast path, about ten times faster than
// RGB565 itself (1.7 against 21 ms for the felt at 1920 x 1080), and the bands keep the widened copies
// small, so the peak of memory does not grow with them: a picture of a whole table at 3840 x 2160
// would take 24 MiB widened at once. An opaque picture (the felt) goes on as its edge; a keyed one goes
// through premultiplied ARGB, whose coverage decides the key, with nothing outside it.
std::vector<std::uint16_t> ResampleInBands(const Surface& source, int width, int height,
                                           std::optional<std::uint16_t> key) {
  constexpr int kBandRows = 64;
  const int sw = source.Width();
  const int sh = source.Height();
  const double scaleX = static_cast<double>(sw) / width;  // source pixels per output pixel
  const double scaleY = static_cast<double>(sh) / height;
  std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width) * height);
  std::vector<std::uint32_t> to(static_cast<std::size_t>(width) * kBandRows);
  std::vector<std::uint32_t> from;
  const pixman_format_code_t format = key ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8;
  for (int y0 = 0; y0 < height; y0 += kBandRows) {
    const int rows = std::min(kBandRows, height - y0);
    // The source rows this band's samples reach (output row y samples about (y + 0.5) * scaleY - 0.5),
    // with two rows to spare at each end, so a band's own edge is never what pads a sample.
    const int r0 = std::max(0, static_cast<int>(std::floor((y0 + 0.5) * scaleY - 0.5)) - 2);
    const int r1 = std::min(sh, static_cast<int>(std::ceil((y0 + rows - 0.5) * scaleY - 0.5)) + 3);
    from.resize(static_cast<std::size_t>(sw) * (r1 - r0));
    for (int y = r0; y < r1; ++y) {
      std::uint32_t* row = from.data() + static_cast<std::size_t>(y - r0) * sw;
      if (key) {
        WidenKeyedRow(source.Row(y), sw, *key, row);
      } else {
        WidenRow(source.Row(y), sw, row);
      }
    }
    Image src(pixman_image_create_bits(format, sw, r1 - r0, from.data(), sw * 4));
    Image dst(pixman_image_create_bits(format, width, rows, to.data(), width * 4));
    if (!src || !dst) return {};
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(scaleX), pixman_double_to_fixed(scaleY));
    transform.matrix[1][2] = pixman_double_to_fixed(-static_cast<double>(r0));  // the band's first source row
    pixman_image_set_transform(src.get(), &transform);
    // Bilinear: the pictures come from drawings close to the size they are shown at, where it keeps
    // nearly all the detail (the hand cards at 1920 x 1080 measured 38.5 against Lanczos's 39.4) at a
    // seventh of the time, which a start-up in full screen waits for.
    pixman_image_set_filter(src.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // Past a picture's top and bottom, the rows of the band beyond r0 and r1 are never sampled.
    pixman_image_set_repeat(src.get(), key ? PIXMAN_REPEAT_NONE : PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, src.get(), nullptr, dst.get(), 0, y0, 0, 0, 0, 0, width, rows);
    std::uint16_t* out = pixels.data() + static_cast<std::size_t>(y0) * width;
    const std::size_t count = static_cast<std::size_t>(width) * rows;
    if (!key) {
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t c = to[i];
        out[i] = static_cast<std::uint16_t>((c >> 8 & 0xF800) | (c >> 5 & 0x07E0) | (c >> 3 & 0x001F));
      }
      continue;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t alpha = to[i] >> 24;
      if (alpha < 128) {
        out[i] = *key;
        continue;
      }
      std::uint16_t c = Rgb565OfPremultiplied(to[i], alpha);
      // Art never turns into the key: it takes the nearest colour, the key with its lowest bit of blue
      // flipped (one step down from magenta; one step up from black, where a step down would be white).
      if (c == *key) c = static_cast<std::uint16_t>(*key ^ 1);
      out[i] = c;
    }
  }
  return pixels;
}

}  // namespace

std::optional<Fault> ResamplePicture(const Surface& source, int width, int height, Surface& out) {
  constexpr std::string_view kRoutine = "ResamplePicture";
  if (source.Empty() || width <= 0 || height <= 0 || width > 4 * kMaxPictureSide ||
      height > 4 * kMaxPictureSide) {
    return Fault{ErrorMessage(kRoutine, -1, _("no picture to resample, or a size out of range"))};
  }
  const std::optional<std::uint16_t> key = source.ColorKey();
  std::vector<std::uint16_t> pixels = ResampleInBands(source, width, height, key);
  if (pixels.empty()) return Fault{ErrorMessage(kRoutine, -1, _("out of memory"))};
  Surface made;
  if (auto fault = CreateSurfaceTakingPixels(made, width, height, std::move(pixels))) return fault;
  if (key) SetSurfaceColorKey(made, *key == kMagenta565 ? 2 : 1);
  out = std::move(made);
  return std::nullopt;
}

}  // namespace quindora::modVBDX
