// Hands played without a window: the real phase machine on a virtual clock, one JSON line per hand.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>

namespace quindora {

struct SimOptions {
  int hands = 0;
  std::optional<std::uint64_t> seed;  // none: a seed from the system
  bool acesMode = true;               // "Quindora"; false plays "Velmo "
  bool slow = false;                  // slow animation: flights of twice as many frames
  bool seat0Random = false;           // seat 0 clicks at random instead of playing by the computer
  bool logPlays = false;              // a line for every play and for the remainders as well
};

// Plays options.hands hands, writing JSON lines to `out` and problems to `err`. Returns the exit
// status: 0 when every hand ended, 2 for bad options, 1 when a hand stopped making progress.
int RunSimulation(const SimOptions& options, std::ostream& out, std::ostream& err);

}  // namespace quindora
