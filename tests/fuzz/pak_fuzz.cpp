// libFuzzer target: any bytes as a resource pack go through the reader and the unpacker, which must
// refuse or unpack them without crashing and without writing anywhere but the unpack folder.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "platform/file_headers.h"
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

// Stands in for SDL's decoder: fails on some inputs, succeeds with a few bytes on others.
quindora::PictureConversion FakeConversion(std::span<const std::uint8_t> jpeg) {
  if (jpeg.size() % 3 == 0) return {{}, "undecodable"};
  return {std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + std::min<std::size_t>(jpeg.size(), 16)), ""};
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
  const quindora::UnpackOutcome outcome = quindora::UnpackResources(space.pack, space.base, FakeConversion);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Workspace space;
  {
    std::ofstream out(space.pack, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The header readers that stand between a pack's pictures and sounds and the decoders.
  (void)quindora::JpegFrameSize(std::span(data, size));
  (void)quindora::ReadBmpHeader(std::span(data, size));
  (void)quindora::WaveProblem(std::span(data, size));
  CheckReader(space, size);
  CheckUnpacker(space);
  return 0;
}
