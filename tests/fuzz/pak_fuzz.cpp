// libFuzzer target for everything the game reads from its pack: the first input byte chooses what the rest
// is handed to (a whole pack to the reader and unpacker, a BMP or WAV header to its reader, a JPEG to the
// real decoder), each of which must refuse or take the bytes without crashing, leaking, or writing
// anywhere but the unpack folder.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "platform/file_headers.h"
#include "resources/jpeg_to_bmp.h"
#include "resources/pak_file.h"
#include "resources/unpack.h"

namespace {

namespace fs = std::filesystem;

// A private folder for this fuzzing process: the pack file, a copy target, and the unpack base.
struct Workspace {
  Workspace() {
    std::string pattern = (fs::temp_directory_path() / "quindora-pak-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    pack = root / "res078.pak";
    copy = root / "entry.out";
    base = root / "cache";
  }
  ~Workspace() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root, pack, copy, base;
};

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "pak_fuzz: %s\n", what);
    std::abort();
  }
}

// Every path under root is the pack, the copy target, or lies in base (nothing escaped).
void RequireNothingOutsideBase(const Workspace& space) {
  std::error_code failure;
  for (auto it = fs::recursive_directory_iterator(space.root, failure);
       it != fs::recursive_directory_iterator(); it.increment(failure)) {
    const fs::path& path = it->path();
    if (path == space.pack || path == space.copy || path == space.base) continue;
    const fs::path relative = path.lexically_relative(space.base);
    Require(!relative.empty() && *relative.begin() != "..", "a file was written outside the unpack folder");
  }
}

void CheckReader(const Workspace& space, std::size_t size) {
  quindora::qvtPAK pak;
  if (!pak.OpenQ2Pak(space.pack)) {
    Require(pak.FileLoaded().empty() && pak.NumEntrys() == -1, "a refused pack left entries behind");
    return;
  }
  for (std::int32_t id = 0; id <= pak.NumEntrys(); ++id) {
    Require(pak.EntryName(id).size() <= quindora::kPakNameSize, "an entry name is longer than its field");
    Require(pak.EntryOffset(id) >= 0 && pak.EntrySize(id) >= 0, "an entry with a negative offset or size");
    Require(std::uint64_t(pak.EntryOffset(id)) + std::uint64_t(pak.EntrySize(id)) <= size,
            "an entry reaches past the end of the pack");
  }
  if (pak.NumEntrys() >= 0) {
    const std::int32_t last = pak.NumEntrys();
    Require(pak.SaveFileFromPAK(last, space.copy).ok(), "a checked entry could not be copied");
    Require(fs::file_size(space.copy) == std::uintmax_t(pak.EntrySize(last)), "the copy has the wrong size");
  }
}

void CheckUnpacker(const Workspace& space) {
  const quindora::UnpackOutcome outcome = quindora::UnpackResources(space.pack, space.base, quindora::ConvertJpegToBmp);
  Require(!outcome.reused, "a set was reused although every run cleans up");
  if (outcome) {
    Require(fs::is_regular_file(fs::symlink_status(quindora::MarkerFile(space.base))),
            "unpacked without marker");
  } else {
    Require(!fs::exists(fs::symlink_status(quindora::ResourceRoot(space.base))), "a refused pack left res/");
  }
  RequireNothingOutsideBase(space);
  Require(quindora::RemoveResourceFolders(space.base, true).ok(), "the unpacked set could not be removed");
  Require(fs::is_empty(space.base), "something was left in the unpack folder");
}

void CheckBmpHeader(std::span<const std::uint8_t> bytes) {
  const std::optional<quindora::BmpHeader> header = quindora::ReadBmpHeader(bytes);
  if (header) Require(header->height >= 0, "a BMP header gave a negative height");
}

void CheckJpeg(std::span<const std::uint8_t> jpeg) {
  // As the unpacker does: the frame header decides before anything is decoded.
  const std::optional<quindora::PictureSize> size = quindora::JpegFrameSize(jpeg);
  if (!size || size->width > quindora::kMaxPictureSide || size->height > quindora::kMaxPictureSide) return;
  const quindora::PictureConversion converted = quindora::ConvertJpegToBmp(jpeg);
  Require(converted.error.empty() != converted.bmp.empty(), "a conversion gave both or neither a BMP and an error");
  if (!converted.bmp.empty()) {
    const std::optional<quindora::BmpHeader> header = quindora::ReadBmpHeader(converted.bmp);
    Require(header && header->width == size->width && header->height == size->height,
            "the BMP made of a JPEG does not have the JPEG's size");
  }
}

// What the first byte chooses.
enum Target : std::uint8_t { kPack, kBmpHeader, kWaveHeader, kJpeg, kTargets };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  switch (static_cast<Target>(data[0] % kTargets)) {
    case kPack: {
      static const Workspace space;
      {
        std::ofstream out(space.pack, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(rest.data()), static_cast<std::streamsize>(rest.size()));
      }
      CheckReader(space, rest.size());
      CheckUnpacker(space);
      break;
    }
    case kBmpHeader:
      CheckBmpHeader(rest);
      break;
    case kWaveHeader:
      (void)quindora::WaveProblem(rest);
      break;
    case kJpeg:
    case kTargets:
      CheckJpeg(rest);
      break;
  }
  return 0;
}
