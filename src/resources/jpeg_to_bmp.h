// Turns the table background's JPEG into a Windows BMP with SDL2_image, for the unpacker.
#pragma once

#include <cstdint>
#include <span>

#include "resources/unpack.h"

namespace quindora {

// Decodes the JPEG bytes and writes the picture as the bytes of a BMP file (24-bit, as SDL writes it).
// Needs no SDL_Init: SDL's surface functions work without a display.
PictureConversion ConvertJpegToBmp(std::span<const std::uint8_t> jpeg);

}  // namespace quindora
