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

// The size of the file SDL writes for a 24-bit picture: 14 + 40 bytes of headers, rows padded to 4 bytes.
std::size_t Bmp24Size(const SDL_Surface& picture) {
  const std::size_t row = (static_cast<std::size_t>(picture.w) * 3 + 3) & ~std::size_t{3};
  return 14 + 40 + row * static_cast<std::size_t>(picture.h);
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
  // First into a buffer of the size SDL's writer gives the 24-bit picture a JPEG decodes to, one byte
  // over so that a longer file shows; only if it does not fit, into one big enough for any picture.
  PictureConversion result;
  if (SaveBmp(*picture, Bmp24Size(*picture) + 1, result)) return result;
  if (SaveBmp(*picture, LargestBmpSize(*picture), result)) return result;
  return {{}, std::string("the BMP cannot be written: ") + SDL_GetError()};
}

}  // namespace quindora
