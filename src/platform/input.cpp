// Keyboard and mouse on SDL: one scancode table, the letterbox mapping of the pointer, clamping, and
// presses noted as SDL queues them.
#include "platform/input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "i18n/i18n.h"
#include "platform/display.h"

namespace quindora::modVBDX {
namespace {

// SDL scancode -> the game's key code (PC set-1 scan codes, as DirectInput numbers them).
constexpr std::pair<SDL_Scancode, std::uint8_t> kKeyCodes[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},
    {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},
    {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69},
    {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_KP_ENTER, 156},
    {SDL_SCANCODE_RCTRL, 157},
    {SDL_SCANCODE_KP_DIVIDE, 181},
    {SDL_SCANCODE_RALT, 184},
    {SDL_SCANCODE_PAUSE, 197},
    {SDL_SCANCODE_HOME, 199},
    {SDL_SCANCODE_UP, 200},
    {SDL_SCANCODE_PAGEUP, 201},
    {SDL_SCANCODE_LEFT, 203},
    {SDL_SCANCODE_RIGHT, 205},
    {SDL_SCANCODE_END, 207},
    {SDL_SCANCODE_DOWN, 208},
    {SDL_SCANCODE_PAGEDOWN, 209},
    {SDL_SCANCODE_INSERT, 210},
    {SDL_SCANCODE_DELETE, 211},
};

// Widens to 64 bits so a mapped coordinate can be compared without overflow. low is applied last,
// so if low > high the result is low.
std::int32_t Clamp(std::int64_t value, std::int32_t low, std::int32_t high) {
  return static_cast<std::int32_t>(std::max<std::int64_t>(low, std::min<std::int64_t>(value, high)));
}

// SDL's event watch: sees every event as it is queued. Keyboard and mouse events are queued by the
// thread that pumps events, the game's own.
int SDLCALL WatchEvent(void* input, SDL_Event* event) {
  // Every queued event goes to NoteEvent; it filters for presses itself.
  static_cast<Input*>(input)->NoteEvent(*event);
  return 1;
}

// The snapshot's button number of an SDL mouse button, if the game reads that button.
std::optional<int> ButtonIndex(Uint8 sdlButton) {
  // The numbers 0 to 3 follow the order of the MouseButtons entries that PollMouse fills. X2 and
  // any other button are not noted.
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    case SDL_BUTTON_X1:
      return 3;
    default:
      return std::nullopt;
  }
}

// Back-buffer coordinate of a window coordinate along one axis of the letterboxed picture.
std::int64_t MapAxis(int window, int offset, int shown, int buffer) {
  // A picture shown at zero size maps every position to 0 instead of dividing by zero.
  if (shown <= 0) return 0;
  // Positions in the bars map outside the buffer, possibly negative; MapPointer's clamp brings
  // them back.
  return static_cast<std::int64_t>(window - offset) * buffer / shown;  // truncates toward zero
}

}  // namespace

// A linear search over the table. A scancode with no entry has no game code, so its key is never
// noted.
std::optional<std::uint8_t> KeyCodeFromScancode(int sdlScancode) {
  for (const auto& [scancode, code] : kKeyCodes) {
    if (scancode == sdlScancode) return code;
  }
  return std::nullopt;
}

// Each held key sets the high bit (0x80) at its game code, the pressed flag a DirectInput-style
// state reads. Scancodes beyond the length of SDL's array are skipped.
std::array<std::uint8_t, 256> KeyStateFromScancodes(std::span<const std::uint8_t> sdlState) {
  std::array<std::uint8_t, 256> state{};
  for (const auto& [scancode, code] : kKeyCodes) {
    if (static_cast<std::size_t>(scancode) < sdlState.size() && sdlState[scancode] != 0) state[code] = 0x80;
  }
  return state;
}

PointerPosition MapPointer(int windowX, int windowY, int windowWidth, int windowHeight, int bufferWidth,
                           int bufferHeight, const PointerBounds& bounds) {
  // Laid out as SDL lays out a logical size: the picture fills the window along the axis that
  // limits it and is centred along the other, with bars on both sides.
  const float wanted = static_cast<float>(bufferWidth) / static_cast<float>(bufferHeight);
  // A window height of 0 is treated as 1, so the ratio has no division by zero.
  const float real = static_cast<float>(windowWidth) / static_cast<float>(std::max(windowHeight, 1));
  int shownWidth = windowWidth;
  int shownHeight = windowHeight;
  // Ratios within 0.0001 count as equal; the picture then fills the whole window with no bars.
  if (std::fabs(wanted - real) >= 0.0001f) {
    // A window narrower in ratio than the buffer fills its width, with bars above and below. In
    // the other case, 800 x 600 in a 1280 x 720 window gives a shown width of floor(800 * 720 /
    // 600) = 960.
    if (wanted > real) {
      shownHeight =
          static_cast<int>(std::floor(static_cast<float>(bufferHeight) * static_cast<float>(windowWidth) /
                                      static_cast<float>(bufferWidth)));
    } else {
      shownWidth =
          static_cast<int>(std::floor(static_cast<float>(bufferWidth) * static_cast<float>(windowHeight) /
                                      static_cast<float>(bufferHeight)));
    }
  }
  // With those numbers the offset is (1280 - 960) / 2 = 160. A pointer at x 640 maps to (640 -
  // 160) * 800 / 960 = 400; at x 100 it maps to -50, which is then clamped to MinX.
  const int offsetX = (windowWidth - shownWidth) / 2;
  const int offsetY = (windowHeight - shownHeight) / 2;
  return PointerPosition{
      Clamp(MapAxis(windowX, offsetX, shownWidth, bufferWidth), bounds.MinX, bounds.MaxX),
      Clamp(MapAxis(windowY, offsetY, shownHeight, bufferHeight), bounds.MinY, bounds.MaxY)};
}

