// The larger pack beside the described one: the same pictures drawn at twice the size, read straight
// into memory (nothing is unpacked) and given to the loaded pictures as the source of their copies
// resampled for a large screen.
#pragma once

#include <filesystem>
#include <future>
#include <memory>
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

// The felt's larger drawing being read on a thread of its own, started before the game unpacks its pack
// and opens its window, so that the first frame in full screen does not wait for the largest decoding
// of the start-up. Empty: nothing read ahead.
struct LargerFeltAhead {
  std::shared_ptr<std::future<std::optional<modVBDX::Surface>>> Felt;
};
LargerFeltAhead ReadLargerFeltAhead(const std::filesystem::path& largerPack);

// Gives every loaded picture of `assets` (the deck `deckName`'s) its larger drawing in the pack at
// `largerPack`, read when the picture is first shown larger. Returns why it could not, when it could
// not: the pack is missing, broken or lacks a picture; the game then stretches the described pictures.
// A drawing that turns out unreadable or not exactly twice the size is said on standard error when it
// is read, and its picture stretched.
// The felt read ahead, when there is one, is taken instead of reading it again.
std::optional<std::string> LoadLargerArt(Assets& assets, const std::filesystem::path& largerPack,
                                         std::string_view deckName, const LargerFeltAhead& ahead = {});

}  // namespace quindora
