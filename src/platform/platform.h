// The platform as the program entry owns it: display, input and sound in one value, the pointer
// drawing that needs two of them, and the one way out.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/surface.h"

namespace quindora::modVBDX {

// Platform::Rest without a time limit: only an event ends it.
inline constexpr int kRestUntilInput = -1;

// Created by main and passed by reference; nothing of it is global.
struct Platform {
  Display display;
  Input input;
  Audio audio;
  // False for unattended runs: ShutDown then writes its message to standard error only.
  bool ErrorBoxes = true;

  // The one way out of a running game (Escape, a closed window, or any Fault returned to main):
  // shows the system cursor, releases the devices and the display, stops the sound, then shows
  // `message` (when not empty) in a message box and on standard error. Returns main's exit status: 0
  // for an empty message, 1 otherwise; the program then ends (the sound device goes with it).
  int ShutDown(std::string_view message);

  // Outer loop, when the next pass has nothing to do yet: sleeps until an event comes or `timeoutMs`
  // passes (a negative timeout: until an event). Never while a press waits to be taken by the next
  // frame or the player asked to quit: whoever read the events that brought them, the next pass acts
  // on them at once. A sound that has ended puts the audio device to sleep first. Returns whether it
  // slept.
  bool Rest(int timeoutMs);
};

// A message box drawn with the desktop's own fonts: `error` or information, the text, the button's label,
// and the X11 window it stands over (0: none). Returns false when it cannot show one.
using RichMessageBox =
    std::function<bool(bool error, const std::string& text, const std::string& button, unsigned long parent)>;

// Set once at the program's start, for texts beyond ASCII: the system's box (SDL's, on X11) draws with the X
// server's core fonts, which on many desktops have no Greek letters and show other languages' letters
// garbled. A process-wide setting, as the language is: every box of the program follows it.
void SetRichMessageBox(RichMessageBox box);

// Game logic's message box (through Services), e.g. "Error in Shuffle": shows `text` with an OK button
// and waits for it when a display can show it and ErrorBoxes is set; always writes it to standard error.
void ShowMessageBox(Platform& platform, std::string_view text);

// End of each frame, before the flip: polls the mouse once more and draws the rectangle
// (0, 0, width, height) of the pointer picture with its hot spot on the pointer.
void DrawMouseCursor(Platform& platform, const Surface& pointer, int hotX, int hotY, int width, int height,
                     bool transparent);

}  // namespace quindora::modVBDX
