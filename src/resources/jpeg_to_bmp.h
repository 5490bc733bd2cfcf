// Turns the table background's JPEG into a Windows BMP with libjpeg, for the unpacker.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "resources/unpack.h"

struct SDL_Surface;

namespace quindora {

// Decodes the JPEG bytes and writes the picture as the bytes of a BMP file (24-bit, as SDL writes it).
// Needs no SDL_Init: SDL's surface functions work without a display.
PictureConversion ConvertJpegToBmp(std::span<const std::uint8_t> jpeg);
// The same for a picture whose sides may reach `maxSide`.
PictureConversion ConvertJpegToBmpWithin(std::span<const std::uint8_t> jpeg, int maxSide);
// A picture of the larger pack decoded straight to RGB565 rows (no BMP between): the reason when it
// cannot be.
std::optional<std::string> DecodeJpegTo565(std::span<const std::uint8_t> jpeg, int maxSide, int& width,
                                           int& height, std::vector<std::uint16_t>& pixels);

// The bytes SDL_SaveBMP_RW writes for a picture in SDL_PIXELFORMAT_RGB24 (what the JPEG decoder gives),
// made in one pass: headers, then the rows bottom-up as blue, green, red, each padded to 4 bytes.
// Empty for a picture in any other format.
std::vector<std::uint8_t> Rgb24ToBmp(const SDL_Surface& picture);

}  // namespace quindora
