// Unpacking the resource pack into base/res and removing it again, with every entry name checked first.
#include "resources/unpack.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <utility>

#include "i18n/i18n.h"
#include "resources/file_handle.h"
#include "resources/file_io.h"

namespace quindora {
namespace {

namespace fs = std::filesystem;

// Entry-name prefixes and the folders under res/ they name, tested in this order.
struct FolderPrefix {
  std::string_view prefix;
  std::string_view folder;
};
constexpr FolderPrefix kFolderPrefixes[] = {
    {"fntFonts_", "fntFonts"}, {"Sounds_", "Sounds"}, {"Bitmaps_", "Bitmaps"},
    {"Napoli_", "Napoli"},     {"Camoin_", "Camoin"}, {"Grafop_", "Grafop"},
};
// Entries whose names begin with this are markers inside the pack and are never extracted.
constexpr std::string_view kMarkerEntryPrefix = "dumm";

constexpr std::string_view kMarkerFolder = "Sounds";
constexpr std::string_view kMarkerName = "CARD_FLIP.WAV";
constexpr std::string_view kBackgroundJpeg = "Back_800x600.jpg";
constexpr std::string_view kBackgroundBmp = "Back_800x600.bmp";
constexpr std::string_view kBackgroundFolder = "Bitmaps";  // where the asset loader reads the background

// An interrupted unpack leaves a folder with this prefix beside res/; it is never trusted.
constexpr std::string_view kUnpackFolderPrefix = "res.unpack-";

// Written into res/ beside the six folders: which pack the set was unpacked from.
constexpr std::string_view kOriginName = "pack-origin";

// The lock file a starting game holds until its unpacked set is loaded and gone.
constexpr std::string_view kSessionLockName = "session.lock";

// The background is one 800 x 600 picture: a file far beyond that is not ours to decode (its side is
// checked against kMaxPictureSide from the frame header).
constexpr std::int64_t kMaxBackgroundBytes = 16 * 1024 * 1024;

// Why a file name (the entry name without its folder prefix) may not be created in its folder, if it may
// not: a pattern for the pack (%1$s) and the entry (%2$s).
const char* FileNameProblem(std::string_view file) {
  if (file.empty()) return N_("resource pack %1$s is damaged: %2$s has no file name after its folder prefix.");
  if (file == "." || file == "..") return N_("resource pack %1$s is damaged: %2$s names a folder instead of a file.");
  for (const char c : file) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\') {
      return N_("resource pack %1$s is damaged: %2$s would leave its folder (it contains a path separator).");
    }
    if (byte < 0x20 || byte == 0x7F) return N_("resource pack %1$s is damaged: %2$s contains a control character.");
    if (byte >= 0x80) return N_("resource pack %1$s is damaged: %2$s contains a character outside ASCII.");
  }
  return nullptr;
}

bool IsRealDirectory(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A complete set: res/ and res/Sounds are real folders (no links) and the marker is a regular file there.
bool IsCompleteSet(const fs::path& base) {
  const fs::path root = ResourceRoot(base);
  return IsRealDirectory(root) && IsRealDirectory(root / kMarkerFolder) && IsRegularFile(MarkerFile(base));
}

// What a set unpacked from this pack records about it: where it lies, and what the file looked like when
// read (its size, place on the disk, modification and change times, header and directory). A set is
// reused only for the very same pack file, unchanged; any doubt unpacks afresh, which is always safe.
std::string PackOrigin(const qvtPAK& pak) {
  const PakIdentity& file = pak.Identity();
  char digest[17];
  std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(file.headerDigest));
  return "pack " + fs::absolute(fs::path(pak.FileLoaded())).lexically_normal().string() + "\n" + "size " +
         std::to_string(file.size) + "\n" + "file " + std::to_string(file.device) + ":" +
         std::to_string(file.inode) + "\n" + "modified " + std::to_string(file.modifiedNs) + "\n" +
         "changed " + std::to_string(file.changedNs) + "\n" + "directory " + digest + "\n";
}

// Whether the set at base/res records exactly this origin (a set without a record is from elsewhere).
bool RecordsOrigin(const fs::path& base, const std::string& origin) {
  const fs::path record = ResourceRoot(base) / kOriginName;
  if (!IsRegularFile(record)) return false;
  FileHandle file(::open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0) return false;
  std::string recorded(origin.size() + 1, '\0');  // one byte more shows a longer record
  const std::int64_t done = ReadAt(file.get(), recorded.data(), recorded.size(), 0);
  return done == static_cast<std::int64_t>(origin.size()) && recorded.compare(0, origin.size(), origin) == 0;
}

