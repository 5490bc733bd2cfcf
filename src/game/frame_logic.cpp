// One frame of input and game logic, without drawing.
#include "game/frame_logic.h"

#include "game/game_main.h"

namespace quindora::GameMain {
namespace {

// Capture clicks count only while the user owns a capture that is still open and nothing flies.
bool CaptureChoiceOpen(const Game& g) {
  return IsUserChoicePhase(g.GameState) && !AnyCardMoving(g) && g.CurrentSeat == 0 && !g.CaptureReady;
}

// A button counts in a frame when it is held, or when it went down since the last frame even if it
// is already up again (a click shorter than a frame).
bool ButtonDown(const InputSnapshot& in, int button) {
  return in.MouseButton[button] || in.ButtonPressed[button];
}

void LeftButton(Game& g, Services& s, const InputSnapshot& in) {
  if (g.GameState == Phase::EndOfMatch) {
    StartHand(g, s);
  } else if (IsUserChoicePhase(g.GameState)) {
    if (CaptureChoiceOpen(g)) {
      CaptureClick(g, kLeftButton, in.MouseX, in.MouseY, in.ButtonPressed[kLeftButton]);
    }
  } else if (!g.Paused && g.GameState == Phase::NormalPlay && g.CurrentSeat == 0 && g.HumanAwaited &&
             !g.ClickTaken) {
    g.PickedSlot = HandHit(g, in.MouseX, in.MouseY);
  }
}

}  // namespace

FrameRequest FrameInput(Game& g, Services& s, const InputSnapshot& in) {
  if (in.KeyDown[kKeyEscape]) return FrameRequest::Exit;
  if (in.KeyDown[kKeyPause]) {
    if (!g.KeyLatch) {
      g.Paused = !g.Paused;
      g.KeyLatch = true;
    }
  } else {
    g.KeyLatch = false;
  }
  g.PickedSlot = -1;
  if (ButtonDown(in, kLeftButton)) LeftButton(g, s, in);
  if (ButtonDown(in, kRightButton) && CaptureChoiceOpen(g)) {
    CaptureClick(g, kRightButton, in.MouseX, in.MouseY, in.ButtonPressed[kRightButton]);
  }
  return FrameRequest::None;
}

bool FrameLogic(Game& g, Services& s) {
  if (g.Paused) return false;
  PhaseStep(g, s);
  return true;
}

void LaunchPicked(Game& g, Services& s) {
  if (g.Paused || g.PickedSlot < 0 || g.PickedSlot >= 12) return;
  if (AnyCardMoving(g)) {
    // The card could not leave: give the turn's click back instead of waiting for it forever.
    g.ClickTaken = false;
    g.HumanPlayed = false;
    g.PickedSlot = -1;
    return;
  }
  PlayCard(g, s, g.HandCards[0][g.PickedSlot]);
}

FrameRequest RunFrame(Game& g, Services& s, const InputSnapshot& input) {
  if (FrameInput(g, s, input) == FrameRequest::Exit) return FrameRequest::Exit;
  if (FrameLogic(g, s)) LaunchPicked(g, s);
  return FrameRequest::None;
}

}  // namespace quindora::GameMain
