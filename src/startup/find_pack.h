// Finding the resource pack (on the command line, beside the program, or where an install puts it) and
// the README shown with the rules.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quindora {

struct PackSearch {
  std::optional<std::filesystem::path> Path;  // the pack to open, when one was found
  std::string Error;                          // otherwise: every place looked at
};

// What the system tells about the running program, from which its folder is found.
struct ProgramOrigin {
  std::optional<std::filesystem::path> SelfLink;  // what /proc/self/exe points to, when it can be read
  std::string Argv0;                              // the name the program was started by
  std::optional<std::string> SearchPath;          // $PATH, when set
};

// The origin of this process: /proc/self/exe, argv0 and $PATH.
ProgramOrigin ThisProgram(std::string_view argv0);

// The folder holding the program: the folder of SelfLink; else of Argv0 when it names a path (it has a
// '/'); else of the first file of that name on SearchPath that may be run, looked for as a shell looks
// (an empty entry is the current folder). Nothing when none of these tells: then the current folder is
// not a stand-in, since what lies there was not installed with the program.
std::optional<std::filesystem::path> ProgramFolderFrom(const ProgramOrigin& origin);

// ProgramFolderFrom(ThisProgram(argv0)).
std::optional<std::filesystem::path> ProgramFolder(std::string_view argv0);

// Looks for the pack in this order: explicitPath when not empty (and nowhere else then),
// res078.pak in programFolder, then programFolder/../share/quindora/res078.pak. Without a program folder
// only explicitPath can give a pack.
PackSearch FindPackFrom(const std::optional<std::filesystem::path>& programFolder,
                        std::string_view explicitPath);

// The browser page's folder (index.html and what it loads), the first that exists of: web in
// programFolder (the build tree), then programFolder/../share/quindora/web (an install).
std::optional<std::filesystem::path> FindPageFolderFrom(const std::optional<std::filesystem::path>& programFolder);

// The folder of the message catalogues (<ll>/LC_MESSAGES/quindora.mo), looked for as the pack is: locale in
// programFolder (where the build compiles them), then programFolder/../share/locale (where an install puts
// them). Nothing when neither is a folder: the system's own catalogue folder is used then.
std::optional<std::filesystem::path> FindLocaleFolderFrom(const std::optional<std::filesystem::path>& programFolder);

// The README whose section "Rules" the options window points to, the first that exists of: README.md in
// programFolder (a build folder, where the build links the source's README), then
// programFolder/../share/doc/quindora/README.md (where an install puts it). Nothing when neither is there.
std::optional<std::filesystem::path> FindReadmeFrom(const std::optional<std::filesystem::path>& programFolder);

}  // namespace quindora
