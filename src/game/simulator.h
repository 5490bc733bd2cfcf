// Hands played without a window: the real phase machine on a virtual clock, one JSON line per hand.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include "rules/game_state.h"
#include "rules/services.h"

namespace quindora {

struct SimOptions {
  int hands = 0;
  std::optional<std::uint64_t> seed;  // none: a seed from the system
  bool acesMode = true;               // "Quindora"; false plays "Velmo "
  bool slow = false;                  // slow animation: flights of twice as many frames
  bool seat0Random = false;           // seat 0 clicks at random instead of playing by the computer
  bool logPlays = false;              // a line for every play and for the remainders as well
  int matches = 0;                    // when above 0: play this many whole matches instead of `hands` hands
  AiLevel we = AiLevel::Normal;       // the computer level of seats 0 and 2
  AiLevel they = AiLevel::Normal;     // the computer level of seats 1 and 3
};

// Plays options.hands hands (or options.matches matches), writing JSON lines to `out` and problems to `err`.
// Returns the exit status: 0 when every hand ended, 2 for bad options, 1 when a hand stopped making progress.
int RunSimulation(const SimOptions& options, std::ostream& out, std::ostream& err);

// A hand whose phase and card counts stay the same this long is stuck, not slow: a whole hand
// takes a few thousand frames, and even random clicking settles a capture far sooner.
inline constexpr std::uint64_t kStallFrames = 2'000'000;

// The simulator's outside world: a virtual clock the frame loop moves on, a seeded generator,
// no sound, and messages written as lines of the error stream.
class SimServices : public Services {
 public:
  SimServices(std::uint64_t seed, std::ostream& err);
  std::uint64_t TickCount() override { return now; }
  double Rnd() override;
  void PlaySound(Sound, bool) override {}
  void MessageBox(const std::string& text) override;

  const std::uint64_t Seed;
  std::uint64_t now = 0;

 private:
  std::mt19937_64 engine_;
  std::ostream& err_;
};

// RunSimulation's frame loop over a game whose first hand has been dealt (tests may bring a game
// of their own): writes the lines, ends with the summary, or stops with status 1 after
// `stallFrames` frames without progress.
int PlayHands(Game& g, SimServices& services, const SimOptions& options, std::ostream& out, std::ostream& err,
              std::uint64_t stallFrames);

}  // namespace quindora
