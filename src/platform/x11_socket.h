// The X11 connection under an SDL window, for waiting on it without SDL's wake-up messages.
#pragma once

struct SDL_Window;

namespace quindora::modVBDX {

// The socket of the X server connection that delivers `window`'s events, or -1 when the window is not
// an X11 one (another video driver).
int X11EventSocket(SDL_Window* window);

}  // namespace quindora::modVBDX
