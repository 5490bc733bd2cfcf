// Writes a 24-bit RGB picture as a PNG file with zlib alone (the screenshots need nothing more), and
// puts a finished file in place whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace quindora::modVBDX {

// Writes `bytes` to a new file beside `fileName` and renames it to `fileName` once every byte is written,
// so that a failure (a full disk, a file size limit) leaves the file that was there before, or none,
// and never a part of one. Nothing on success; otherwise why it could not be written.
std::optional<std::string> ReplaceFileWith(const std::filesystem::path& fileName,
                                           std::span<const std::uint8_t> bytes);

// Writes `height` rows of `width` RGB pixels (3 bytes each, rows `pitch` bytes apart) to `fileName`
// as an 8-bit RGB PNG, through ReplaceFileWith. Nothing on success; otherwise why the file could not be written.
std::optional<std::string> WritePng(const std::filesystem::path& fileName, const std::uint8_t* pixels,
                                    int width, int height, int pitch);

}  // namespace quindora::modVBDX
