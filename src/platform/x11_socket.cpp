// The X11 connection under an SDL window. Kept apart: Xlib's headers define macros (None, Bool,
// Status, ...) that nothing else should see.
#include "platform/x11_socket.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace quindora::modVBDX {

int X11EventSocket(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
      info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr) {
    return ConnectionNumber(info.info.x11.display);
  }
#else
  (void)window;
#endif
  return -1;
}

}  // namespace quindora::modVBDX
