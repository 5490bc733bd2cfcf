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

// Hands and matches won by each side over a run.
struct RunTally {
  int hands = 0;
  int weHands = 0;
  int theyHands = 0;
  int matches = 0;
  int weMatches = 0;
  int theyMatches = 0;
  void HandEnded(const Game& g);  // at the score page
  void Add(const RunTally& t);
};
// The line that ends a run's log: the tally, the frames run and the time taken.
void WriteSummary(std::ostream& out, const RunTally& tally, std::uint64_t frames, double seconds, AiLevel we,
                  AiLevel they);

// After one frame on a virtual clock (fast tables, network bots): the clock jumps over the rest of a pause
// of the phase machine and over the coming frames in which only cards fly. Returns the frames jumped.
std::uint64_t JumpVirtualClock(Game& g, std::uint64_t& now, std::uint64_t frameMillis = 16);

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
