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

#include "i18n/i18n.h"
#include "platform/file_headers.h"
#include "resources/file_handle.h"
#include "resources/file_io.h"

namespace quindora {
namespace {

// Pieces of this size keep the copy's memory small whatever an entry's length.
constexpr std::size_t kCopyChunk = 64 * 1024;

// "(directory at 4096, 640 bytes long, in a file of 5000 bytes)": where a damaged directory claims to lie.
std::string DirectoryPlace(std::int32_t offset, std::int32_t length, std::int64_t fileSize) {
  return Printf(_("(directory at %d, %d bytes long, in a file of %lld bytes)"), offset, length,
                static_cast<long long>(fileSize));
}

// The pack could not be read (errno says why).
std::string ReadFailure(const std::filesystem::path& pack) {
  // This must run right after the failing call, while errno still holds its reason.
  return SystemFailure(N_("resource pack %s cannot be read: %s."), pack);
}

std::string EndsEarly(const std::filesystem::path& pack, std::int32_t id, const std::string& entryName) {
  // Used when a read stops before an entry's length, even though the directory check and
  // ReopenPack's size check both passed.
  return Printf(_("resource pack %s is truncated: %s ends early."), Quoted(pack).c_str(),
                EntryLabel(id, entryName).c_str());
}

// The directory's and header's numbers are signed: a negative one marks a damaged pack.
std::int32_t LittleEndian32(std::span<const unsigned char> bytes, std::size_t at) {
  // The four bytes are read little-endian and then reinterpreted, so FF FF FF FF gives -1, which
  // the callers refuse.
  return static_cast<std::int32_t>(ReadLittleEndian(bytes, at, 4));
}

// The name field up to the first NUL, without trailing spaces.
std::string EntryNameFromField(const unsigned char* field) {
  // Stops at kPakNameSize when the field holds no NUL. For example, "abc  " followed by NULs gives
  // "abc".
  std::size_t length = 0;
  while (length < kPakNameSize && field[length] != 0) ++length;
  while (length > 0 && field[length - 1] == ' ') --length;
  return std::string(reinterpret_cast<const char*>(field), length);
}

std::int64_t Nanoseconds(const timespec& time) {
  // For example, 2 seconds and 5 nanoseconds give 2000000005.
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// FNV-1a, 64 bits: a cheap digest of the few kilobytes of a pack's header and directory.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
template <typename Bytes>
std::uint64_t Fnv1a(const Bytes& bytes, std::uint64_t digest) {
  // OpenQ2Pak passes one call's result as the next call's starting digest, which gives the digest
  // of the header and the directory as if they were joined.
  for (const unsigned char byte : bytes) digest = (digest ^ byte) * 1099511628211ull;
  return digest;
}

}  // namespace

std::string PrintableName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string printable;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Backslash is escaped too, so a literal "\x41" in a name prints as "\x5Cx41" and cannot pass
    // for an escape. A tab gives "\x09" and a UTF-8 byte 0xC3 gives "\xC3".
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
  // O_CLOEXEC keeps the descriptor out of programs this process starts. The handle closes it on
  // every return below.
  FileHandle pack(::open(PAKpath.c_str(), O_RDONLY | O_CLOEXEC));
  if (pack.get() < 0) return {SystemFailure(N_("resource pack %s cannot be opened: %s."), PAKpath)};
  struct stat info {};
  if (::fstat(pack.get(), &info) != 0) {
    return {SystemFailure(N_("resource pack %s cannot be examined: %s."), PAKpath)};
  }
  if (!S_ISREG(info.st_mode)) {
    return {Printf(_("resource pack %s is not a regular file."), Quoted(PAKpath).c_str())};
  }
  // This size bounds every offset check that follows.
  const std::int64_t fileSize = info.st_size;

