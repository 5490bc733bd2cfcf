// Shutting the platform down, message boxes, and the game's own mouse pointer.
#include "platform/platform.h"

#include <SDL.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <utility>

#include "i18n/i18n.h"
#include "platform/errors.h"
#include "platform/x11_window.h"

namespace quindora::modVBDX {
namespace {

// A message box's text, wrapped to fit the screen: the desktop's width once the display has been
// opened, else the smallest screen the game plays on.
std::string BoxText(std::string_view message) {
  constexpr int kSmallestScreen = 800;
  int width = kSmallestScreen;
  SDL_DisplayMode mode;
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetDesktopDisplayMode(0, &mode) == 0) width = mode.w;
  return WrapText(message, MessageBoxColumns(width));
}

RichMessageBox& RichBox() {
  static RichMessageBox box;
  return box;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A box with an OK button, centred over `parent` (the game's window) when there is one, else on the
// screen; it says `message` as a sentence where it is one of the program's own.
void ShowBox(Uint32 kind, const std::string& message, SDL_Window* parent) {
  const std::string sentence = BoxSentence(message);
  const char* button = _("OK");
  if (RichBox() && !(IsAscii(sentence) && IsAscii(button)) &&
      RichBox()(kind == SDL_MESSAGEBOX_ERROR, sentence, button, X11WindowId(parent))) {
    return;
  }
  // Not SDL's simple box: it labels its button in English.
  SDL_MessageBoxButtonData ok{};
  ok.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  ok.buttonid = 0;
  ok.text = button;
  const std::string text = BoxText(sentence);
  SDL_MessageBoxData box{};
  box.flags = kind;
  box.window = parent;
  box.title = "Quindora";
  box.message = text.c_str();
  box.numbuttons = 1;
  box.buttons = &ok;
  int pressed = 0;
  SDL_ShowMessageBox(&box, &pressed);
}

}  // namespace

void SetRichMessageBox(RichMessageBox box) { RichBox() = std::move(box); }

int Platform::ShutDown(std::string_view message) {
  display.ShowMouseCursor(true);
  input.UnAcquireMouse();
  input.UnAcquireKeyBoard();
  const bool canShowBox = ErrorBoxes && display.HasVisibleDisplay();
  const std::string text(message);
  // The sound stops, and its device is left to the end of the process: closing it would wait for two
  // more buffers of silence to play out.
  audio.HoldForExit();
  if (!text.empty()) std::cerr << text << '\n';
  // The program's own messages (a table that ended or was lost) are shown over the game's window, which
  // stays until they are read; the described ones after the display is back, on the desktop.
  const bool overWindow = IsProgramMessage(text) && display.NativeWindow() != nullptr;
  if (canShowBox && overWindow) ShowBox(SDL_MESSAGEBOX_ERROR, text, display.NativeWindow());
  display.Close();
  if (text.empty()) return 0;
  if (canShowBox && !overWindow) ShowBox(SDL_MESSAGEBOX_ERROR, text, nullptr);
  return 1;
}

bool Platform::Rest(int timeoutMs) {
  audio.PauseWhenSilent();
  if (timeoutMs == 0 || input.PressesUntaken() || display.QuitRequested()) return false;
  display.WaitEvents(timeoutMs);
  return true;
}

void ShowMessageBox(Platform& platform, std::string_view text) {
  const std::string message(text);
  std::cerr << message << '\n';
  if (!platform.ErrorBoxes || !platform.display.HasVisibleDisplay()) return;
  // The game hides the system cursor; the box needs one.
  const bool cursorHidden = SDL_WasInit(SDL_INIT_VIDEO) != 0 && !platform.display.CursorVisible();
  if (cursorHidden) SDL_ShowCursor(SDL_ENABLE);
  ShowBox(SDL_MESSAGEBOX_INFORMATION, message, platform.display.NativeWindow());
  if (cursorHidden) SDL_ShowCursor(SDL_DISABLE);
}

void DrawMouseCursor(Platform& platform, const Surface& pointer, int hotX, int hotY, int width, int height,
                     bool transparent) {
  platform.input.PollMouse(platform.display);
  BltClipped(pointer, platform.display.Back(), Rect{0, 0, width, height}, platform.input.MouseX - hotX,
             platform.input.MouseY - hotY, transparent);
}

}  // namespace quindora::modVBDX
