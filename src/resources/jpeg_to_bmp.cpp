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

  PictureConversion result;
  result.bmp.resize(LargestBmpSize(*picture));
  SDL_RWops* target = SDL_RWFromMem(result.bmp.data(), static_cast<int>(result.bmp.size()));
  if (target == nullptr) return {{}, SDL_GetError()};
  const bool saved = SDL_SaveBMP_RW(picture.get(), target, 0) == 0;
  const Sint64 written = SDL_RWtell(target);
  SDL_RWclose(target);
  if (!saved || written <= 0) return {{}, std::string("the BMP cannot be written: ") + SDL_GetError()};
  result.bmp.resize(static_cast<std::size_t>(written));
  return result;
}

}  // namespace quindora
