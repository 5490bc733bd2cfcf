// Card faces for the options window's deck previews, read straight from the resource pack.
#include "startup/deck_previews.h"

#include <string>

namespace quindora {
namespace {

// A preview face is a card picture; anything much larger is not one of ours.
constexpr std::int64_t kMaxPreviewBytes = 1 << 20;
constexpr int kMaxPreviewSide = 1024;

std::uint32_t ReadLe(std::span<const std::uint8_t> b, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

}  // namespace

std::optional<RgbImage> DecodeBmp(std::span<const std::uint8_t> b) {
  // File header (14 bytes) then an info header of at least 40 bytes.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
  const std::uint32_t pixelOffset = ReadLe(b, 10, 4);
  const std::uint32_t infoSize = ReadLe(b, 14, 4);
  const auto width = static_cast<std::int32_t>(ReadLe(b, 18, 4));
  const auto rawHeight = static_cast<std::int32_t>(ReadLe(b, 22, 4));
  const std::uint32_t bitsPerPixel = ReadLe(b, 28, 2);
  const std::uint32_t compression = ReadLe(b, 30, 4);
  if (infoSize < 40 || (bitsPerPixel != 24 && bitsPerPixel != 32)) return std::nullopt;
  // Uncompressed (0), or 32-bit with bit fields in the usual B, G, R order (3).
  if (compression != 0 && !(compression == 3 && bitsPerPixel == 32)) return std::nullopt;
  const bool topDown = rawHeight < 0;
  const std::int64_t height = topDown ? -static_cast<std::int64_t>(rawHeight) : rawHeight;
  if (width <= 0 || height <= 0 || width > kMaxPreviewSide || height > kMaxPreviewSide) return std::nullopt;
  const std::size_t bytesPerPixel = bitsPerPixel / 8;
  const std::size_t stride = (static_cast<std::size_t>(width) * bytesPerPixel + 3) / 4 * 4;
  if (pixelOffset > b.size() || stride * static_cast<std::size_t>(height) > b.size() - pixelOffset) {
    return std::nullopt;
  }
  RgbImage image;
  image.Width = width;
  image.Height = static_cast<int>(height);
  image.Pixels.resize(static_cast<std::size_t>(width) * image.Height * 3);
  for (int y = 0; y < image.Height; ++y) {
    const std::size_t row = topDown ? y : image.Height - 1 - y;  // BMP rows are stored bottom-up
    const std::uint8_t* src = b.data() + pixelOffset + row * stride;
    std::uint8_t* dst = image.Pixels.data() + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x, src += bytesPerPixel, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }
  return image;
}

DeckPreviews LoadDeckPreviews(const qvtPAK& pack) {
  struct DeckFolder {
    const char* deck;
    const char* prefix;
  };
  static constexpr DeckFolder kFolders[] = {
      {"Royal", "Napoli_"}, {"Grafop", "Grafop_"}, {"Camoin", "Camoin_"}};
  // An ace, the seven of coins and a king show the pips and a court figure.
  static constexpr const char* kFaces[] = {"AC.BMP", "7D.BMP", "KS.BMP"};
  DeckPreviews previews;
  for (const DeckFolder& folder : kFolders) {
    std::vector<RgbImage> faces;
    for (const char* face : kFaces) {
      const auto id = pack.FindEntry(std::string(folder.prefix) + face);
      std::vector<std::uint8_t> bytes;
      if (!id || !pack.ReadEntry(*id, kMaxPreviewBytes, bytes).ok()) continue;
      if (auto image = DecodeBmp(bytes)) faces.push_back(std::move(*image));
    }
    if (!faces.empty()) previews.emplace(folder.deck, std::move(faces));
  }
  return previews;
}

}  // namespace quindora
