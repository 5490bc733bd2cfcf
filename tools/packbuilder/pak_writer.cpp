// Writes the resource pack: a "PACK" header, the stored files, then a directory of fixed-size entries.
#include "pak_writer.h"

#include <algorithm>

namespace packbuilder {

namespace {

// Lays out the resource pack in one buffer: SerializePak sums the entries' data sizes to place the
// directory right after the 12-byte header and the data, allocates the final size zero-filled,
// then patches the header and each 64-byte directory record at fixed offsets with PutLe32.
// IsValidEntryName is the caller's check that a name fits the 56-byte name field with a NUL to
// spare and holds only printable, non-space ASCII without path separators.
void PutLe32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

bool IsValidEntryName(const std::string& name) {
  return !name.empty() && name.size() < kPakEntryNameBytes &&
         std::all_of(name.begin(), name.end(),
                     [](char c) { return c > ' ' && c < 127 && c != '/' && c != '\\'; });
}

Bytes SerializePak(const std::vector<PakEntry>& entries) {
  std::size_t data_bytes = 0;
  for (const PakEntry& entry : entries) data_bytes += entry.data.size();
  // Two entries of 100 and 20 bytes give a directory at 132 and a pack of 132 + 2 × 64 = 260
  // bytes.
  const std::size_t dir_offset = 12 + data_bytes;
  // Zero-filled, so every name field is already NUL-padded and only the name's own bytes need
  // copying.
  Bytes out(dir_offset + entries.size() * kPakDirEntryBytes, 0);
  out[0] = 'P';
  out[1] = 'A';
  out[2] = 'C';
  out[3] = 'K';
  PutLe32(out, 4, static_cast<std::uint32_t>(dir_offset));
  PutLe32(out, 8, static_cast<std::uint32_t>(entries.size() * kPakDirEntryBytes));
  std::size_t at = 12;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const PakEntry& entry = entries[i];
    std::copy(entry.data.begin(), entry.data.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    const std::size_t dir = dir_offset + i * kPakDirEntryBytes;
    // At most 55 bytes are copied, so the record's 56th name byte stays zero even for an unchecked
    // name.
    std::copy_n(entry.name.begin(), std::min(entry.name.size(), kPakEntryNameBytes - 1),
                out.begin() + static_cast<std::ptrdiff_t>(dir));
    PutLe32(out, dir + 56, static_cast<std::uint32_t>(at));
    PutLe32(out, dir + 60, static_cast<std::uint32_t>(entry.data.size()));
    at += entry.data.size();
  }
  return out;
}

}  // namespace packbuilder
