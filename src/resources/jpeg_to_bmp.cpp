// The table background's JPEG-to-BMP conversion: SDL2_image decodes, SDL writes the BMP into memory.
#include "resources/jpeg_to_bmp.h"

#include <SDL.h>
#include <SDL_image.h>

#include <memory>
#include <string>

#include "platform/file_headers.h"

namespace quindora {
namespace {

struct SurfaceFree {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// SDL writes at most 4 bytes a pixel, rows padded to 4 bytes, behind a header of at most
// 14 + 124 bytes and a palette of at most 256 colours.
std::size_t LargestBmpSize(const SDL_Surface& picture) {
  const std::size_t row = (static_cast<std::size_t>(picture.w) * 4 + 3) & ~std::size_t{3};
  return 14 + 124 + 256 * 4 + row * static_cast<std::size_t>(picture.h);
}

// Writes the picture as a BMP into a buffer of `capacity` bytes; true when the whole file fit in it with
// room to spare (a file that fills the buffer may have been cut short).
bool SaveBmp(SDL_Surface& picture, std::size_t capacity, PictureConversion& result) {
  result.bmp.resize(capacity);
  SDL_RWops* target = SDL_RWFromMem(result.bmp.data(), static_cast<int>(result.bmp.size()));
  if (target == nullptr) return false;
  const bool saved = SDL_SaveBMP_RW(&picture, target, 0) == 0;
  const Sint64 written = SDL_RWtell(target);
  SDL_RWclose(target);
  if (!saved || written <= 0 || static_cast<std::size_t>(written) >= capacity) return false;
  result.bmp.resize(static_cast<std::size_t>(written));
  return true;
}

}  // namespace

PictureConversion ConvertJpegToBmp(std::span<const std::uint8_t> jpeg) {
  SDL_RWops* source = SDL_RWFromConstMem(jpeg.data(), static_cast<int>(jpeg.size()));
  if (source == nullptr) return {{}, SDL_GetError()};
  const Surface picture(IMG_LoadTyped_RW(source, 1, "JPG"));
  if (!picture) return {{}, std::string("the JPEG cannot be decoded: ") + IMG_GetError()};
  // The frame header was checked before decoding; a decoder that found another size is not trusted.
  if (picture->w > kMaxPictureSide || picture->h > kMaxPictureSide) {
    return {{},
            "the JPEG decoded to " + std::to_string(picture->w) + " x " + std::to_string(picture->h) +
                " pixels, more than its header said"};
  }
  // The usual picture (RGB24) is written here in one pass; SDL's writer would first copy it whole into
  // its own pixel order. Any other picture goes to SDL's writer.
  PictureConversion result;
  result.bmp = Rgb24ToBmp(*picture);
  if (!result.bmp.empty()) return result;
  if (SaveBmp(*picture, LargestBmpSize(*picture), result)) return result;
  return {{}, std::string("the BMP cannot be written: ") + SDL_GetError()};
}

std::vector<std::uint8_t> Rgb24ToBmp(const SDL_Surface& picture) {
  if (picture.format->format != SDL_PIXELFORMAT_RGB24 || picture.w <= 0 || picture.h <= 0) return {};
  const std::size_t width = static_cast<std::size_t>(picture.w);
  const std::size_t height = static_cast<std::size_t>(picture.h);
  const std::size_t row = (width * 3 + 3) & ~std::size_t{3};
  constexpr std::size_t kHeaders = 14 + 40;
  std::vector<std::uint8_t> bmp(kHeaders + row * height);
  std::size_t at = 0;
  const auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp[at++] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  // File header: "BM", file size, two reserved words, where the pixels start.
  put('B', 1);
  put('M', 1);
  put(static_cast<std::uint32_t>(bmp.size()), 4);
  put(0, 4);
  put(kHeaders, 4);
  // Info header: its size, width, height (positive: rows stored bottom-up), one plane, 24 bits, no
  // compression, the pixel bytes, no resolution, no palette.
  put(40, 4);
  put(static_cast<std::uint32_t>(width), 4);
  put(static_cast<std::uint32_t>(height), 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(static_cast<std::uint32_t>(row * height), 4);
  put(0, 4);
  put(0, 4);
  put(0, 4);
  put(0, 4);
  for (std::size_t y = 0; y < height; ++y) {
    const auto* source = static_cast<const std::uint8_t*>(picture.pixels) + (height - 1 - y) * picture.pitch;
    std::uint8_t* target = bmp.data() + kHeaders + y * row;
    for (std::size_t x = 0; x < width; ++x, source += 3, target += 3) {
      target[0] = source[2];
      target[1] = source[1];
      target[2] = source[0];
    }
  }
  return bmp;
}

}  // namespace quindora
