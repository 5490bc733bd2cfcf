// Whole reads and writes on POSIX descriptors, and the wording of file errors.
#include "resources/file_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "i18n/i18n.h"
#include "resources/pak_file.h"

namespace quindora {

// PrintableName escapes any byte it cannot print, so a name holding a newline comes out as
// "a\x0Ab" between the quotes.
std::string Quoted(const std::filesystem::path& path) { return "\"" + PrintableName(path.string()) + "\""; }

std::string SystemError() { return std::strerror(errno); }

std::string SystemFailure(const char* pattern, const std::filesystem::path& path) {
  const std::string why = SystemError();  // before anything else can change errno
  // The pattern is translated here through _, since N_ at the call site only marks it; the quoted
  // path fills the first %s and the reason fills the second.
  return Printf(_(pattern), Quoted(path).c_str(), why.c_str());
}

std::string EntryLabel(std::int64_t id, const std::string& name) {
  return Printf(_("entry %lld (\"%s\")"), static_cast<long long>(id), PrintableName(name).c_str());
}

// pread takes the offset itself, so the descriptor's own position never moves. Asking for 12 bytes
// of an 8-byte file returns 8, because a read of zero bytes means the end of the file.
std::int64_t ReadAt(int fd, void* buffer, std::size_t size, std::int64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, static_cast<char*>(buffer) + done, size - done,
                                static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

// Unlike ReadAt, this writes at the descriptor's current position and advances it. An interrupted
// write is retried, and any other failure stops it.
bool WriteAll(int fd, const void* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::write(fd, static_cast<const char*>(buffer) + done, size - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace quindora