// Removes a file, a link (not what it points to) or a whole folder tree; true when nothing is left.
bool RemovePath(const fs::path& path, std::string& error) {
  std::error_code failure;
  fs::remove_all(path, failure);
  if (failure) {
    error = Printf(_("cannot remove %s: %s."), Quoted(path).c_str(), failure.message().c_str());
    return false;
  }
  return true;
}

// Makes base exist as a real folder of this user that no one else may write to; missing folders on the way
// are created private (0700), as the per-user cache folder should be.
PakStatus PreparePrivateBase(const fs::path& base) {
  if (base.empty()) return {_("no folder was given to unpack the resources into."), true};
  const fs::path absolute = fs::absolute(base);
  fs::path partial;
  for (const fs::path& part : absolute) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      return {SystemFailure(N_("cannot create the folder %s: %s."), partial), true};
    }
  }
  struct stat info {};
  if (::lstat(absolute.c_str(), &info) != 0) {
    return {SystemFailure(N_("cannot examine the folder %s: %s."), absolute), true};
  }
  const std::string folder = Quoted(absolute);
  if (!S_ISDIR(info.st_mode)) {
    return {Printf(_("the resource folder %s is not a folder."), folder.c_str()), true};
  }
  if (info.st_uid != ::geteuid()) {
    return {Printf(_("the resource folder %s belongs to another user."), folder.c_str()), true};
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return {Printf(_("the resource folder %s may be written by other users."), folder.c_str()), true};
  }
  return {};
}

