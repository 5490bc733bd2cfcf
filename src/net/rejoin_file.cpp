// Rejoin tokens kept across a restart: written whole to a temporary file and renamed over the old one, so a
// reader never sees half a token; created mode 0600 in a folder of mode 0700.
#include "net/rejoin_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quindora::net {
namespace {

// Every kept file opens with this line; Read refuses a file whose first line differs.
constexpr std::string_view kMagic = "quindora-rejoin 1";

// FNV-1a over the key text gives the file's name; different keys can hash alike, so Read also
// compares the key stored in the file.
std::uint64_t Fnv64(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// The key written out: each part on a line of its own after its length, so that no part can pass for
// another (a name holding a newline, say).
std::string KeyText(const RejoinKey& k) {
  // Each part is written as its length, a colon, the part and a newline; a port of 47078, for
  // example, becomes "5:47078\n".
  std::ostringstream out;
  for (const std::string& part : {k.Address, std::to_string(k.Port), k.Code, k.Name}) {
    out << part.size() << ':' << part << '\n';
  }
  return out.str();
}

// Lower-case hex, high half of each byte first: the 16 token bytes become 32 characters, the form
// FromHex reads back.
std::string Hex(const Token& t) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  for (std::uint8_t b : t) {
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

std::optional<Token> FromHex(std::string_view s) {
  // Only exactly 32 characters are read; any other length is refused.
  if (s.size() != 2 * kTokenSize) return std::nullopt;
  Token t{};
  for (std::size_t i = 0; i < t.size(); ++i) {
    int v = 0;
    for (char c : s.substr(2 * i, 2)) {
      // Only the lower-case digits Hex writes count; an upper-case letter refuses the whole token.
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return std::nullopt;
      v = v * 16 + d;
    }
    t[i] = static_cast<std::uint8_t>(v);
  }
  return t;
}

// Makes the folder for the user alone; false when it cannot be had or is not private.
bool PrivateFolder(const std::filesystem::path& folder) {
  // A failure to create is not reported here; the lstat below decides. lstat does not follow a
  // link, so a link in the folder's place fails S_ISDIR. The folder must belong to the effective
  // user, and any group or other bits are cleared to 0700.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) return false;
  return true;
}

// Returns 0 when the file cannot be stat'ed, which Read takes as stale.
std::uint64_t FileTimeMs(const std::filesystem::path& p) {
  struct stat st {};
  if (stat(p.c_str(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000 + static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1000000;
}

}  // namespace

std::uint64_t WallMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

std::optional<std::filesystem::path> RejoinFolder() {
  std::filesystem::path folder;
  // Only absolute paths are taken; a relative or empty value falls through to the next choice.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    folder = std::filesystem::path(runtime) / "quindora";
  } else if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
    folder = std::filesystem::path(cache) / "quindora" / "tables";
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    folder = std::filesystem::path(home) / ".cache" / "quindora" / "tables";
  } else {
    return std::nullopt;
  }
  if (!PrivateFolder(folder)) return std::nullopt;
  return folder;
}

RejoinFile::RejoinFile(std::optional<std::filesystem::path> folder, const RejoinKey& key, std::uint64_t keepMs)
    : key_(KeyText(key)), keepMs_(keepMs) {
  // No folder leaves path_ empty, and every method then does nothing.
  if (!folder) return;
  char name[32];
  std::snprintf(name, sizeof name, "table-%016llx", static_cast<unsigned long long>(Fnv64(key_)));
  path_ = *folder / name;
}

std::optional<KeptSeat> RejoinFile::Read(std::uint64_t nowMs) const {
  if (path_.empty()) return std::nullopt;
  std::ifstream in(path_, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A kept file is small; anything over 4096 bytes is not read.
  if (content.size() > 4096) return std::nullopt;
  // The file's time is when the game was last seen at the table.
  const std::uint64_t seen = FileTimeMs(path_);
  // Still good through seen + keepMs_ inclusive: with 60000 kept and the file seen at 1000000, it
  // is removed only once nowMs exceeds 1060000.
  if (seen == 0 || nowMs > seen + keepMs_) {
    Remove();
    return std::nullopt;
  }
  std::istringstream lines(content);
  std::string magic, seatLine, tokenLine;
  if (!std::getline(lines, magic) || magic != kMagic || !std::getline(lines, seatLine) ||
      !std::getline(lines, tokenLine)) {
    return std::nullopt;
  }
  const std::string rest((std::istreambuf_iterator<char>(lines)), std::istreambuf_iterator<char>());
  if (rest != key_) return std::nullopt;  // another table whose key hashed alike
  const auto token = FromHex(tokenLine);
  // The seat line must be a single digit from 0 to 3.
  if (!token || seatLine.size() != 1 || seatLine[0] < '0' || seatLine[0] > '3') return std::nullopt;
  return KeptSeat{seatLine[0] - '0', *token};
}

void RejoinFile::Write(const KeptSeat& seat, std::uint64_t nowMs) const {
  if (path_.empty()) return;
  const std::string content = std::string(kMagic) + "\n" + std::to_string(seat.Seat) + "\n" + Hex(seat.Rejoin) + "\n" + key_;
  const std::filesystem::path temp = path_.string() + ".new";
  // O_NOFOLLOW refuses a link in the temporary file's place; O_TRUNC drops what an earlier failed
  // write left.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // A single write call: a short write counts as failure and the old file is kept.
  const bool whole = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  ::fchmod(fd, 0600);
  ::close(fd);
  // The rename replaces the old file in one step; on any failure the temporary file is removed.
  if (!whole || std::rename(temp.c_str(), path_.c_str()) != 0) {
    std::remove(temp.c_str());
    return;
  }
  // The file's time is set to the caller's clock, which Read compares against.
  StillThere(nowMs);
}

void RejoinFile::StillThere(std::uint64_t nowMs) const {
  if (path_.empty()) return;
  // Milliseconds split into seconds and nanoseconds: 1234567 becomes 1234 s and 567000000 ns.
  const timespec at{static_cast<time_t>(nowMs / 1000), static_cast<long>(nowMs % 1000) * 1000000};
  const timespec times[2] = {at, at};
  utimensat(AT_FDCWD, path_.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void RejoinFile::Remove() const {
  if (!path_.empty()) std::remove(path_.c_str());
}

}  // namespace quindora::net
