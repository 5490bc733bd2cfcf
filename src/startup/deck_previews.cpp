// Card faces for the options window's deck previews, read straight from the resource pack.
#include "startup/deck_previews.h"

#include <string>

#include "platform/file_headers.h"

namespace quindora {
namespace {

// A preview face is a card picture; anything much larger is not one of ours.
constexpr std::int64_t kMaxPreviewBytes = 1 << 20;
constexpr int kMaxPreviewSide = 1024;

}  // namespace

std::optional<RgbImage> DecodeBmp(std::span<const std::uint8_t> b) {
  const std::optional<BmpHeader> header = ReadBmpHeader(b);
  if (!header) return std::nullopt;
  const int bitsPerPixel = header->bitsPerPixel;
  if (bitsPerPixel != 24 && bitsPerPixel != 32) return std::nullopt;
  // Uncompressed (0), or 32-bit with bit fields in the usual B, G, R order (3).
  const std::uint32_t compression = header->compression;
  if (compression != 0 && !(compression == 3 && bitsPerPixel == 32)) return std::nullopt;
  const bool topDown = header->topDown;
  const std::int64_t width = header->width;
  const std::int64_t height = header->height;
  if (width <= 0 || height <= 0 || width > kMaxPreviewSide || height > kMaxPreviewSide) return std::nullopt;
  const std::size_t bytesPerPixel = static_cast<std::size_t>(bitsPerPixel) / 8;
  const std::size_t stride = BmpRowBytes(static_cast<std::size_t>(width), bitsPerPixel);
  const std::size_t pixelOffset = header->pixelOffset;
  if (pixelOffset > b.size() || stride * static_cast<std::size_t>(height) > b.size() - pixelOffset) {
    return std::nullopt;
  }
  RgbImage image;
  image.Width = static_cast<int>(width);
  image.Height = static_cast<int>(height);
  image.Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (int y = 0; y < image.Height; ++y) {
    const std::size_t row = topDown ? y : image.Height - 1 - y;  // BMP rows are stored bottom-up
    const std::uint8_t* src = b.data() + pixelOffset + row * stride;
    std::uint8_t* dst = image.Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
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
