// The pieces of a play-out that the stronger levels share: the view as a game, one card settled at once as
// the phase machine settles it, and the hand's end as the deciding seat counts it.
#pragma once

#include <cstdint>

#include "game/strong_ai.h"

namespace quindora::VELMO_AI {

// The stronger levels' own generator, seeded per choice so that a choice can be repeated: SplitMix64.
// Quick and good enough for sampling, and never for secrets (its output step can be inverted).
inline std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace quindora::VELMO_AI

namespace quindora::VELMO_AI::Playout {

// The view as a game the rules can run on; the other hands and the stock are left to each sample.
Game GameOf(const SeatView& v);
// The normal player's choice for a seat of a play-out; the capture is left in CaptureList.
int NormalChoice(Game& r, int seat, CandidateEval& scratch);
// One card of a play-out, with the capture in CaptureList, and the next deal or the remainders after it;
// `captured` says that some capture has changed the piles (they are scored once, at the end).
void PlayTurn(Game& r, int seat, int handIndex, bool& captured);
// Puts a choice's capture into CaptureList, CaptureCount and AceTakesAll.
void SetCapture(Game& r, const CaptureChoice& c);
// The hand's end for the deciding seat's side: its points less the other side's, with a bonus or a
// penalty when the hand ends the match.
float Result(const Game& r, const SeatView& v);

}  // namespace quindora::VELMO_AI::Playout
