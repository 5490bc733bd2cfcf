// The X11 side of an SDL window: the connection its events come on, where the pointer is on its screen, its
// id, and taking it off the screen at once.
#pragma once

#include <optional>

struct SDL_Window;

namespace quindora::modVBDX {

// The socket of the X server connection that delivers `window`'s events, or -1 when the window is not
// an X11 one (another video driver).
int X11EventSocket(SDL_Window* window);

// A point on the screen, in the screen's pixels.
struct ScreenPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// Where the pointer is on the screen of an X11 window, asked of the X server itself (SDL's own answer may
// be one it kept from before); nullopt for other windows.
std::optional<ScreenPoint> X11PointerOnScreen(SDL_Window* window);

// The X11 window id of `window` (for another program's or toolkit's box to stand over it); 0 for other
// windows.
unsigned long X11WindowId(SDL_Window* window);

// Exit, before the window is destroyed: unmaps an X11 window at once. SDL would first take a full-screen
// window out of full screen and wait up to 100 ms for a window manager to move and resize it; for a
// window that is no longer on the screen it only notes the change. Does nothing for other windows.
void X11UnmapAtOnce(SDL_Window* window);

}  // namespace quindora::modVBDX
