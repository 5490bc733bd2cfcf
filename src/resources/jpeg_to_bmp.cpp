// The table background's JPEG-to-BMP conversion: libjpeg decodes, the BMP is written into memory.
#include "resources/jpeg_to_bmp.h"

#include <SDL.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <setjmp.h>

#include <cstdio>
#include <memory>
#include <string>

#include "i18n/i18n.h"
#include "platform/file_headers.h"

namespace quindora {
namespace {

struct SurfaceFree {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// libjpeg's error handler: by default it prints and calls exit(). This one keeps the library's
// message and jumps back to DecodeJpeg, which reports it.
struct JpegErrors {
  jpeg_error_mgr library;
  jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JumpBack(j_common_ptr decoder) {
  auto* errors = reinterpret_cast<JpegErrors*>(decoder->err);
  errors->library.format_message(decoder, errors->message);
  longjmp(errors->back, 1);
}

// libjpeg only warns about corrupt or missing data (a file cut short, a damaged scan) and would fill the
// rest of the picture with grey; a table drawn from half a picture is a broken pack, so every warning
// ends the decoding like an error. Trace messages (level 0 and above) stay silent.
void RefuseOnWarning(j_common_ptr decoder, int level) {
  if (level < 0) JumpBack(decoder);
}

// The rows land straight in the surface, one at a time. Kept apart from DecodeJpeg so that no C++
// object with a destructor lives in the frame that longjmp leaves.
bool ReadRows(jpeg_decompress_struct& decoder, SDL_Surface& picture) {
  while (decoder.output_scanline < decoder.output_height) {
    JSAMPROW row = static_cast<JSAMPLE*>(picture.pixels) + static_cast<std::size_t>(decoder.output_scanline) *
                                                               static_cast<std::size_t>(picture.pitch);
    if (jpeg_read_scanlines(&decoder, &row, 1) != 1) return false;
  }
  return true;
}

// Decodes the JPEG to 24-bit RGB (greyscale and YCbCr pictures alike), with libjpeg's default
// settings, as SDL2_image did; null, with the reason in `error`, when it cannot.
SDL_Surface* DecodeJpeg(std::span<const std::uint8_t> jpeg, int maxSide, std::string& error) {
  jpeg_decompress_struct decoder{};
  JpegErrors errors{};
  SDL_Surface* volatile picture = nullptr;
  decoder.err = jpeg_std_error(&errors.library);
  errors.library.error_exit = JumpBack;
  errors.library.emit_message = RefuseOnWarning;
  if (setjmp(errors.back) != 0) {
    jpeg_destroy_decompress(&decoder);
    SDL_FreeSurface(picture);
    error = errors.message;
    return nullptr;
  }
  jpeg_create_decompress(&decoder);
  jpeg_mem_src(&decoder, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&decoder, TRUE);
  if (decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(&decoder);
    error = _("a CMYK picture, where an RGB or greyscale one was expected");
    return nullptr;
  }
  decoder.out_color_space = JCS_RGB;
  decoder.quantize_colors = FALSE;
  jpeg_calc_output_dimensions(&decoder);
  // The frame header was checked before decoding; a decoder that finds another size is not trusted.
  if (decoder.output_width > static_cast<unsigned>(maxSide) ||
      decoder.output_height > static_cast<unsigned>(maxSide)) {
    error = Printf(_("the JPEG decoded to %u x %u pixels, more than its header said"),
                   static_cast<unsigned>(decoder.output_width), static_cast<unsigned>(decoder.output_height));
    jpeg_destroy_decompress(&decoder);
    return nullptr;
  }
  picture =
      SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(decoder.output_width),
                                     static_cast<int>(decoder.output_height), 24, SDL_PIXELFORMAT_RGB24);
  if (picture == nullptr) {
    jpeg_destroy_decompress(&decoder);
    error = SDL_GetError();
    return nullptr;
  }
  jpeg_start_decompress(&decoder);
  if (!ReadRows(decoder, *picture)) {
    jpeg_destroy_decompress(&decoder);
    SDL_FreeSurface(picture);
    error = _("the JPEG ends before its last row");
    return nullptr;
  }
  jpeg_finish_decompress(&decoder);
  jpeg_destroy_decompress(&decoder);
  return picture;
}

}  // namespace

std::optional<std::string> DecodeJpegTo565(std::span<const std::uint8_t> jpeg, int maxSide, int& width,
                                           int& height, std::vector<std::uint16_t>& pixels) {
  std::string error;
  const Surface picture(DecodeJpeg(jpeg, maxSide, error));
  if (!picture) return Printf(_("the JPEG cannot be decoded: %s"), error.c_str());
  width = picture->w;
  height = picture->h;
  pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(picture->pixels) + static_cast<std::size_t>(y) * picture->pitch;
    std::uint16_t* to = pixels.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x, row += 3) {
      // As SDL converts 24-bit colour to RGB565: the low bits are dropped.
      to[x] = static_cast<std::uint16_t>(((row[0] >> 3) << 11) | ((row[1] >> 2) << 5) | (row[2] >> 3));
    }
  }
  return std::nullopt;
}

PictureConversion ConvertJpegToBmp(std::span<const std::uint8_t> jpeg) {
  return ConvertJpegToBmpWithin(jpeg, kMaxPictureSide);
}

PictureConversion ConvertJpegToBmpWithin(std::span<const std::uint8_t> jpeg, int maxSide) {
  std::string error;
  const Surface picture(DecodeJpeg(jpeg, maxSide, error));
  if (!picture) return {{}, Printf(_("the JPEG cannot be decoded: %s"), error.c_str())};
  PictureConversion result;
  result.bmp = Rgb24ToBmp(*picture);
  if (result.bmp.empty()) return {{}, _("the JPEG decoded to an empty picture")};
  return result;
}

std::vector<std::uint8_t> Rgb24ToBmp(const SDL_Surface& picture) {
  if (picture.format->format != SDL_PIXELFORMAT_RGB24 || picture.w <= 0 || picture.h <= 0) return {};
  const std::size_t width = static_cast<std::size_t>(picture.w);
  const std::size_t height = static_cast<std::size_t>(picture.h);
  const std::size_t row = BmpRowBytes(width, 24);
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
