// One frame of input and game logic, without drawing.
#include "game/frame_logic.h"

#include <cstring>

#include "game/game_main.h"
#include "game/player_aids.h"
#include "rules/card_module.h"

namespace quindora::GameMain {
namespace {

// The game stands still while paused with P and while the page of keys shows.
bool StandsStill(const Game& g) { return g.Paused || g.Aids.HelpShown; }

// Keys act once per press: on the frame they went down, however short the press was.
bool Pressed(const InputSnapshot& in, int key) { return in.KeyPressed[key]; }

// A modifier counts when held, or when pressed together with the key in one short tap.
bool Held(const InputSnapshot& in, int key) { return in.KeyDown[key] || in.KeyPressed[key]; }
bool AltHeld(const InputSnapshot& in) { return Held(in, kKeyLeftAlt) || Held(in, kKeyRightAlt); }
bool ShiftHeld(const InputSnapshot& in) { return Held(in, kKeyLeftShift) || Held(in, kKeyRightShift); }

// Enter without Alt (Alt+Enter switches the full screen), or Space: play or choose the focused card.
bool ChoosePressed(const InputSnapshot& in) {
  return (!AltHeld(in) && (Pressed(in, kKeyEnter) || Pressed(in, kKeyPadEnter))) || Pressed(in, kKeySpace);
}

// Whether any key went down since the last frame. Most frames bring none, so this is asked before any
// key is looked at, as one search of the array's bytes for a true one.
bool AnyKeyPressed(const InputSnapshot& in) {
  return std::memchr(in.KeyPressed.data(), true, in.KeyPressed.size()) != nullptr;
}

bool AnyPress(const InputSnapshot& in) {
  for (bool button : in.ButtonPressed) {
    if (button) return true;
  }
  return AnyKeyPressed(in);
}

// P toggles once per press: a press seen since the last frame, or a key held that was not held
// before; holding it toggles nothing more. Returns whether this frame toggles.
bool PauseKey(Game& g, const InputSnapshot& in) {
  const bool toggle = (in.KeyDown[kKeyPause] || in.KeyPressed[kKeyPause]) && !g.KeyLatch;
  g.KeyLatch = in.KeyDown[kKeyPause];
  return toggle;
}

// The focus shows only while the keys are in use: moving the pointer hides it.
void NotePointer(PlayerAids& a, const InputSnapshot& in) {
  if (in.MouseX != a.LastMouseX || in.MouseY != a.LastMouseY) a.FocusShown = false;
  a.LastMouseX = in.MouseX;
  a.LastMouseY = in.MouseY;
}

// A button counts in a frame when it is held, or when it went down since the last frame even if it
// is already up again (a click shorter than a frame).
bool ButtonDown(const InputSnapshot& in, int button) {
  return in.MouseButton[button] || in.ButtonPressed[button];
}

// The score page's request for the next hand: dealt here, or asked of whoever deals this table's hands.
void NextHand(Game& g, Services& s) {
  if (g.Outside.HandsFromOutside) {
    g.Outside.Asked = true;
  } else {
    StartHand(g, s);
  }
}

void LeftButton(Game& g, Services& s, const InputSnapshot& in) {
  if (g.GameState == Phase::EndOfMatch) {
    NextHand(g, s);
  } else if (IsUserChoicePhase(g.GameState)) {
    if (CaptureChoiceOpen(g)) {
      CaptureClick(g, kLeftButton, in.MouseX, in.MouseY, in.ButtonPressed[kLeftButton]);
    }
  } else if (UserTurnOpen(g)) {
    g.PickedSlot = HandHit(g, in.MouseX, in.MouseY);
  }
}

// The user's turn by keys: Left and Right, or 1, 2 and 3, move the focus among the hand cards; Enter
// or Space plays the focused card through the mouse's own pick. A first key only shows the focus, so
// no card is played that the player has not seen marked.
void HandKeys(Game& g, const InputSnapshot& in) {
  PlayerAids& a = g.Aids;
  int place = a.FocusHand >= 0 ? a.FocusHand : NthHandCard(g, 0);
  bool used = false;
  if (Pressed(in, kKeyLeft) || Pressed(in, kKeyRight)) {
    if (a.FocusShown) place = StepHandFocus(g, place, Pressed(in, kKeyLeft) ? -1 : 1);
    used = true;
  }
  for (int n = 0; n < 3; ++n) {
    if (Pressed(in, kKey1 + n) && NthHandCard(g, n) >= 0) {
      place = NthHandCard(g, n);
      used = true;
    }
  }
  if (ChoosePressed(in)) {
    if (a.FocusShown && place >= 0) g.PickedSlot = PickHandCard(g, place);
    used = true;
  }
  if (used && place >= 0) {
    a.FocusHand = place;
    a.FocusShown = true;
  }
}

// The capture choice by keys: the arrows move the focus to the nearest table card that way, Tab to
// the next one (Shift+Tab back); Space (or Enter) selects or deselects the focused card, exactly as a
// left or right click on it would, and a legal selection is taken at once.
void TableKeys(Game& g, const InputSnapshot& in) {
  PlayerAids& a = g.Aids;
  int index = IsCaptureCandidate(g, a.FocusTable) ? a.FocusTable : StepTableFocus(g, -1, 1);
  bool used = false;
  struct Arrow {
    int key, dx, dy;
  };
  for (const Arrow arrow :
       {Arrow{kKeyLeft, -1, 0}, Arrow{kKeyRight, 1, 0}, Arrow{kKeyUp, 0, -1}, Arrow{kKeyDown, 0, 1}}) {
    if (!Pressed(in, arrow.key)) continue;
    if (a.FocusShown) index = TableFocusToward(g, index, arrow.dx, arrow.dy);
    used = true;
  }
  if (Pressed(in, kKeyTab)) {
    if (a.FocusShown) index = StepTableFocus(g, index, ShiftHeld(in) ? -1 : 1);
    used = true;
  }
  if (used && index >= 0) {
    a.FocusTable = index;
    a.FocusShown = true;
  }
  if (ChoosePressed(in)) {
    // The aces-mode ace takes the whole table on any choice, as on any click.
    const bool aceTakesAll = g.AcesMode && Card_Module::CardValue(g.TableCards[g.TableCount - 1].Code) == 1;
    if (a.FocusShown || aceTakesAll) {
      ToggleCaptureCard(g, index);
    }
    a.FocusShown = true;
  }
}

void PlayKeys(Game& g, Services& s, const InputSnapshot& in) {
  if (g.GameState == Phase::EndOfMatch) {
    if (ChoosePressed(in)) NextHand(g, s);  // the next hand, as a left click deals it
  } else if (CaptureChoiceOpen(g)) {
    TableKeys(g, in);
  } else if (UserTurnOpen(g)) {
    HandKeys(g, in);
  }
}

// H: marks the cards that can capture, or the cards a capture can take; a second press takes the
// marks away again.
void HintKey(Game& g) {
  PlayerAids& a = g.Aids;
  if (CaptureChoiceOpen(g)) {
    a.HintTable = a.HintTable != 0 ? 0 : HintTableCards(g);
  } else if (UserTurnOpen(g)) {
    a.HintHand = a.HintHand != 0 ? 0 : HintHandCards(g);
    if (a.HintHand == 0) a.NoCaptureNoted = HintHandCards(g) == 0;
  }
}

// Keys that work at any time: full screen, sound, guides, the page of keys.
FrameRequest AnyTimeKeys(Game& g, const InputSnapshot& in) {
  FrameRequest requests = FrameRequest::None;
  const bool enter = Pressed(in, kKeyEnter) || Pressed(in, kKeyPadEnter);
  if (Pressed(in, kKeyF11) || (AltHeld(in) && enter)) requests = requests | FrameRequest::ToggleFullScreen;
  if (Pressed(in, kKeyM)) {
    // The platform switches the sound; the game keeps the state for the guides' mark.
    requests = requests | FrameRequest::ToggleSound;
    g.Aids.SoundOff = !g.Aids.SoundOff;
  }
  if (Pressed(in, kKeyG)) g.Aids.Guides = !g.Aids.Guides;
  if (Pressed(in, kKeyF1)) g.Aids.HelpShown = true;
  return requests;
}

}  // namespace

FrameRequest FrameInput(Game& g, Services& s, const InputSnapshot& in) {
  const bool escape = in.KeyDown[kKeyEscape] || in.KeyPressed[kKeyEscape];
  if (!escape) g.Aids.EscapeClosedHelp = false;
  const bool escapeClosesHelp = g.Aids.HelpShown && escape;
  if (escapeClosesHelp) {
    // The page says any key goes back to the game: Escape too. Held on, that press does not also leave
    // the game; only a new one does.
    g.Aids.HelpShown = false;
    g.Aids.EscapeClosedHelp = true;
  } else if (escape && (!g.Aids.EscapeClosedHelp || in.KeyPressed[kKeyEscape])) {
    return FrameRequest::Exit;
  }
  const bool pauseKey = PauseKey(g, in);
  if (!g.Headless) NotePointer(g.Aids, in);
  g.PickedSlot = -1;
  if (g.Aids.HelpShown || escapeClosesHelp) {
    // Any key or click closes the page of keys, and does nothing else.
    if (AnyPress(in)) g.Aids.HelpShown = false;
    return FrameRequest::None;
  }
  if (pauseKey) g.Paused = !g.Paused;
  const bool anyKey = AnyKeyPressed(in);
  const FrameRequest requests = anyKey ? AnyTimeKeys(g, in) : FrameRequest::None;
  if (g.Aids.HelpShown) return requests;
  if (ButtonDown(in, kLeftButton)) LeftButton(g, s, in);
  if (ButtonDown(in, kRightButton) && CaptureChoiceOpen(g)) {
    CaptureClick(g, kRightButton, in.MouseX, in.MouseY, in.ButtonPressed[kRightButton]);
  }
  if (anyKey) {
    PlayKeys(g, s, in);
    if (Pressed(in, kKeyH)) HintKey(g);
  }
  // A running game settles the aids after its phase step; one that stands still shows them now.
  if (StandsStill(g) && !g.Headless) SettleAids(g);
  return requests;
}

bool FrameLogic(Game& g, Services& s) {
  if (StandsStill(g)) return false;
  PhaseStep(g, s);
  if (!g.Headless) SettleAids(g);
  return true;
}

void LaunchPicked(Game& g, Services& s) {
  if (StandsStill(g) || g.PickedSlot < 0 || g.PickedSlot >= 12) return;
  if (AnyCardMoving(g)) {
    // The card could not leave: give the turn's click back instead of waiting for it forever.
    g.ClickTaken = false;
    g.HumanPlayed = false;
    g.PickedSlot = -1;
    return;
  }
  PlayCard(g, s, g.HandCards[0][g.PickedSlot]);
}

std::uint64_t SkipQuietFrames(Game& g, std::uint64_t maxFrames) {
  // A click reaches nothing while cards fly, except on the score page and on the user's turn (a hand card
  // at rest can still be picked); the capture choice opens only once the table is still.
  if (!g.Headless || StandsStill(g) || g.GameState == Phase::EndOfMatch || UserTurnOpen(g)) return 0;
  const std::uint64_t frames = AdvanceQuietFlights(g, maxFrames);
  if (frames > 0) {
    // As each of those frames' input leaves them: no card picked, no P held.
    g.PickedSlot = -1;
    g.KeyLatch = false;
  }
  return frames;
}

FrameRequest RunFrame(Game& g, Services& s, const InputSnapshot& input) {
  const FrameRequest requests = FrameInput(g, s, input);
  if (requests == FrameRequest::Exit) return FrameRequest::Exit;
  if (FrameLogic(g, s)) LaunchPicked(g, s);
  return requests;
}

}  // namespace quindora::GameMain
