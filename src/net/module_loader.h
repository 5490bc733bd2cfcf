// The game's optional parts (the options window, the local network, the web side) are shared objects
// loaded at run time, only when they are used: where they lie and how one is loaded, for each of them alike.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quindora {

// The folder of the running program (/proc/self/exe), when it can be known.
std::optional<std::filesystem::path> RunningProgramFolder();

// Where the module `fileName` may lie, in the order looked at: beside the program (the build tree), then in
// ../lib/games/quindora (an install: from bin/ or from Debian's /usr/games). When the program's folder
// cannot be known, only where an install puts it: the configured prefix's lib/games/quindora and the Debian
// package's /usr/lib/games/quindora, never a folder that merely happens to be current.
std::vector<std::filesystem::path> ModuleCandidates(std::string_view fileName,
                                                    const std::optional<std::filesystem::path>& programFolder);

// The first candidate that exists, loaded and kept loaded until the program ends (the modules leave
// threads and handlers behind that point into them).
struct OpenedModule {
  void* Handle = nullptr;          // null when none exists or it could not be loaded
  std::filesystem::path Path;      // the candidate taken; empty when none exists
  std::string LoadError;           // the dynamic loader's reason when Path could not be loaded
  void* Entry(const char* name) const;
};
OpenedModule OpenFirstModule(const std::vector<std::filesystem::path>& candidates);

// "a, b, c": the places looked at, for a message that none held the module.
std::string PlacesLookedAt(const std::vector<std::filesystem::path>& candidates);

}  // namespace quindora
