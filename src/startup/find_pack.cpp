// Finding the resource pack (on the command line, beside the program, or where an install puts it) and
// the README shown with the rules.
#include "startup/find_pack.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include "i18n/i18n.h"
#include "resources/unpack.h"
#include "startup/settings.h"

namespace quindora {
namespace {

namespace fs = std::filesystem;

// Asking with an error code makes a missing or unreadable path answer false instead of throwing,
// so a bad candidate only moves the search on.
bool IsFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// Joins the places with ", " and none before the first, so the candidates /a/p and /b/p read
// "/a/p, /b/p"; Path stays empty.
PackSearch NotFound(const std::vector<fs::path>& looked) {
  PackSearch result;
  std::string places;
  for (std::size_t i = 0; i < looked.size(); ++i) places += (i == 0 ? "" : ", ") + looked[i].string();
  // TRANSLATORS: the pack's file name, then the places looked at.
  result.Error = Printf(_("cannot find the resource pack %1$s; looked at %2$s (use --pack FILE)"),
                        std::string(PakFileName).c_str(), places.c_str());
  return result;
}

}  // namespace

ProgramOrigin ThisProgram(std::string_view argv0) {
  ProgramOrigin origin;
  std::error_code error;
  // Without an error code this would throw where /proc is absent. When the link is unreadable or
  // relative, SelfLink stays empty and ProgramFolderFrom falls back to Argv0 and PATH.
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error && self.is_absolute()) origin.SelfLink = std::move(self);
  origin.Argv0 = std::string(argv0);
  // An unset PATH leaves SearchPath empty, which differs from a PATH that is set but empty.
  if (const char* path = std::getenv("PATH")) origin.SearchPath = path;
  return origin;
}

std::optional<fs::path> ProgramFolderFrom(const ProgramOrigin& origin) {
  if (origin.SelfLink && origin.SelfLink->has_parent_path()) return origin.SelfLink->parent_path();
  std::error_code error;
  // A slash means a path taken against the current folder. For example, "./bin/q" started from
  // /home/u becomes /home/u/./bin/q, which normalises to /home/u/bin/q and gives the folder
  // /home/u/bin.
  if (origin.Argv0.find('/') != std::string::npos) {
    const fs::path absolute = fs::absolute(origin.Argv0, error);
    if (error) return std::nullopt;
    return absolute.lexically_normal().parent_path();
  }
  if (origin.Argv0.empty() || !origin.SearchPath) return std::nullopt;
  // A bare name was found on PATH by whoever started the program: look where a shell looks.
  std::string_view entries = *origin.SearchPath;
  // PATH "/usr/bin::/opt" tries /usr/bin, then "." for the empty entry, then /opt.
  for (;;) {
    const std::size_t colon = entries.find(':');
    const std::string_view entry = entries.substr(0, colon);
    const fs::path folder = entry.empty() ? fs::path(".") : fs::path(entry);
    const fs::path candidate = folder / origin.Argv0;
    // A file of that name that may not be run is passed over, as a shell would pass it over.
    if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
      // The folder is made absolute, not the candidate, because the folder is the result.
      const fs::path absolute = fs::absolute(folder, error);
      if (error) return std::nullopt;
      return absolute.lexically_normal();
    }
    // The last entry has no colon after it, so the search ends here.
    if (colon == std::string_view::npos) return std::nullopt;
    entries.remove_prefix(colon + 1);
  }
}

std::optional<fs::path> ProgramFolder(std::string_view argv0) { return ProgramFolderFrom(ThisProgram(argv0)); }

PackSearch FindPackFrom(const std::optional<fs::path>& programFolder, std::string_view explicitPath) {
  // A non-empty --pack is the only place tried, even when it fails.
  if (!explicitPath.empty()) {
    const fs::path chosen(explicitPath);
    if (IsFile(chosen)) return PackSearch{chosen, {}};
    std::error_code error;
    // The existence check only chooses the message: a folder given with --pack reads "not a file",
    // a missing path reads "no such file".
    const char* pattern = fs::exists(chosen, error) ? _("cannot open the resource pack %s: not a file (given with --pack)")
                                                     : _("cannot open the resource pack %s: no such file (given with --pack)");
    return PackSearch{std::nullopt, Printf(pattern, chosen.string().c_str())};
  }
  if (!programFolder) {
    return PackSearch{std::nullopt,
                      Printf(_("cannot find the resource pack %s: the program's own folder cannot be found (use "
                               "--pack FILE)"),
                             std::string(PakFileName).c_str())};
  }
  // Normalising turns /usr/bin/../share into /usr/share, so the error names tidy paths.
  const std::vector<fs::path> candidates = {
      *programFolder / PakFileName,
      (*programFolder / ".." / "share" / "quindora" / PakFileName).lexically_normal(),
  };
  for (const fs::path& candidate : candidates) {
    if (IsFile(candidate)) return PackSearch{candidate, {}};
  }
  return NotFound(candidates);
}

std::optional<fs::path> FindPageFolderFrom(const std::optional<fs::path>& programFolder) {
  if (!programFolder) return std::nullopt;
  for (const fs::path& candidate :
       {*programFolder / "web", (*programFolder / ".." / "share" / "quindora" / "web").lexically_normal()}) {
    std::error_code error;
    // The folder counts only when it holds index.html, so an empty web folder is skipped.
    if (fs::is_regular_file(candidate / "index.html", error)) return candidate;
  }
  return std::nullopt;
}

std::optional<fs::path> FindLocaleFolderFrom(const std::optional<fs::path>& programFolder) {
  if (!programFolder) return std::nullopt;
  for (const fs::path& candidate :
       {*programFolder / "locale", (*programFolder / ".." / "share" / "locale").lexically_normal()}) {
    std::error_code error;
    // Only the folder is checked; whether it holds any catalogue is not.
    if (fs::is_directory(candidate, error)) return candidate;
  }
  return std::nullopt;
}

std::optional<fs::path> FindReadmeFrom(const std::optional<fs::path>& programFolder) {
  if (!programFolder) return std::nullopt;
  for (const fs::path& candidate :
       {*programFolder / "README.md",
        (*programFolder / ".." / "share" / "doc" / "quindora" / "README.md").lexically_normal()}) {
    if (IsFile(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace quindora
