// The resource pack reader: checks a pack's header and directory against the file before trusting them.
#include "resources/pak_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>

#include "platform/file_headers.h"
#include "resources/file_handle.h"
#include "resources/file_io.h"

namespace quindora {
namespace {

// Pieces of this size keep the copy's memory small whatever an entry's length.
constexpr std::size_t kCopyChunk = 64 * 1024;

std::string PackError(const std::filesystem::path& pack, const std::string& what) {
  return "resource pack " + Quoted(pack) + " " + what;
}

// The directory's and header's numbers are signed: a negative one marks a damaged pack.
std::int32_t LittleEndian32(std::span<const unsigned char> bytes, std::size_t at) {
  return static_cast<std::int32_t>(ReadLittleEndian(bytes, at, 4));
}

// The name field up to the first NUL, without trailing spaces.
std::string EntryNameFromField(const unsigned char* field) {
  std::size_t length = 0;
  while (length < kPakNameSize && field[length] != 0) ++length;
  while (length > 0 && field[length - 1] == ' ') --length;
  return std::string(reinterpret_cast<const char*>(field), length);
}

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// FNV-1a, 64 bits: a cheap digest of the few kilobytes of a pack's header and directory.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
template <typename Bytes>
std::uint64_t Fnv1a(const Bytes& bytes, std::uint64_t digest) {
  for (const unsigned char byte : bytes) digest = (digest ^ byte) * 1099511628211ull;
  return digest;
}

}  // namespace

std::string PrintableName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string printable;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      printable += c;
    } else {
      printable += "\\x";
      printable += kHex[byte >> 4];
      printable += kHex[byte & 0xF];
    }
  }
  return printable;
}

PakStatus qvtPAK::OpenQ2Pak(const std::filesystem::path& PAKpath) {
  FileHandle pack(::open(PAKpath.c_str(), O_RDONLY | O_CLOEXEC));
  if (pack.get() < 0) return {PackError(PAKpath, "cannot be opened: " + SystemError() + ".")};
  struct stat info {};
  if (::fstat(pack.get(), &info) != 0)
    return {PackError(PAKpath, "cannot be examined: " + SystemError() + ".")};
  if (!S_ISREG(info.st_mode)) return {PackError(PAKpath, "is not a regular file.")};
  const std::int64_t fileSize = info.st_size;

  std::array<unsigned char, kPakHeaderSize> header{};
  const std::int64_t headerRead = ReadAt(pack.get(), header.data(), header.size(), 0);
  if (headerRead < 0) return {PackError(PAKpath, "cannot be read: " + SystemError() + ".")};
  if (headerRead < kPakHeaderSize) {
    return {PackError(PAKpath, "is truncated: it holds " + std::to_string(headerRead) +
                                   " bytes, fewer than its 12-byte header.")};
  }
  if (std::memcmp(header.data(), "PACK", 4) != 0) {
    return {PackError(PAKpath, "is not a resource pack: it does not begin with \"PACK\".")};
  }
  const std::int32_t dirOffset = LittleEndian32(header, 4);
  const std::int32_t dirLength = LittleEndian32(header, 8);
  const std::string where = " (directory at " + std::to_string(dirOffset) + ", " + std::to_string(dirLength) +
                            " bytes long, in a file of " + std::to_string(fileSize) + " bytes).";
  if (dirOffset < 0 || dirLength < 0) {
    return {PackError(PAKpath, "is damaged: its directory has a negative offset or length" + where)};
  }
  if (dirLength % kPakEntrySize != 0) {
    return {PackError(PAKpath, "is damaged: its directory length is not a multiple of 64" + where)};
  }
  if (dirLength / kPakEntrySize > kPakMaxEntries) {
    return {PackError(PAKpath, "is damaged: its directory claims more than " +
                                   std::to_string(kPakMaxEntries) + " entries" + where)};
  }
  if (dirLength > 0 && dirOffset < kPakHeaderSize) {
    return {PackError(PAKpath, "is damaged: its directory overlaps the header" + where)};
  }
  if (std::int64_t{dirOffset} + dirLength > fileSize) {
    return {
        PackError(PAKpath, "is truncated or damaged: its directory lies beyond the end of the file" + where)};
  }

  // The directory fits the file, so its size is bounded by what is really on disk.
  std::vector<unsigned char> directory(static_cast<std::size_t>(dirLength));
  const std::int64_t dirRead = ReadAt(pack.get(), directory.data(), directory.size(), dirOffset);
  if (dirRead < 0) return {PackError(PAKpath, "cannot be read: " + SystemError() + ".")};
  if (dirRead < dirLength) return {PackError(PAKpath, "is truncated: its directory ends early" + where)};

  std::vector<PakEntry> entries;
  entries.reserve(directory.size() / kPakEntrySize);
  for (std::size_t at = 0; at < directory.size(); at += kPakEntrySize) {
    PakEntry entry;
    entry.Name = EntryNameFromField(&directory[at]);
    entry.FilePos = LittleEndian32(directory, at + kPakNameSize);
    entry.FileLen = LittleEndian32(directory, at + kPakNameSize + 4);
    const std::string label = EntryLabel(static_cast<std::int64_t>(entries.size()), entry.Name);
    if (entry.FilePos < 0 || entry.FileLen < 0) {
      return {PackError(PAKpath, "is damaged: " + label + " has a negative offset (" +
                                     std::to_string(entry.FilePos) + ") or length (" +
                                     std::to_string(entry.FileLen) + ").")};
    }
    if (std::int64_t{entry.FilePos} + entry.FileLen > fileSize) {
      return {PackError(
          PAKpath, "is truncated or damaged: " + label + " (bytes " + std::to_string(entry.FilePos) + " to " +
                       std::to_string(std::int64_t{entry.FilePos} + entry.FileLen) +
                       ") lies beyond the end of the file (" + std::to_string(fileSize) + " bytes).")};
    }
    entries.push_back(std::move(entry));
  }

  std::memcpy(Ident, header.data(), sizeof Ident);
  DirOffset = dirOffset;
  DirLength = dirLength;
  Entries = std::move(entries);
  FileLoadedPath = PAKpath.string();
  Opened.size = fileSize;
  Opened.device = info.st_dev;
  Opened.inode = info.st_ino;
  Opened.modifiedNs = Nanoseconds(info.st_mtim);
  Opened.changedNs = Nanoseconds(info.st_ctim);
  Opened.headerDigest = Fnv1a(directory, Fnv1a(header, kFnvOffset));
  return {};
}

