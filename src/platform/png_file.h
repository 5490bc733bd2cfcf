// Writes a 24-bit RGB picture as a PNG file with zlib alone: the screenshots need nothing more.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quindora::modVBDX {

// Writes `height` rows of `width` RGB pixels (3 bytes each, rows `pitch` bytes apart) to `fileName`
// as an 8-bit RGB PNG. Nothing on success; otherwise why the file could not be written.
std::optional<std::string> WritePng(const std::filesystem::path& fileName, const std::uint8_t* pixels,
                                    int width, int height, int pitch);

}  // namespace quindora::modVBDX
