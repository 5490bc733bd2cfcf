// The larger pack beside the described one: the same pictures drawn at twice the size, read straight
// into memory (nothing is unpacked) and given to the loaded pictures as the source of their copies
// resampled for a large screen.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "resources/assets.h"

namespace quindora {

// How much larger the larger pack's pictures are than the described ones.
inline constexpr int kLargerArtFactor = 2;

// Where the larger pack lies: beside `packPath`, its name with "-2x" before the extension
// ("res078.pak" gives "res078-2x.pak").
std::filesystem::path LargerPackPath(const std::filesystem::path& packPath);

// Gives every loaded picture of `assets` (the deck `deckName`'s) its larger drawing from the pack at
// `largerPack`. Returns why it could not, when it could not: the pack is missing, unreadable, broken,
// or holds a picture that is not exactly twice the size of the loaded one. The game then stretches the
// described pictures instead; nothing is changed unless every picture was read.
std::optional<std::string> LoadLargerArt(Assets& assets, const std::filesystem::path& largerPack,
                                         std::string_view deckName);

}  // namespace quindora
