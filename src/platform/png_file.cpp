// A minimal PNG writer: the signature, one IHDR, the whole picture deflated into one IDAT, and IEND.
#include "platform/png_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "i18n/i18n.h"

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

// Creates a file of a fresh name beside `fileName` (never one that exists, nor through a link planted at
// it), with the permissions a new file gets; returns its descriptor or -1.
int CreateTemporaryBeside(const std::filesystem::path& fileName, std::filesystem::path& temporary) {
  std::random_device entropy;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x~", static_cast<unsigned>(entropy()));
    temporary = fileName;
    temporary += suffix;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

std::optional<std::string> ReplaceFileWith(const std::filesystem::path& fileName,
                                           std::span<const std::uint8_t> bytes) {
  std::filesystem::path temporary;
  const int fd = CreateTemporaryBeside(fileName, temporary);
  if (fd < 0) return "Couldn't open " + fileName.string() + " for writing: " + std::strerror(errno);
  std::size_t done = 0;
  int failure = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      failure = put < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0 && ::rename(temporary.c_str(), fileName.c_str()) != 0) failure = errno;
  if (failure != 0) {
    ::unlink(temporary.c_str());
    return Printf(_("Error writing to %s: %s"), fileName.c_str(), std::strerror(failure));
  }
  return std::nullopt;
}

std::optional<std::string> WritePng(const std::filesystem::path& fileName, const std::uint8_t* pixels,
                                    int width, int height, int pitch) {
  if (width <= 0 || height <= 0) return _("an empty picture");
  const std::vector<std::uint8_t> rows = FilteredRows(pixels, width, height, pitch);
  std::vector<std::uint8_t> deflated(compressBound(static_cast<uLong>(rows.size())));
  uLongf deflatedSize = deflated.size();
  if (compress2(deflated.data(), &deflatedSize, rows.data(), static_cast<uLong>(rows.size()), 6) != Z_OK) {
    return _("the picture cannot be compressed");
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

  return ReplaceFileWith(fileName, file);
}

}  // namespace quindora::modVBDX