  std::array<unsigned char, kPakHeaderSize> header{};
  const std::int64_t headerRead = ReadAt(pack.get(), header.data(), header.size(), 0);
  if (headerRead < 0) return {ReadFailure(PAKpath)};
  // A file shorter than the header, including an empty one, stops here with the count of bytes it
  // did hold.
  if (headerRead < kPakHeaderSize) {
    return {Printf(_("resource pack %s is truncated: it holds %lld bytes, fewer than its 12-byte header."),
                   Quoted(PAKpath).c_str(), static_cast<long long>(headerRead))};
  }
  if (std::memcmp(header.data(), "PACK", 4) != 0) {
    return {Printf(_("resource pack %s is not a resource pack: it does not begin with \"PACK\"."),
                   Quoted(PAKpath).c_str())};
  }
  // The header holds the magic at 0, the directory offset at 4 and the directory length at 8.
  const std::int32_t dirOffset = LittleEndian32(header, 4);
  const std::int32_t dirLength = LittleEndian32(header, 8);
  const std::string name = Quoted(PAKpath);
  const std::string where = DirectoryPlace(dirOffset, dirLength, fileSize);
  // Negatives are refused first, so every later check works on non-negative numbers only.
  if (dirOffset < 0 || dirLength < 0) {
    return {Printf(_("resource pack %s is damaged: its directory has a negative offset or length %s."),
                   name.c_str(), where.c_str())};
  }
  // For example, a length of 640 gives 10 records, while 650 is refused.
  if (dirLength % kPakEntrySize != 0) {
    return {Printf(_("resource pack %s is damaged: its directory length is not a multiple of 64 %s."),
                   name.c_str(), where.c_str())};
  }
  // The entry count is capped before anything is allocated for the directory.
  if (dirLength / kPakEntrySize > kPakMaxEntries) {
    return {Printf(_("resource pack %s is damaged: its directory claims more than %d entries %s."), name.c_str(),
                   static_cast<int>(kPakMaxEntries), where.c_str())};
  }
  // An empty directory may carry any offset, even one inside the header.
  if (dirLength > 0 && dirOffset < kPakHeaderSize) {
    return {Printf(_("resource pack %s is damaged: its directory overlaps the header %s."), name.c_str(),
                   where.c_str())};
  }
  // The sum is done in 64 bits because an offset and a length near 2^31 would overflow a 32-bit
  // sum. For example, 4096 + 640 in a 5000-byte file passes, while 4500 + 640 is refused.
  if (std::int64_t{dirOffset} + dirLength > fileSize) {
    return {Printf(_("resource pack %s is truncated or damaged: its directory lies beyond the end of the file %s."),
                   name.c_str(), where.c_str())};
  }

  // The directory fits the file, so its size is bounded by what is really on disk.
  std::vector<unsigned char> directory(static_cast<std::size_t>(dirLength));
  // A short read can still happen here if the file shrinks between fstat and this read.
  const std::int64_t dirRead = ReadAt(pack.get(), directory.data(), directory.size(), dirOffset);
  if (dirRead < 0) return {ReadFailure(PAKpath)};
  if (dirRead < dirLength) {
    return {Printf(_("resource pack %s is truncated: its directory ends early %s."), name.c_str(), where.c_str())};
  }

  std::vector<PakEntry> entries;
  entries.reserve(directory.size() / kPakEntrySize);
  // Each record holds the name field, then the offset and the length as little-endian 32-bit
  // numbers right after it.
  for (std::size_t at = 0; at < directory.size(); at += kPakEntrySize) {
    PakEntry entry;
    entry.Name = EntryNameFromField(&directory[at]);
    entry.FilePos = LittleEndian32(directory, at + kPakNameSize);
    entry.FileLen = LittleEndian32(directory, at + kPakNameSize + 4);
    // An entry's id is its position in the directory, counted from 0, as Entry and FindEntry use
    // it.
    const std::string label = EntryLabel(static_cast<std::int64_t>(entries.size()), entry.Name);
    if (entry.FilePos < 0 || entry.FileLen < 0) {
      return {Printf(_("resource pack %s is damaged: %s has a negative offset (%d) or length (%d)."),
                     name.c_str(), label.c_str(), entry.FilePos, entry.FileLen)};
    }
    // This uses the same 64-bit sum. Entries are not checked against each other or the directory,
    // so they may overlap as long as each one ends inside the file.
    if (std::int64_t{entry.FilePos} + entry.FileLen > fileSize) {
      return {Printf(_("resource pack %s is truncated or damaged: %s (bytes %d to %lld) lies beyond the end of "
                       "the file (%lld bytes)."),
                     name.c_str(), label.c_str(), entry.FilePos,
                     static_cast<long long>(std::int64_t{entry.FilePos} + entry.FileLen),
                     static_cast<long long>(fileSize))};
    }
    entries.push_back(std::move(entry));
  }