const PakEntry& qvtPAK::Entry(std::int32_t id) const {
  if (id < 0 || id > NumEntrys()) {
    throw std::out_of_range("qvtPAK: entry " + std::to_string(id) + " outside 0.." +
                            std::to_string(NumEntrys()));
  }
  return Entries[static_cast<std::size_t>(id)];
}

std::optional<std::int32_t> qvtPAK::FindEntry(std::string_view name) const {
  for (std::int32_t id = NumEntrys(); id >= 0; --id) {
    if (Entries[static_cast<std::size_t>(id)].Name == name) return id;
  }
  return std::nullopt;
}

int qvtPAK::ReopenPack(std::string& error) const {
  if (FileLoadedPath.empty()) {
    error = "no resource pack has been opened.";
    return -1;
  }
  const int fd = ::open(FileLoadedPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = PackError(FileLoadedPath, "cannot be opened again: " + SystemError() + ".");
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_dev != Opened.device || info.st_ino != Opened.inode ||
      info.st_size != Opened.size) {
    ::close(fd);
    error = PackError(FileLoadedPath, "has been replaced or changed since it was read.");
    return -1;
  }
  return fd;
}

PakStatus qvtPAK::SaveFileFromPAK(std::int32_t id, const std::filesystem::path& SaveToPath,
                                  SaveMode mode) const {
  const PakEntry& entry = Entry(id);
  std::string error;
  FileHandle pack(ReopenPack(error));
  if (pack.get() < 0) return {error};

  const int how =
      O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (mode == SaveMode::FreshOnly ? O_EXCL : O_TRUNC);
  FileHandle target(::open(SaveToPath.c_str(), how, 0666));
  if (target.get() < 0) {
    return {"cannot create " + Quoted(SaveToPath) + " for " + EntryLabel(id, entry.Name) +
                " of resource pack " + Quoted(FileLoadedPath) + ": " + SystemError() + ".",
            true};
  }
  std::int64_t copied = 0;
  // The kernel copies straight from the pack into the file, the data never passing through this process;
  // where it cannot (an older kernel, some file systems, any error), the rest goes through a buffer,
  // which also reports what went wrong.
  while (copied < entry.FileLen) {
    loff_t from = std::int64_t{entry.FilePos} + copied;
    const ssize_t moved = ::copy_file_range(pack.get(), &from, target.get(), nullptr,
                                            static_cast<std::size_t>(entry.FileLen - copied), 0);
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) break;
    copied += moved;
  }
  // Not zeroed first: every byte is read before it is written out.
  const std::size_t chunkSize =
      std::min<std::size_t>(kCopyChunk, static_cast<std::size_t>(entry.FileLen - copied));
  const auto chunkBytes = std::make_unique_for_overwrite<char[]>(chunkSize);
  const std::span<char> chunk(chunkBytes.get(), chunkSize);
  while (copied < entry.FileLen) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(chunk.size(), entry.FileLen - copied));
    const std::int64_t got = ReadAt(pack.get(), chunk.data(), want, std::int64_t{entry.FilePos} + copied);
    if (got < 0) return {PackError(FileLoadedPath, "cannot be read: " + SystemError() + ".")};
    if (got < static_cast<std::int64_t>(want)) {
      return {PackError(FileLoadedPath, "is truncated: " + EntryLabel(id, entry.Name) + " ends early.")};
    }
    if (!WriteAll(target.get(), chunk.data(), want)) {
      return {"cannot write " + Quoted(SaveToPath) + ": " + SystemError() + ".", true};
    }
    copied += got;
  }
  if (!target.Close()) return {"cannot write " + Quoted(SaveToPath) + ": " + SystemError() + ".", true};
  return {};
}

PakStatus qvtPAK::ReadEntry(std::int32_t id, std::int64_t maxBytes, std::vector<std::uint8_t>& bytes) const {
  const PakEntry& entry = Entry(id);
  if (entry.FileLen > maxBytes) {
    return {PackError(FileLoadedPath, "is damaged: " + EntryLabel(id, entry.Name) + " is " +
                                          std::to_string(entry.FileLen) + " bytes long, more than the " +
                                          std::to_string(maxBytes) + " it may have.")};
  }
  std::string error;
  FileHandle pack(ReopenPack(error));
  if (pack.get() < 0) return {error};
  bytes.assign(static_cast<std::size_t>(entry.FileLen), 0);
  const std::int64_t got = ReadAt(pack.get(), bytes.data(), bytes.size(), entry.FilePos);
  if (got < 0) return {PackError(FileLoadedPath, "cannot be read: " + SystemError() + ".")};
  if (got < entry.FileLen) {
    return {PackError(FileLoadedPath, "is truncated: " + EntryLabel(id, entry.Name) + " ends early.")};
  }
  return {};
}

}  // namespace quindora
