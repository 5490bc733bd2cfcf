// Turns the table background's JPEG into a Windows BMP with libjpeg, for the unpacker.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "resources/unpack.h"

struct SDL_Surface;

namespace quindora {

// Decodes the JPEG bytes and writes the picture as the bytes of a BMP file (24-bit, as SDL writes it).
// Needs no SDL_Init: SDL's surface functions work without a display.
PictureConversion ConvertJpegToBmp(std::span<const std::uint8_t> jpeg);
// The same for a picture of the larger pack, whose sides may reach `maxSide`.
PictureConversion ConvertJpegToBmp(std::span<const std::uint8_t> jpeg, int maxSide);

// The bytes SDL_SaveBMP_RW writes for a picture in SDL_PIXELFORMAT_RGB24 (what the JPEG decoder gives),
// made in one pass: headers, then the rows bottom-up as blue, green, red, each padded to 4 bytes.
// Empty for a picture in any other format.
std::vector<std::uint8_t> Rgb24ToBmp(const SDL_Surface& picture);

}  // namespace quindora