  // Members change only after every check has passed, so a failed open leaves the object as it
  // was.
  std::memcpy(Ident, header.data(), sizeof Ident);
  DirOffset = dirOffset;
  DirLength = dirLength;
  Entries = std::move(entries);
  FileLoadedPath = PAKpath.string();
  // ReopenPack compares the device, inode and size; the two times and the digest are only stored
  // here.
  Opened.size = fileSize;
  Opened.device = info.st_dev;
  Opened.inode = info.st_ino;
  Opened.modifiedNs = Nanoseconds(info.st_mtim);
  Opened.changedNs = Nanoseconds(info.st_ctim);
  // The digest covers the header followed by the directory.
  Opened.headerDigest = Fnv1a(directory, Fnv1a(header, kFnvOffset));
  return {};
}

const PakEntry& qvtPAK::Entry(std::int32_t id) const {
  // A negative id or one above NumEntrys() throws out_of_range instead of indexing the vector.
  if (id < 0 || id > NumEntrys()) {
    throw std::out_of_range("qvtPAK: entry " + std::to_string(id) + " outside 0.." +
                            std::to_string(NumEntrys()));
  }
  return Entries[static_cast<std::size_t>(id)];
}

std::optional<std::int32_t> qvtPAK::FindEntry(std::string_view name) const {
  // The scan runs from the top id down, so when two entries share a name the one with the larger
  // id is returned. Each call is a linear scan.
  for (std::int32_t id = NumEntrys(); id >= 0; --id) {
    if (Entries[static_cast<std::size_t>(id)].Name == name) return id;
  }
  return std::nullopt;
}

int qvtPAK::ReopenPack(std::string& error) const {
  // Reads and saves work only after a successful OpenQ2Pak, which records the path.
  if (FileLoadedPath.empty()) {
    error = _("no resource pack has been opened.");
    return -1;
  }
  // Each read opens the pack again by path, so no descriptor is held between calls. The caller
  // owns the descriptor returned.
  const int fd = ::open(FileLoadedPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = SystemFailure(N_("resource pack %s cannot be opened again: %s."), FileLoadedPath);
    return -1;
  }
  struct stat info {};
  // A file replaced at the same path with another inode or size is refused. Modification times are
  // not compared.
  if (::fstat(fd, &info) != 0 || info.st_dev != Opened.device || info.st_ino != Opened.inode ||
      info.st_size != Opened.size) {
    ::close(fd);
    error = Printf(_("resource pack %s has been replaced or changed since it was read."),
                   Quoted(FileLoadedPath).c_str());
    return -1;
  }
  return fd;
}

PakStatus qvtPAK::SaveFileFromPAK(std::int32_t id, const std::filesystem::path& SaveToPath,
                                  SaveMode mode) const {
  // Entry throws for a bad id before any file is opened or created.
  const PakEntry& entry = Entry(id);
  std::string error;
  FileHandle pack(ReopenPack(error));
  if (pack.get() < 0) return {error};

  // With FreshOnly the open fails with EEXIST when the target exists; otherwise the target is
  // truncated. O_NOFOLLOW makes the open fail when the last component is a symbolic link, and the
  // umask narrows 0666.
  const int how =
      O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (mode == SaveMode::FreshOnly ? O_EXCL : O_TRUNC);
  FileHandle target(::open(SaveToPath.c_str(), how, 0666));
  if (target.get() < 0) {
    const std::string why = SystemError();
    // The flag is set only for failures on the target side; failures reading the pack leave it
    // unset.
    return {Printf(_("cannot create %s for %s of resource pack %s: %s."), Quoted(SaveToPath).c_str(),
                   EntryLabel(id, entry.Name).c_str(), Quoted(FileLoadedPath).c_str(), why.c_str()),
            true};
  }
  std::int64_t copied = 0;
  // The kernel copies straight from the pack into the file, the data never passing through this process;
  // where it cannot (an older kernel, some file systems, any error), the rest goes through a buffer,
  // which also reports what went wrong.
  while (copied < entry.FileLen) {
    // from is passed by address, so the kernel reads at that offset and updates only this copy.
    // The target's own position advances, which keeps the two in step.
    loff_t from = std::int64_t{entry.FilePos} + copied;
    const ssize_t moved = ::copy_file_range(pack.get(), &from, target.get(), nullptr,
                                            static_cast<std::size_t>(entry.FileLen - copied), 0);
    if (moved < 0 && errno == EINTR) continue;
    // Zero also comes back at the source's end, so any shortfall falls to the buffered loop, which
    // reports it as EndsEarly.
    if (moved <= 0) break;
    copied += moved;
  }
  // Not zeroed first: every byte is read before it is written out.
  const std::size_t chunkSize =
      std::min<std::size_t>(kCopyChunk, static_cast<std::size_t>(entry.FileLen - copied));
  // The chunk is at most 64 KiB, and 0 when the kernel copied everything, in which case the loop
  // below does not run. For example, 100000 bytes left are copied as 65536 and then 34464.
  const auto chunkBytes = std::make_unique_for_overwrite<char[]>(chunkSize);
  const std::span<char> chunk(chunkBytes.get(), chunkSize);
  while (copied < entry.FileLen) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(chunk.size(), entry.FileLen - copied));
    // Reading resumes at the offset where copy_file_range stopped, so the target gets each byte
    // once.
    const std::int64_t got = ReadAt(pack.get(), chunk.data(), want, std::int64_t{entry.FilePos} + copied);
    if (got < 0) return {ReadFailure(FileLoadedPath)};
    if (got < static_cast<std::int64_t>(want)) return {EndsEarly(FileLoadedPath, id, entry.Name)};
    if (!WriteAll(target.get(), chunk.data(), want)) return {SystemFailure(N_("cannot write %s: %s."), SaveToPath), true};
    copied += got;
  }
  // Closing explicitly turns a late failure into an error, which the destructor would discard.
  if (!target.Close()) return {SystemFailure(N_("cannot write %s: %s."), SaveToPath), true};
  return {};
}

PakStatus qvtPAK::ReadEntry(std::int32_t id, std::int64_t maxBytes, std::vector<std::uint8_t>& bytes) const {
  const PakEntry& entry = Entry(id);
  // This is checked before the pack is opened again, so an oversized entry costs no read or
  // allocation.
  if (entry.FileLen > maxBytes) {
    return {Printf(_("resource pack %s is damaged: %s is %d bytes long, more than the %lld it may have."),
                   Quoted(FileLoadedPath).c_str(), EntryLabel(id, entry.Name).c_str(), entry.FileLen,
                   static_cast<long long>(maxBytes))};
  }
  std::string error;
  FileHandle pack(ReopenPack(error));
  if (pack.get() < 0) return {error};
  // The buffer is zero-filled to the full length first. After a short read the tail stays zero,
  // but the status reports the failure.
  bytes.assign(static_cast<std::size_t>(entry.FileLen), 0);
  const std::int64_t got = ReadAt(pack.get(), bytes.data(), bytes.size(), entry.FilePos);
  if (got < 0) return {ReadFailure(FileLoadedPath)};
  if (got < entry.FileLen) return {EndsEarly(FileLoadedPath, id, entry.Name)};
  return {};
}

}  // namespace quindora
