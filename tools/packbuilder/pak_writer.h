// Writes the resource pack: a "PACK" header, the stored files, then a directory of fixed-size entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster.h"

namespace packbuilder {

// One stored file of the pack, under its full entry name (folder prefix + file name).
struct PakEntry {
  std::string name;
  Bytes data;
};

// Pack layout, all integers 32-bit little-endian:
//   offset 0   char[4]  "PACK"
//   offset 4   int32    offset of the directory
//   offset 8   int32    length of the directory in bytes (64 per entry)
//   offset 12  ...      the files' bytes, one after the other, in entry order
//   directory  per entry: char[56] name padded with NULs, int32 offset of the data, int32 length
inline constexpr std::size_t kPakEntryNameBytes = 56;
inline constexpr std::size_t kPakDirEntryBytes = 64;

// The whole pack as bytes. Names longer than 55 characters are refused (the caller checks with
// IsValidEntryName) so that every name keeps a terminating NUL.
Bytes SerializePak(const std::vector<PakEntry>& entries);

bool IsValidEntryName(const std::string& name);

}  // namespace packbuilder