// The watch is removed before the events subsystem is quit, so SDL cannot call back into an Input
// being destroyed. Each step is undone only if this object did it.
Input::~Input() {
  if (watching_) SDL_DelEventWatch(WatchEvent, this);
  if (started_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// Can be called more than once: the flags keep the subsystem from being started twice and the
// watch from being added twice. A failed start leaves started_ false, so a later call tries again.
std::optional<Fault> Input::GiveMeInput() {
  if (!started_) {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return SdlFault("GiveMeInput");
    started_ = true;
  }
  if (!watching_) {
    SDL_AddEventWatch(WatchEvent, this);
    watching_ = true;
  }
  return std::nullopt;
}

std::optional<Fault> Input::KeyBoard() {
  // KeyBoard needs GiveMeInput to have succeeded first.
  if (!started_) return Fault{_("Error starting Direct Input, please make sure you have DirectX installed")};
  keyboard_open_ = true;
  AcquireKeyBoard();
  return std::nullopt;
}

std::optional<Fault> Input::Mouse(const Display& display) {
  if (!started_) return Fault{ErrorMessage("Mouse", -1, _("the input system is not started"))};
  mouse_open_ = true;
  // The pointer starts at the centre of the back buffer, 400, 300 for an 800 x 600 buffer, bounded
  // by its size.
  SetMouseBounds(0, 0, display.Back().Width(), display.Back().Height());
  MouseX = display.Back().Width() / 2;
  MouseY = display.Back().Height() / 2;
  AcquireMouse();
  return std::nullopt;
}

void Input::PollKeyboard() {
  // Nothing is read until the keyboard has been acquired; KeyState keeps its last value.
  if (!keyboard_acquired_) return;
  int count = 0;
  // SDL's keyboard array changes only as events are pumped, so this reads the state as of the last
  // ProcessEvents.
  const Uint8* state = SDL_GetKeyboardState(&count);
  KeyState = KeyStateFromScancodes(std::span<const std::uint8_t>(state, static_cast<std::size_t>(count)));
}

void Input::PollMouse(const Display& display) {
  if (!mouse_acquired_) return;
  int x = 0;
  int y = 0;
  // SDL gives the pointer in window coordinates; they are mapped through the letterbox to
  // back-buffer coordinates.
  const Uint32 buttons = SDL_GetMouseState(&x, &y);
  const auto [windowWidth, windowHeight] = display.WindowSize();
  const PointerPosition p = MapPointer(x, y, windowWidth, windowHeight, display.Back().Width(),
                                       display.Back().Height(), MouseBounds);
  MouseX = p.X;
  MouseY = p.Y;
  MouseButtons = {static_cast<std::uint8_t>((buttons & SDL_BUTTON_LMASK) ? 0x80 : 0),
                  static_cast<std::uint8_t>((buttons & SDL_BUTTON_RMASK) ? 0x80 : 0),
                  static_cast<std::uint8_t>((buttons & SDL_BUTTON_MMASK) ? 0x80 : 0),
                  static_cast<std::uint8_t>((buttons & SDL_BUTTON_X1MASK) ? 0x80 : 0)};
}

void Input::SetMouseBounds(std::int32_t minX, std::int32_t minY, std::int32_t maxX, std::int32_t maxY) {
  MouseBounds = PointerBounds{minX, minY, maxX, maxY};
}

// Hands over every press noted since the last take and clears them, so a press released within the
// same frame still counts once.
Presses Input::TakePresses() { return std::exchange(presses_, Presses{}); }

bool Input::PressesUntaken() const {
  const auto any = [](const auto& pressed) { return std::find(pressed.begin(), pressed.end(), true) != pressed.end(); };
  return any(presses_.Buttons) || any(presses_.Keys);
}

void Input::NoteEvent(const SDL_Event& event) {
  // Presses are noted only while the device is acquired. Key repeats are skipped, so holding a key
  // notes a single press, and unmapped buttons and keys are dropped.
  if (event.type == SDL_MOUSEBUTTONDOWN && mouse_acquired_) {
    if (const auto button = ButtonIndex(event.button.button)) presses_.Buttons[*button] = true;
  } else if (event.type == SDL_KEYDOWN && event.key.repeat == 0 && keyboard_acquired_) {
    if (const auto code = KeyCodeFromScancode(event.key.keysym.scancode)) presses_.Keys[*code] = true;
  }
}

}  // namespace quindora::modVBDX
