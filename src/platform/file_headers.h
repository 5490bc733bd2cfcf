// What the headers of picture and sound files claim, read before anything is decoded, so that a file's
// header alone never decides how much memory the game spends (plain C++, no SDL).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quindora {

// The largest picture side, in pixels, the game accepts from any file (BMP or JPEG). Its largest picture
// is the 800 x 600 table background; a file claiming more is broken or hostile and is refused from its
// header, before any memory is spent on its pixels.
inline constexpr int kMaxPictureSide = 1024;

// The most bytes a sound may take, as a file and once converted for the mixer (at 48000 Hz, 16-bit
// stereo: over a minute; the game's longest effect lasts about three seconds).
inline constexpr std::int64_t kMaxSoundBytes = 16 * 1024 * 1024;

// The unsigned little-endian number of `size` bytes (1 to 4) at `at`; the caller has checked that they lie
// within `bytes`. Every binary format the game reads (BMP, WAV, the resource pack) stores its numbers so.
std::uint32_t ReadLittleEndian(std::span<const std::uint8_t> bytes, std::size_t at, int size);

// Width and height as a picture file's header gives them.
struct PictureSize {
  int width = 0;
  int height = 0;
};

// From a JPEG's frame header, if the bytes look like a JPEG and carry one before the image data.
std::optional<PictureSize> JpegFrameSize(std::span<const std::uint8_t> jpeg);

// The fields of a Windows BMP's file and info headers that say how big it is and where its pixels lie.
struct BmpHeader {
  std::int64_t width = 0;
  std::int64_t height = 0;  // rows, whichever way they are stored
  bool topDown = false;     // a negative height in the file: the first stored row is the top one
  int bitsPerPixel = 0;
  std::uint32_t compression = 0;  // 0: plain rows
  std::uint32_t pixelOffset = 0;  // where the pixels start, from the file's first byte
};

// The bytes one stored row of a BMP takes: its pixels, padded to a multiple of 4.
inline std::size_t BmpRowBytes(std::size_t width, int bitsPerPixel) {
  return (width * static_cast<std::size_t>(bitsPerPixel) / 8 + 3) & ~std::size_t{3};
}

// The header of a BMP file (the 40-byte or longer info header, or the old 12-byte core header); nothing
// when the bytes do not begin like a BMP or end inside its headers. The size is as claimed: the caller
// checks it against kMaxPictureSide.
std::optional<BmpHeader> ReadBmpHeader(std::span<const std::uint8_t> bytes);

// Why the bytes of a WAV file cannot be handed to the mixer (not a RIFF WAVE file, a chunk or the sound
// data claiming more bytes than the file holds, no format or data, more than kMaxSoundBytes once
// converted), or nothing when they can.
std::optional<std::string> WaveProblem(std::span<const std::uint8_t> wav);

}  // namespace quindora
