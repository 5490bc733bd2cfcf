// Builds resource packs byte by byte for the tests, including broken ones, and a private scratch folder.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quindora::testing {

// One directory entry: the raw 56-byte name field (shorter names are padded with `pad`) and its data.
// Position and length follow the data unless overridden, which is how broken entries are made.
struct TestEntry {
  TestEntry(std::string name, std::string data, std::optional<std::int32_t> filePos = std::nullopt,
            std::optional<std::int32_t> fileLen = std::nullopt, char pad = '\0')
      : name(std::move(name)), data(std::move(data)), filePos(filePos), fileLen(fileLen), pad(pad) {}
  std::string name;
  std::string data;
  std::optional<std::int32_t> filePos;
  std::optional<std::int32_t> fileLen;
  char pad;
};

inline void PutLittleEndian32(std::string& bytes, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((bits >> shift) & 0xFF);
}

// Header, then every entry's data in order, then the directory; the header's fields may be overridden.
inline std::string BuildPack(const std::vector<TestEntry>& entries, const std::string& ident = "PACK",
                             std::optional<std::int32_t> dirOffset = std::nullopt,
                             std::optional<std::int32_t> dirLength = std::nullopt) {
  std::string data;
  std::vector<std::int32_t> positions;
  for (const TestEntry& entry : entries) {
    positions.push_back(static_cast<std::int32_t>(12 + data.size()));
    data += entry.data;
  }
  std::string directory;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string name = entries[i].name.substr(0, 56);
    name.resize(56, entries[i].pad);
    directory += name;
    PutLittleEndian32(directory, entries[i].filePos.value_or(positions[i]));
    PutLittleEndian32(directory,
                      entries[i].fileLen.value_or(static_cast<std::int32_t>(entries[i].data.size())));
  }
  std::string pack = ident.substr(0, 4);
  PutLittleEndian32(pack, dirOffset.value_or(static_cast<std::int32_t>(12 + data.size())));
  PutLittleEndian32(pack, dirLength.value_or(static_cast<std::int32_t>(directory.size())));
  return pack + data + directory;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder under the system's temporary folder, removed with everything in it afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quindora-pak-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) != nullptr ? std::filesystem::path(pattern) : std::filesystem::path();
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Every file, folder and link under root (links not followed), as "relative path" or
// "relative path -> link target", with each regular file's contents, so any change shows.
inline std::set<std::string> Snapshot(const std::filesystem::path& root) {
  std::set<std::string> seen;
  std::error_code failure;
  for (auto it = std::filesystem::recursive_directory_iterator(root, failure);
       it != std::filesystem::recursive_directory_iterator(); it.increment(failure)) {
    const std::filesystem::path relative = it->path().lexically_relative(root);
    if (it->is_symlink()) {
      seen.insert(relative.string() + " -> " + std::filesystem::read_symlink(it->path()).string());
    } else if (it->is_regular_file()) {
      seen.insert(relative.string() + " = " + ReadFile(it->path()));
    } else {
      seen.insert(relative.string() + "/");
    }
  }
  return seen;
}

}  // namespace quindora::testing
