// Reading the size claims of JPEG, BMP and WAV headers without decoding anything.
#include "platform/file_headers.h"

#include <string_view>

#include "i18n/i18n.h"

namespace quindora {
namespace {

// BMP: a 14-byte file header ("BM", file size, two reserved words, pixel offset), then the info header,
// which starts with its own length.
constexpr std::size_t kBmpFileHeader = 14;
constexpr std::uint32_t kBmpCoreHeader = 12;  // 16-bit width and height, no compression field
constexpr std::uint32_t kBmpInfoHeader = 40;  // and the longer versions that extend it

// WAV format tags whose block alignment is one frame of samples.
constexpr std::uint32_t kWavePcm = 1;
constexpr std::uint32_t kWaveFloat = 3;
constexpr std::uint32_t kWaveExtensible = 0xFFFE;
// The mixer's output in the worst case a sound card may choose: 48000 frames a second of 4 bytes.
constexpr std::int64_t kMixerBytesPerSecond = 48000 * 4;

struct WaveFormat {
  std::uint32_t tag = 0;
  std::uint32_t channels = 0;
  std::uint32_t rate = 0;
  std::uint32_t blockAlign = 0;
};

// How many bytes the mixer makes of `dataBytes` of sound in `format`, at most.
std::int64_t ConvertedBytes(const WaveFormat& format, std::int64_t dataBytes) {
  const bool framed = format.tag == kWavePcm || format.tag == kWaveFloat || format.tag == kWaveExtensible;
  // Compressed formats hold at least half a byte per sample.
  const std::int64_t frames = framed && format.blockAlign > 0 ? dataBytes / format.blockAlign : dataBytes * 2;
  return static_cast<std::int64_t>(static_cast<double>(frames) * kMixerBytesPerSecond / format.rate);
}

}  // namespace

std::uint32_t ReadLittleEndian(std::span<const std::uint8_t> bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

std::optional<PictureSize> JpegFrameSize(std::span<const std::uint8_t> jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return std::nullopt;
  std::size_t at = 2;
  while (at + 1 < jpeg.size()) {
    if (jpeg[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = jpeg[at + 1];
    at += 2;
    if (marker == 0xFF) {  // fill byte before the real marker
      --at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // markers without a segment
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;           // image ends or data starts first
    if (at + 2 > jpeg.size()) return std::nullopt;
    const std::size_t length = std::size_t{jpeg[at]} << 8 | jpeg[at + 1];
    if (length < 2 || at + length > jpeg.size()) return std::nullopt;
    const bool startOfFrame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame) {
      if (length < 7) return std::nullopt;
      const int height = jpeg[at + 3] << 8 | jpeg[at + 4];
      const int width = jpeg[at + 5] << 8 | jpeg[at + 6];
      if (width == 0 || height == 0) return std::nullopt;
      return PictureSize{width, height};
    }
    at += length;
  }
  return std::nullopt;
}

std::optional<BmpHeader> ReadBmpHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kBmpFileHeader + 4 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
  const std::uint32_t infoSize = ReadLittleEndian(bytes, 14, 4);
  BmpHeader header;
  header.pixelOffset = ReadLittleEndian(bytes, 10, 4);
  if (infoSize == kBmpCoreHeader) {
    if (bytes.size() < kBmpFileHeader + kBmpCoreHeader) return std::nullopt;
    header.width = static_cast<std::int16_t>(ReadLittleEndian(bytes, 18, 2));
    header.height = static_cast<std::int16_t>(ReadLittleEndian(bytes, 20, 2));
    header.bitsPerPixel = static_cast<int>(ReadLittleEndian(bytes, 24, 2));
  } else if (infoSize >= kBmpInfoHeader) {
    if (bytes.size() < kBmpFileHeader + kBmpInfoHeader) return std::nullopt;
    header.width = static_cast<std::int32_t>(ReadLittleEndian(bytes, 18, 4));
    header.height = static_cast<std::int32_t>(ReadLittleEndian(bytes, 22, 4));
    header.bitsPerPixel = static_cast<int>(ReadLittleEndian(bytes, 28, 2));
    header.compression = ReadLittleEndian(bytes, 30, 4);
  } else {
    return std::nullopt;
  }
  header.topDown = header.height < 0;
  header.height = header.topDown ? -header.height : header.height;  // 64-bit: even INT32_MIN turns positive
  return header;
}

std::optional<std::string> WaveProblem(std::span<const std::uint8_t> wav) {
  if (static_cast<std::int64_t>(wav.size()) > kMaxSoundBytes) {
    return Printf(_("the sound file is %zu bytes long, more than the %lld a sound may have"), wav.size(),
                  static_cast<long long>(kMaxSoundBytes));
  }
  const auto text = [&](std::size_t at) {
    return std::string_view(reinterpret_cast<const char*>(&wav[at]), 4);
  };
  if (wav.size() < 12 || text(0) != "RIFF" || text(8) != "WAVE") {
    return std::string(_("not a WAV sound (no RIFF WAVE header)"));
  }
  std::optional<WaveFormat> format;
  std::size_t at = 12;
  while (at + 8 <= wav.size()) {
    const std::string_view id = text(at);
    const std::int64_t length = ReadLittleEndian(wav, at + 4, 4);
    const std::int64_t there = static_cast<std::int64_t>(wav.size() - at - 8);
    if (length > there) {
      return Printf(_("its \"%s\" chunk claims %lld bytes, but only %lld follow"), std::string(id).c_str(),
                    static_cast<long long>(length), static_cast<long long>(there));
    }
    if (id == "fmt ") {
      if (length < 16) return std::string(_("its format chunk is too short"));
      format = WaveFormat{ReadLittleEndian(wav, at + 8, 2), ReadLittleEndian(wav, at + 10, 2),
                          ReadLittleEndian(wav, at + 12, 4), ReadLittleEndian(wav, at + 20, 2)};
      if (format->channels == 0 || format->rate == 0) {
        return std::string(_("its format claims no channels or a rate of 0"));
      }
    } else if (id == "data") {
      if (!format) return std::string(_("its sound data comes before its format"));
      const std::int64_t converted = ConvertedBytes(*format, length);
      if (converted > kMaxSoundBytes) {
        return Printf(_("its %lld bytes of sound at %lld Hz would take %lld bytes to play, more than the %lld a "
                        "sound may have"),
                      static_cast<long long>(length), static_cast<long long>(format->rate),
                      static_cast<long long>(converted), static_cast<long long>(kMaxSoundBytes));
      }
      return std::nullopt;
    }
    at += 8 + static_cast<std::size_t>(length) + static_cast<std::size_t>(length & 1);  // chunks pad to even
  }
  return std::string(_("it has no sound data chunk"));
}

}  // namespace quindora
