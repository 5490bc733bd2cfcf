// Keyboard and mouse, read once per frame: key states by the game's key codes, the pointer in
// back-buffer pixels, four buttons, and every press since the last frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/errors.h"

union SDL_Event;

namespace quindora::modVBDX {

class Display;

// The key codes the game tests (the PC keyboard's set-1 scan codes).
inline constexpr std::uint8_t kKeyEscape = 1;
inline constexpr std::uint8_t kKeyP = 25;

// The game's key code of an SDL scancode, if the game has one for it. The one translation table.
std::optional<std::uint8_t> KeyCodeFromScancode(int sdlScancode);
// A whole keyboard state indexed by the game's key codes, from SDL's state indexed by scancode.
std::array<std::uint8_t, 256> KeyStateFromScancodes(std::span<const std::uint8_t> sdlState);

// The range of the pointer: minimum and maximum, both inclusive.
struct PointerBounds {
  std::int32_t MinX = 0;
  std::int32_t MinY = 0;
  std::int32_t MaxX = 0;
  std::int32_t MaxY = 0;
};

// Where a window position lands in the back buffer, through the letterboxed, scaled picture
// (as SDL lays out a logical size), truncating toward zero, then clamped into `bounds`.
struct PointerPosition {
  std::int32_t X = 0;
  std::int32_t Y = 0;
};
PointerPosition MapPointer(int windowX, int windowY, int windowWidth, int windowHeight, int bufferWidth,
                           int bufferHeight, const PointerBounds& bounds);

// The buttons (0 left, 1 right, 2 middle, 3 the first extra) and keys (by the game's key codes) that
// went down since the last frame, also those already released again.
struct Presses {
  std::array<bool, 4> Buttons{};
  std::array<bool, 256> Keys{};
};

class Input {
 public:
  Input() = default;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input();

  // GameInit, after DirectX: starts the input system and begins to note presses as SDL queues them.
  [[nodiscard]] std::optional<Fault> GiveMeInput();
  // GameInit, after GiveMeInput: opens and acquires the keyboard. Without a started input system it
  // fails with "Error starting Direct Input, please make sure you have DirectX installed".
  [[nodiscard]] std::optional<Fault> KeyBoard();
  // GameInit, after KeyBoard: opens and acquires the mouse; bounds = the back buffer, pointer in the middle.
  [[nodiscard]] std::optional<Fault> Mouse(const Display& display);
  // Start-up and ShutDown: take and give back the devices (a released device is no longer read).
  void AcquireKeyBoard() { keyboard_acquired_ = keyboard_open_; }
  void AcquireMouse() { mouse_acquired_ = mouse_open_; }
  void UnAcquireKeyBoard() { keyboard_open_ = keyboard_acquired_ = false; }
  void UnAcquireMouse() { mouse_open_ = mouse_acquired_ = false; }

  // Each frame, first: reads every key (as of the last ProcessEvents).
  void PollKeyboard();
  // Frame logic: Escape (1) and P (25).
  bool KeyDown(std::uint8_t code) const { return KeyState[code] != 0; }
  // Each frame after PollKeyboard, and DrawMouseCursor: pointer position and buttons.
  void PollMouse(const Display& display);
  // Frame logic: 0 left, 1 right, 2 middle, 3 the first extra button.
  bool MouseButton(int index) const { return index >= 0 && index < 4 && MouseButtons[index] != 0; }
  // Mouse(): the range of MouseX and MouseY, maximum inclusive.
  void SetMouseBounds(std::int32_t minX, std::int32_t minY, std::int32_t maxX, std::int32_t maxY);
  // Each frame, with the polls: the presses since the last call (a tap shorter than a frame is one
  // too), then forgets them. Held states alone would miss a press and release between two polls.
  Presses TakePresses();
  // Whether a press was noted since the last TakePresses: the next frame must come without a rest.
  bool PressesUntaken() const;
  // Called by SDL for every event it queues, whoever takes it from the queue later: a mouse button
  // or a key going down (not a key's auto-repeat) is noted while its device is acquired.
  void NoteEvent(const SDL_Event& event);

  // The last poll's results; frame logic reads them, tests may set them.
  std::int32_t MouseX = 0;
  std::int32_t MouseY = 0;
  PointerBounds MouseBounds;
  std::array<std::uint8_t, 4> MouseButtons{};
  std::array<std::uint8_t, 256> KeyState{};

 private:
  bool started_ = false;
  bool keyboard_open_ = false;
  bool keyboard_acquired_ = false;
  bool mouse_open_ = false;
  bool mouse_acquired_ = false;
  bool watching_ = false;
  Presses presses_;
};

}  // namespace quindora::modVBDX
