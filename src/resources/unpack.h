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
  bool folderFault = false;           // the fault is the folder's (read-only, full, ...), not the pack's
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

// Where a game whose shared folder is busy or unusable makes a private folder: $XDG_RUNTIME_DIR when it
// names a folder, else the system's temporary folder.
std::filesystem::path PrivateFolderParent();

// One starting game's claim on a set of unpacked files, from before it unpacks until it has loaded them
// and removed them. Each game's set is its own, whatever the timing:
// - The shared per-user folder `base` is the game's while it holds the lock file there (a second game
//   started at the same moment waits up to `patience` for it); nobody else unpacks, reuses or removes a
//   set in it meanwhile.
// - A game that cannot have it in time (another live game keeps it: it stalled while loading), or whose
//   `base` cannot be used (not a folder, read-only, full), unpacks into a private folder of its own
//   instead, made like mkdtemp (a fresh name, mode 0700) and removed whole when the session ends.
// A game that stalls therefore keeps no later start from running, and never loses its set to one.
class ResourceSession {
 public:
  ResourceSession() = default;
  // A moved-from session holds nothing, so its end removes nothing.
  ResourceSession(ResourceSession&& other) noexcept { *this = std::move(other); }
  ResourceSession& operator=(ResourceSession&& other) noexcept;
  ~ResourceSession() { End(); }

  static ResourceSession Begin(const std::filesystem::path& base, std::chrono::milliseconds patience,
                               const std::filesystem::path& privateParent = PrivateFolderParent());

  // UnpackResources into Base(). When the fault lies with the shared folder (it cannot be written), the
  // session moves to a private folder and unpacks there; the outcome's warnings then say so.
  UnpackOutcome Unpack(const std::filesystem::path& PAKpath, const JpegToBmp& convert);

  // The folder this game's res/ lies in; empty when no folder at all could be had.
  const std::filesystem::path& Base() const { return base_; }
  // Whether this game holds the shared folder (else its folder is private, or there is none).
  bool held() const { return lock_ != nullptr; }
  bool isPrivate() const { return !privateFolder_.empty(); }
  // Releases the shared folder, or removes the private one with everything in it.
  void End();

 private:
  // Gives up the shared folder (when held) and makes a private one; false, with `why`, when it cannot.
  bool MovePrivate(std::string& why);

  std::unique_ptr<FileHandle> lock_;
  std::filesystem::path lockPath_;
  std::filesystem::path base_;
  std::filesystem::path privateParent_;
  std::filesystem::path privateFolder_;
  std::string notice_;  // why a private folder is used, when the shared one could not be
};

}  // namespace quindora
