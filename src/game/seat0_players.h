// Stand-ins for the user at seat 0: the computer player, and a player that clicks at random.
#pragma once

#include <array>
#include <cstdint>
#include <random>

#include "game/frame_logic.h"
#include "rules/game_state.h"

namespace quindora::GameMain {

// Plays seat 0 with the computer players' choice. Call Act before each frame's FrameInput: on the
// user's turn it fills the snapshot with a left click on the chosen hand card (the mouse's own
// path); in the capture choice it selects the chosen table cards as the user's clicks would. While
// any card flies it does nothing, so the frames SkipQuietFrames covers need no call. Both players set
// only the pointer and the mouse buttons of the snapshot, never a key.
class ComputerSeat0 {
 public:
  void Act(Game& g, InputSnapshot& input);

 private:
  void ChooseCapture(Game& g);

  std::array<int, 36> chosen_{};
  int chosenCount_ = 0;
};

// Plays seat 0 with the plays that come for it from outside (g.Outside): on the user's turn it clicks the
// card of the waiting play; in the capture choice it takes that play's cards. A table's authority plays the
// seat of a person at another machine this way, and a client the plays of its own seat made while it was
// away. Like ComputerSeat0 it sets only the pointer and the mouse buttons.
class OutsideSeat0 {
 public:
  void Act(Game& g, InputSnapshot& input);

 private:
  OutsidePlay playing_;
};

// Plays seat 0 by clicking one mouse button at a random point of the 800 x 600 screen every frame.
class RandomSeat0 {
 public:
  explicit RandomSeat0(std::uint64_t seed) : engine_(seed) {}
  void Act(InputSnapshot& input);
  // The clicks of `frames` frames that reach nothing (SkipQuietFrames): drawn and dropped, so that the
  // clicks after them fall where they would have.
  void Skip(std::uint64_t frames) { engine_.discard(frames); }

 private:
  std::mt19937_64 engine_;
};

// Selects a legal capture for the user's played card and takes it: the given table cards when
// they form one, else the first legal single, pair, triple or quadruple. Returns whether a capture
// was taken.
bool TakeLegalCapture(Game& g, const int* wanted, int wantedCount);

}  // namespace quindora::GameMain