// Holds an exclusive lock on the base folder, so two starting games never unpack over each other.
class BaseLock {
 public:
  explicit BaseLock(const fs::path& base)
      : folder_(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {
    if (folder_.get() < 0) return;
    while (::flock(folder_.get(), LOCK_EX) != 0) {
      if (errno != EINTR) return;
    }
    locked_ = true;
  }
  bool locked() const { return locked_; }

 private:
  FileHandle folder_;
  bool locked_ = false;
};

// Removes what an interrupted unpack left beside res/.
bool RemoveUnpackLeftovers(const fs::path& base, std::string& error) {
  std::error_code failure;
  std::vector<fs::path> leftovers;
  for (const fs::directory_entry& item : fs::directory_iterator(base, failure)) {
    if (item.path().filename().string().starts_with(kUnpackFolderPrefix)) leftovers.push_back(item.path());
  }
  if (failure) {
    error = Printf(_("cannot list the folder %s: %s."), Quoted(base).c_str(), failure.message().c_str());
    return false;
  }
  for (const fs::path& leftover : leftovers) {
    if (!RemovePath(leftover, error)) return false;
  }
  return true;
}

// One file to create in the unpack folder: an entry's data, or the BMP made from a background JPEG.
struct UnpackStep {
  std::int32_t id = 0;  // the entry it comes from
  bool convertsJpeg = false;
  std::string folder;
  std::string file;
};

// Everything the pack will produce, decided and checked before anything is written.
struct UnpackPlan {
  std::vector<UnpackStep> steps;  // in directory order; where two write the same file, only the later one
  std::map<std::int32_t, std::vector<std::uint8_t>> jpegs;  // background JPEGs by entry, read and checked
  std::vector<std::string> warnings;
};

PakStatus PlanUnpack(const qvtPAK& pak, UnpackPlan& plan) {
  const std::string pack = Quoted(pak.FileLoaded());
  std::vector<UnpackStep> steps;
  std::map<std::pair<std::string, std::string>, std::size_t> lastWriter;
  const auto addStep = [&](UnpackStep step) {
    lastWriter[{step.folder, step.file}] = steps.size();
    steps.push_back(std::move(step));
  };

  for (std::int32_t id = 0; id <= pak.NumEntrys(); ++id) {
    const std::string& name = pak.EntryName(id);
    if (name.empty()) {
      return {Printf(_("resource pack %s is damaged: entry %d has an empty name."), pack.c_str(), id)};
    }
    if (name.starts_with(kMarkerEntryPrefix)) continue;

    const auto prefix = std::find_if(std::begin(kFolderPrefixes), std::end(kFolderPrefixes),
                                     [&](const FolderPrefix& p) { return name.starts_with(p.prefix); });
    if (prefix == std::end(kFolderPrefixes)) {
      plan.warnings.push_back(Printf(_("resource pack %s: %s has no known folder prefix and was skipped."),
                                     pack.c_str(), EntryLabel(id, name).c_str()));
      continue;
    }
    const std::string file = name.substr(prefix->prefix.size());
    if (const char* problem = FileNameProblem(file)) {
      return {Printf(_(problem), pack.c_str(), EntryLabel(id, name).c_str())};
    }
    addStep({id, false, std::string(prefix->folder), file});

    const auto first = file.find_first_not_of(' ');
    if (first != std::string::npos && std::string_view(file).substr(first) == kBackgroundJpeg) {
      std::vector<std::uint8_t> jpeg;
      if (PakStatus read = pak.ReadEntry(id, kMaxBackgroundBytes, jpeg); !read) return read;
      const std::optional<PictureSize> size = JpegFrameSize(jpeg);
      if (!size) {
        return {Printf(_("resource pack %s is damaged: %s is not a JPEG picture."), pack.c_str(),
                       EntryLabel(id, name).c_str())};
      }
      if (size->width > kMaxPictureSide || size->height > kMaxPictureSide) {
        return {Printf(_("resource pack %s is damaged: %s claims a picture of %d x %d pixels, more than the "
                         "%d x %d the game takes."),
                       pack.c_str(), EntryLabel(id, name).c_str(), static_cast<int>(size->width),
                       static_cast<int>(size->height), static_cast<int>(kMaxPictureSide),
                       static_cast<int>(kMaxPictureSide))};
      }
      plan.jpegs[id] = std::move(jpeg);
      addStep({id, true, std::string(prefix->folder), std::string(kBackgroundBmp)});
    }
  }

  for (std::size_t at = 0; at < steps.size(); ++at) {
    if (lastWriter[{steps[at].folder, steps[at].file}] == at) plan.steps.push_back(std::move(steps[at]));
  }
  const bool hasMarker = std::any_of(plan.steps.begin(), plan.steps.end(), [](const UnpackStep& step) {
    return !step.convertsJpeg && step.folder == kMarkerFolder && step.file == kMarkerName;
  });
  if (!hasMarker) {
    return {Printf(_("resource pack %s holds no entry \"Sounds_CARD_FLIP.WAV\": it is not the game's resource "
                     "pack."),
                   pack.c_str())};
  }
  return {};
}

PakStatus WriteFreshFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
  FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.get() < 0) return {SystemFailure(N_("cannot create %s: %s."), path), true};
  if (!WriteAll(file.get(), bytes.data(), bytes.size()) || !file.Close()) {
    return {SystemFailure(N_("cannot write %s: %s."), path), true};
  }
  return {};
}

// Creates the folders and files of the plan inside the fresh private folder `into`; keeps the bytes of
// the table background's BMP in `backgroundBmp` when it is converted here.
PakStatus WritePlan(const qvtPAK& pak, const UnpackPlan& plan, const fs::path& into, const JpegToBmp& convert,
                    std::vector<std::uint8_t>& backgroundBmp) {
  for (const std::string_view folder : kResourceFolders) {
    const fs::path path = into / folder;
    if (::mkdir(path.c_str(), 0700) != 0) return {SystemFailure(N_("cannot create the folder %s: %s."), path), true};
  }
  for (const UnpackStep& step : plan.steps) {
    const fs::path target = into / step.folder / step.file;
    if (!step.convertsJpeg) {
      if (PakStatus saved = pak.SaveFileFromPAK(step.id, target, SaveMode::FreshOnly); !saved) return saved;
      continue;
    }
    const std::string label = EntryLabel(step.id, pak.EntryName(step.id));
    if (!convert) return {Printf(_("no picture converter was given for %s."), label.c_str())};
    PictureConversion bmp = convert(plan.jpegs.at(step.id));
    if (!bmp.error.empty() || bmp.bmp.empty()) {
      const std::string why = bmp.error.empty() ? std::string(_("no picture came out")) : bmp.error;
      return {Printf(_("resource pack %s: %s cannot be turned into a BMP: %s"), Quoted(pak.FileLoaded()).c_str(),
                     label.c_str(), why.c_str())};
    }
    if (PakStatus written = WriteFreshFile(target, bmp.bmp); !written) return written;
    if (step.folder == kBackgroundFolder && step.file == kBackgroundBmp) backgroundBmp = std::move(bmp.bmp);
  }
  return {};
}

