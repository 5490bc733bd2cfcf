// The platform-free part of one frame: keys, the mouse dispatch by phase, the phase step and the
// launch of the user's picked card.
//
// The platform's frame calls, in this order:
//   1. poll the keyboard and mouse into an InputSnapshot;
//   2. FrameInput(game, services, input): Escape returns FrameRequest::Exit (the caller then runs
//      its exit routine and calls nothing further); P toggles Paused; the buttons pick a hand card
//      or choose capture cards; the newer keys play by keyboard, show the hint,
//      the guides or the page of keys, or return requests for the platform (full screen, sound) that
//      the caller carries out;
//   3. if FrameLogic(game, services) returns true (not paused): draw the background, then the
//      table (FrameLogic has already run the phase step), then call LaunchPicked(game, services),
//      then draw the pointer and show the frame. While it returns false nothing is drawn and
//      LaunchPicked is not called, so every flight stands still.
// RunFrame does 2 and 3 without any drawing, for the simulator and the tests.
#pragma once

#include <array>
#include <cstdint>

#include "rules/game_state.h"
#include "rules/services.h"

namespace quindora::GameMain {

// Key codes the game tests.
inline constexpr int kKeyEscape = 1;
inline constexpr int kKeyPause = 25;  // P

// Keys added to the game's own (the same set-1 key codes).
inline constexpr int kKey1 = 2;  // 2 and 3 follow
inline constexpr int kKeyTab = 15;
inline constexpr int kKeyEnter = 28;
inline constexpr int kKeyPadEnter = 156;
inline constexpr int kKeySpace = 57;
inline constexpr int kKeyLeftShift = 42;
inline constexpr int kKeyRightShift = 54;
inline constexpr int kKeyLeftAlt = 56;
inline constexpr int kKeyRightAlt = 184;
inline constexpr int kKeyG = 34;    // the guides
inline constexpr int kKeyH = 35;    // the hint
inline constexpr int kKeyM = 50;    // sound off and on
inline constexpr int kKeyF1 = 59;   // the page of keys
inline constexpr int kKeyF11 = 87;  // full screen (Alt+Enter too)
inline constexpr int kKeyUp = 200;
inline constexpr int kKeyLeft = 203;
inline constexpr int kKeyRight = 205;
inline constexpr int kKeyDown = 208;

// Mouse buttons of the snapshot.
inline constexpr int kLeftButton = 0;
inline constexpr int kRightButton = 1;

// The input of one frame, translated by the platform: pointer in back-buffer pixels, buttons held
// down, keys held down by the game's key codes.
struct InputSnapshot {
  int MouseX = 0;
  int MouseY = 0;
  std::array<bool, 4> MouseButton{};
  std::array<bool, 256> KeyDown{};
  // Went down since the last frame, even when already released again (a tap shorter than a frame).
  // Where the game acts once per press it reads these; where it acts while held, the states above.
  std::array<bool, 4> ButtonPressed{};
  std::array<bool, 256> KeyPressed{};
};

// What a frame asks of the caller. Exit comes alone; the platform's requests may come together.
enum class FrameRequest : unsigned {
  None = 0,
  Exit = 1,
  ToggleFullScreen = 2,  // between full screen and the window
  ToggleSound = 4,       // all sound off, or on again
};
constexpr FrameRequest operator|(FrameRequest a, FrameRequest b) {
  return static_cast<FrameRequest>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
// Whether `requests` holds `one`.
constexpr bool Has(FrameRequest requests, FrameRequest one) {
  return (static_cast<unsigned>(requests) & static_cast<unsigned>(one)) != 0;
}

// Keys and mouse buttons; sets PickedSlot (-1 unless a hand card was picked this frame).
FrameRequest FrameInput(Game& g, Services& s, const InputSnapshot& input);
// The phase step, unless the game is paused with P or the page of keys shows. Returns false while
// paused.
bool FrameLogic(Game& g, Services& s);
// Launches the hand card picked in this frame's FrameInput.
void LaunchPicked(Game& g, Services& s);
// FrameInput, FrameLogic and LaunchPicked in order, without drawing; returns FrameInput's requests.
FrameRequest RunFrame(Game& g, Services& s, const InputSnapshot& input);
// For a game no one watches (Headless): does at once what RunFrame would do over the coming frames in which
// only cards fly, given input with no key and at most a click, which reaches nothing in such frames. At
// most maxFrames frames; returns how many it covered (0 for a game with a window, which never skips one).
std::uint64_t SkipQuietFrames(Game& g, std::uint64_t maxFrames);

}  // namespace quindora::GameMain
