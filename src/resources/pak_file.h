// Reads the game's resource pack (a header, the stored files, a directory of 64-byte entries) and copies
// single entries out to files, refusing any pack whose header or directory does not fit the file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quindora {

// The outcome of an operation on outside input: an empty error means it went well; otherwise the error is
// one sentence that names the pack (or folder) and what is wrong with it, fit to show the user after the
// program's name ("quindora: "), so it starts in lower case as the program's other messages do.
struct [[nodiscard]] PakStatus {
  std::string error;
  // The fault lies with the folder written to (read-only, full, not a folder), not with the pack: the
  // same pack may still be unpacked elsewhere.
  bool folderFault = false;
  bool ok() const { return error.empty(); }
  explicit operator bool() const { return ok(); }
};

// On-disk layout. Every integer is 32-bit signed little-endian; offsets count from the pack's first byte.
//
// Header, at offset 0:
//   0  char[4]  Ident      the four bytes "PACK" (case matters)
//   4  int32    DirOffset  where the directory starts
//   8  int32    DirLength  directory size in bytes, a multiple of 64 (one entry per 64 bytes)
//  12  ...                 the stored files' bytes, wherever the directory says
//
// Directory entry, DirLength / 64 of them one after the other from DirOffset:
//   0  char[56] Name       entry name, padded on the right with spaces or NUL bytes
//  56  int32    FilePos    where the entry's data starts
//  60  int32    FileLen    how many bytes of data it has
inline constexpr std::int64_t kPakHeaderSize = 12;
inline constexpr std::int64_t kPakEntrySize = 64;
inline constexpr std::size_t kPakNameSize = 56;
// Far more than any game pack needs (ours has under 200); a bigger directory is a damaged or hostile file.
inline constexpr std::int64_t kPakMaxEntries = 65536;

// One directory entry as the reader hands it out.
struct PakEntry {
  std::string Name;  // up to the first NUL, trailing spaces removed; compared exactly
  std::int32_t FilePos = 0;
  std::int32_t FileLen = 0;
};

// Which file a reader opened, as found when it was opened: enough to tell another pack, or the same pack
// changed since, from it without reading its data.
struct PakIdentity {
  std::int64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modifiedNs = 0;     // last change of the contents
  std::int64_t changedNs = 0;      // last change of the contents or of the file's metadata
  std::uint64_t headerDigest = 0;  // of the header and the whole directory (FNV-1a, 64 bits)
};

// How SaveFileFromPAK treats an existing file at the target path.
enum class SaveMode {
  Replace,    // overwrite a regular file (never follows a symbolic link at the target)
  FreshOnly,  // the target must not exist yet: nothing planted there is ever written through
};

class qvtPAK {
 public:
  // Reads and checks the header and the whole directory of the pack at PAKpath. On success FileLoaded()
  // becomes PAKpath; on failure the reader keeps whatever pack it held before and says what is wrong.
  PakStatus OpenQ2Pak(const std::filesystem::path& PAKpath);

  // The last valid entry index (the number of entries minus one; -1 for an empty directory), so callers
  // iterate `for (id = 0; id <= NumEntrys(); ++id)`.
  std::int32_t NumEntrys() const { return static_cast<std::int32_t>(Entries.size()) - 1; }

  // Entry accessors; an id outside 0..NumEntrys() is a caller error and throws std::out_of_range.
  const std::string& EntryName(std::int32_t id) const { return Entry(id).Name; }
  std::int32_t EntryOffset(std::int32_t id) const { return Entry(id).FilePos; }
  std::int32_t EntrySize(std::int32_t id) const { return Entry(id).FileLen; }

  // The last entry with exactly this name (a later duplicate hides an earlier one), if any.
  std::optional<std::int32_t> FindEntry(std::string_view name) const;

  // Full path of the pack that was opened successfully; empty until then.
  const std::string& FileLoaded() const { return FileLoadedPath; }
  // The file that was opened successfully.
  const PakIdentity& Identity() const { return Opened; }

  // Copies the data of entry id to SaveToPath. The pack is opened anew and must still be the file that
  // OpenQ2Pak checked; the copy goes in pieces, so no entry is ever held in memory whole.
  PakStatus SaveFileFromPAK(std::int32_t id, const std::filesystem::path& SaveToPath,
                            SaveMode mode = SaveMode::Replace) const;

  // Reads the data of entry id into memory, provided it is at most maxBytes long.
  PakStatus ReadEntry(std::int32_t id, std::int64_t maxBytes, std::vector<std::uint8_t>& bytes) const;

 private:
  const PakEntry& Entry(std::int32_t id) const;
  // Opens the pack again and makes sure it is still the same, unchanged file; returns the descriptor or -1.
  int ReopenPack(std::string& error) const;

  // Header copy, as read.
  char Ident[4] = {};
  std::int32_t DirOffset = 0;
  std::int32_t DirLength = 0;

  std::vector<PakEntry> Entries;  // the directory in file order
  std::string FileLoadedPath;

  // Identity of the checked file, so a pack swapped or cut short after opening is noticed.
  PakIdentity Opened;
};

// A name or other text from a pack, made safe to print: bytes outside printable ASCII become \xNN.
std::string PrintableName(std::string_view name);

}  // namespace quindora