UnpackOutcome Failure(std::string error, bool folderFault = false) {
  UnpackOutcome outcome;
  outcome.error = std::move(error);
  outcome.folderFault = folderFault;
  return outcome;
}

UnpackOutcome Failure(const PakStatus& status) { return Failure(status.error, status.folderFault); }

}  // namespace

std::optional<fs::path> DefaultResourceBase() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && fs::path(cache).is_absolute()) return fs::path(cache) / "quindora";
  const char* home = std::getenv("HOME");
  if (home != nullptr && fs::path(home).is_absolute()) return fs::path(home) / ".cache" / "quindora";
  return std::nullopt;
}

fs::path ResourceRoot(const fs::path& base) { return base / "res"; }

fs::path MarkerFile(const fs::path& base) { return ResourceRoot(base) / kMarkerFolder / kMarkerName; }

UnpackOutcome UnpackResources(const fs::path& PAKpath, const fs::path& base, const JpegToBmp& convert) {
  UnpackOutcome outcome;
  if (PakStatus prepared = PreparePrivateBase(base); !prepared) return Failure(prepared);
  const BaseLock lock(base);
  if (!lock.locked())
    return Failure(SystemFailure(N_("cannot lock the resource folder %s: %s."), base), true);

  std::string error;
  if (!RemoveUnpackLeftovers(base, error)) return Failure(error, true);

  qvtPAK pak;
  if (PakStatus opened = pak.OpenQ2Pak(PAKpath); !opened) return Failure(opened);
  // A complete set left by a run that ended early is reused only when it came from this very pack.
  const std::string origin = PackOrigin(pak);
  if (IsCompleteSet(base) && RecordsOrigin(base, origin)) {
    outcome.reused = true;
    return outcome;
  }
  UnpackPlan plan;
  if (PakStatus planned = PlanUnpack(pak, plan); !planned) return Failure(planned);
  outcome.warnings = std::move(plan.warnings);

  // Whatever lies at res/ now is not a complete set: it goes before the new set takes its place.
  const fs::path root = ResourceRoot(base);
  if (!RemovePath(root, error)) return Failure(error, true);

  std::string pattern = (base / kUnpackFolderPrefix).string() + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    return Failure(SystemFailure(N_("cannot create a folder in %s to unpack into: %s."), base), true);
  }
  const fs::path unpacking = pattern;
  PakStatus written = WritePlan(pak, plan, unpacking, convert, outcome.backgroundBmp);
  if (written) {
    const std::string_view record = origin;
    written = WriteFreshFile(unpacking / kOriginName,
                             std::span(reinterpret_cast<const std::uint8_t*>(record.data()), record.size()));
  }
  if (written && ::rename(unpacking.c_str(), root.c_str()) != 0) {
    written = {SystemFailure(N_("cannot move the unpacked resources into %s: %s."), root), true};
  }
  if (!written) {
    std::string ignored;
    RemovePath(unpacking, ignored);
    return Failure(written);
  }
  return outcome;
}

PakStatus RemoveResourceFolders(const fs::path& base, bool ForceCleanup) {
  if (!ForceCleanup && !IsCompleteSet(base)) return {};
  if (!IsRealDirectory(base)) return {};
  const BaseLock lock(base);
  if (!lock.locked()) return {SystemFailure(N_("cannot lock the resource folder %s: %s."), base)};

  std::string error;
  const fs::path root = ResourceRoot(base);
  if (IsRealDirectory(root)) {
    for (const std::string_view folder : {"Sounds", "Bitmaps", "fntFonts", "Napoli", "Camoin", "Grafop"}) {
      if (!RemovePath(root / folder, error)) return {error};
    }
  }
  // res/ itself, or whatever stands in its place (a planted link is removed, not followed).
  if (!RemovePath(root, error)) return {error};
  if (ForceCleanup && !RemoveUnpackLeftovers(base, error)) return {error};
  return {};
}

fs::path PrivateFolderParent() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && fs::path(runtime).is_absolute() && IsRealDirectory(runtime)) return runtime;
  std::error_code error;
  fs::path temporary = fs::temp_directory_path(error);
  return error ? fs::path("/tmp") : temporary;
}

