// The one door from game logic to the outside world: time, randomness, sound and the message box.
#pragma once

#include <cstdint>
#include <string>

namespace quindora {

// The ten sound effects of the game, in the order they are loaded.
enum class Sound : int {
  CardFlip = 0,
  CardFlip2,
  CardFlip3,
  Sign1,
  Sign2,
  Sign3,
  Shuffle,
  Intro,
  WinGame,
  LoseGame,
};
inline constexpr int kSoundCount = 10;

// Backed by SDL in the real program, and by a virtual clock, a seeded generator
// and a recorder in tests and in the simulator.
class Services {
 public:
  virtual ~Services() = default;
  // Milliseconds on a monotonic clock; 64-bit so it never wraps during a run.
  virtual std::uint64_t TickCount() = 0;
  // Uniform random number in [0, 1), strictly below 1.
  virtual double Rnd() = 0;
  // Starts a preloaded effect; silent when sound is off.
  virtual void PlaySound(Sound sound, bool looping) = 0;
  // A modal message with an OK button.
  virtual void MessageBox(const std::string& text) = 0;
};

}  // namespace quindora
