// Unpacks the resource pack into the per-user folder tree res/ that the asset loader reads, and removes it.
//
// The tree appears whole or not at all: entries go into a fresh private folder beside res/ that is renamed
// into place as the last step, so the marker file res/Sounds/CARD_FLIP.WAV always means "complete".
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_headers.h"
#include "resources/file_handle.h"
#include "resources/pak_file.h"

namespace quindora {

// The pack's file name beside the executable.
inline constexpr std::string_view PakFileName = "res078.pak";

// The per-user folder that holds res/: $XDG_CACHE_HOME/quindora, else $HOME/.cache/quindora; nothing when
// neither variable gives an absolute path.
std::optional<std::filesystem::path> DefaultResourceBase();

// base/res, and the marker whose presence means a complete unpacked set: base/res/Sounds/CARD_FLIP.WAV.
std::filesystem::path ResourceRoot(const std::filesystem::path& base);
std::filesystem::path MarkerFile(const std::filesystem::path& base);

// The folders under res/, in the order they are created.
inline constexpr std::string_view kResourceFolders[] = {"fntFonts", "Sounds", "Bitmaps",
                                                        "Napoli",   "Camoin", "Grafop"};

// Turns the table background's JPEG into the bytes of a Windows BMP file, or says why it cannot.
struct PictureConversion {
  std::vector<std::uint8_t> bmp;
  std::string error;  // empty on success
};
using JpegToBmp = std::function<PictureConversion(std::span<const std::uint8_t> jpeg)>;

// What UnpackResources did.
struct [[nodiscard]] UnpackOutcome {
  std::string error;                  // empty on success; else one sentence naming the pack and the fault
  bool reused = false;                // a complete set was already there and the pack was not read
  std::vector<std::string> warnings;  // entries that were skipped, one sentence each
  // The bytes written as res/Bitmaps/Back_800x600.bmp when this unpack converted them from the JPEG, so
  // the loader need not read back the file just written; empty otherwise.
  std::vector<std::uint8_t> backgroundBmp;
  bool ok() const { return error.empty(); }
  explicit operator bool() const { return ok(); }
};

// Makes sure a complete set of the pack's files lies under base/res (creating base private to the user if
// needed): reuses a complete set unpacked from this very pack, unchanged since (the set records which pack
// it came from), else checks the whole pack, unpacks it and converts every "Back_800x600.jpg" to
// "Back_800x600.bmp" beside it with `convert`. On failure nothing is left behind.
UnpackOutcome UnpackResources(const std::filesystem::path& PAKpath, const std::filesystem::path& base,
                              const JpegToBmp& convert);

// Deletes base/res and its folders. Without the marker file it does nothing unless ForceCleanup is set
// (then it also clears what an interrupted unpack left). Symbolic links are removed, never followed.
PakStatus RemoveResourceFolders(const std::filesystem::path& base, bool ForceCleanup = false);

// Held by a starting game from before it unpacks until it has loaded and removed the unpacked set, so a
// second game started at the same moment waits instead of loading from folders the first one removes.
// Other games are kept out through a lock file in base, which goes when the session ends.
class ResourceSession {
 public:
  ResourceSession() = default;
  ResourceSession(ResourceSession&& other) noexcept = default;
  ResourceSession& operator=(ResourceSession&& other) noexcept;
  ~ResourceSession() { End(); }

  // Creates base if needed (private to the user) and waits at most `patience` for another game's session
  // to end. A session that could not be had is not held, and the game goes on without it: a game that
  // hangs while loading must not keep every later start from running.
  static ResourceSession Begin(const std::filesystem::path& base, std::chrono::milliseconds patience);
  bool held() const { return lock_ != nullptr; }
  void End();

 private:
  std::unique_ptr<FileHandle> lock_;
  std::filesystem::path lockPath_;
};

}  // namespace quindora