ResourceSession& ResourceSession::operator=(ResourceSession&& other) noexcept {
  if (this != &other) {
    End();
    lock_ = std::move(other.lock_);
    lockPath_ = std::move(other.lockPath_);
    base_ = std::move(other.base_);
    privateParent_ = std::move(other.privateParent_);
    privateFolder_ = std::move(other.privateFolder_);
    notice_ = std::move(other.notice_);
    other.lockPath_.clear();
    other.base_.clear();
    other.privateFolder_.clear();
    other.notice_.clear();
  }
  return *this;
}

ResourceSession ResourceSession::Begin(const fs::path& base, std::chrono::milliseconds patience,
                                       const fs::path& privateParent) {
  ResourceSession session;
  session.privateParent_ = privateParent;
  std::string why;
  if (PakStatus prepared = PreparePrivateBase(base); !prepared) {
    why = prepared.error;
  } else {
    const fs::path path = base / kSessionLockName;
    // Polled rather than blocking, so the wait has an end.
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    for (;;) {
      auto lock =
          std::make_unique<FileHandle>(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (lock->get() < 0) {
        why = SystemFailure(N_("cannot create %s: %s."), path);
        break;
      }
      if (::flock(lock->get(), LOCK_EX | LOCK_NB) == 0) {
        // The game that held the lock removes the file before letting go: a lock on a file that is no
        // longer at the path keeps nobody out, so open the one there now and try again.
        struct stat held {};
        struct stat there {};
        if (::fstat(lock->get(), &held) == 0 && ::lstat(path.c_str(), &there) == 0 &&
            held.st_dev == there.st_dev && held.st_ino == there.st_ino) {
          session.lock_ = std::move(lock);
          session.lockPath_ = path;
          session.base_ = base;
          return session;
        }
      } else if (errno != EWOULDBLOCK && errno != EINTR) {
        why = SystemFailure(N_("cannot lock %s: %s."), path);
        break;
      }
      // Still held by another game after all this time: that game is alive (a lock goes with its
      // process) and its set is its own, so this game takes a folder of its own, without a word.
      if (std::chrono::steady_clock::now() >= giveUp) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (!why.empty()) session.notice_ = why;
  std::string failure;
  if (!session.MovePrivate(failure)) session.notice_ = failure;
  return session;
}

bool ResourceSession::MovePrivate(std::string& why) {
  if (lock_ != nullptr) {
    ::unlink(lockPath_.c_str());
    lock_.reset();
  }
  base_.clear();
  std::string pattern = (privateParent_ / "quindora-XXXXXX").string();
  if (privateParent_.empty() || ::mkdtemp(pattern.data()) == nullptr) {
    why = notice_.empty()
              ? SystemFailure(N_("cannot create a private folder in %s: %s."), privateParent_)
              : notice_ + " " + SystemFailure(N_("Cannot create a private folder in %s either: %s."), privateParent_);
    return false;
  }
  privateFolder_ = pattern;
  base_ = privateFolder_;
  return true;
}

UnpackOutcome ResourceSession::Unpack(const fs::path& PAKpath, const JpegToBmp& convert) {
  if (base_.empty()) {
    return Failure(Printf(_("no folder can be had for the unpacked pictures and sounds: %s"), notice_.c_str()),
                   true);
  }
  UnpackOutcome outcome = UnpackResources(PAKpath, base_, convert);
  if (!outcome.ok() && outcome.folderFault && !isPrivate()) {
    // A read-only or full cache folder is needed only while starting: a private folder serves as well.
    notice_ = outcome.error;
    std::string why;
    if (!MovePrivate(why)) {
      outcome.error += " " + why;
      return outcome;
    }
    outcome = UnpackResources(PAKpath, base_, convert);
  }
  if (isPrivate() && !notice_.empty()) {
    outcome.warnings.insert(outcome.warnings.begin(),
                            notice_ + " " +
                                Printf(_("The pictures and sounds are unpacked into the private folder %s instead, "
                                         "which goes when the game has loaded them."),
                                       Quoted(privateFolder_).c_str()));
  }
  return outcome;
}

void ResourceSession::End() {
  if (lock_ != nullptr) {
    ::unlink(lockPath_.c_str());  // while still locked, so no one can take a lock on a file about to go
    lock_.reset();
  }
  if (!privateFolder_.empty()) {
    std::string ignored;
    RemovePath(privateFolder_, ignored);
    privateFolder_.clear();
  }
  base_.clear();
}

}  // namespace quindora
