// A minimal PNG writer: the signature, one IHDR, the whole picture deflated into one IDAT, and IEND.
#include "platform/png_file.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace quindora::modVBDX {
namespace {

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A chunk: its length, type and data, and the CRC of type and data.
void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  PutBe32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
  PutBe32(out, static_cast<std::uint32_t>(crc));
}

// Each row behind its filter byte. The "Sub" filter (each byte minus the one a pixel to its left)
// lets flat table areas deflate to almost nothing.
std::vector<std::uint8_t> FilteredRows(const std::uint8_t* pixels, int width, int height, int pitch) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  std::vector<std::uint8_t> rows;
  rows.reserve((rowBytes + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch);
    rows.push_back(1);  // Sub
    for (std::size_t i = 0; i < rowBytes; ++i) {
      rows.push_back(static_cast<std::uint8_t>(row[i] - (i >= 3 ? row[i - 3] : 0)));
    }
  }
  return rows;
}

}  // namespace

std::optional<std::string> WritePng(const std::filesystem::path& fileName, const std::uint8_t* pixels,
                                    int width, int height, int pitch) {
  if (width <= 0 || height <= 0) return "an empty picture";
  const std::vector<std::uint8_t> rows = FilteredRows(pixels, width, height, pitch);
  std::vector<std::uint8_t> deflated(compressBound(static_cast<uLong>(rows.size())));
  uLongf deflatedSize = deflated.size();
  if (compress2(deflated.data(), &deflatedSize, rows.data(), static_cast<uLong>(rows.size()), 6) != Z_OK) {
    return "the picture cannot be compressed";
  }
  deflated.resize(deflatedSize);

  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> file(std::begin(kSignature), std::end(kSignature));
  std::vector<std::uint8_t> header;
  PutBe32(header, static_cast<std::uint32_t>(width));
  PutBe32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(),
                {8, 2, 0, 0, 0});  // 8 bits a sample, RGB, deflate, adaptive filters, no interlace
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", deflated);
  PutChunk(file, "IEND", {});

  std::FILE* out = std::fopen(fileName.c_str(), "wb");
  if (out == nullptr) return "Couldn't open " + fileName.string() + " for writing";
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed) return "Error writing to " + fileName.string();
  return std::nullopt;
}

}  // namespace quindora::modVBDX
