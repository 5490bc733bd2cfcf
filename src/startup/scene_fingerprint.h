// A fingerprint of everything the table drawing shows, so the loop can tell when a frame would come
// out exactly like the one on screen and skip composing and presenting it.
#pragma once

#include <cstdint>
#include <string_view>

#include "rules/game_state.h"

namespace quindora {

// Changes whenever a card, pile, marker, score, phase, the clock text or the pointer changes.
std::uint64_t SceneFingerprint(const Game& g, std::string_view clockText, int mouseX, int mouseY);

}  // namespace quindora
