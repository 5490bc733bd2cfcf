// The X11 side of an SDL window. Kept apart: Xlib's headers define macros (None, Bool, Status, ...)
// that nothing else should see.
#include "platform/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace quindora::modVBDX {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// The window's X11 identity, when it has one.
bool X11Window(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
         info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr;
}
#endif

}  // namespace

int X11EventSocket(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (X11Window(window, info)) return ConnectionNumber(info.info.x11.display);
#else
  (void)window;
#endif
  return -1;
}

unsigned long X11WindowId(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (X11Window(window, info)) return info.info.x11.window;
#else
  (void)window;
#endif
  return 0;
}

std::optional<ScreenPoint> X11PointerOnScreen(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!X11Window(window, info)) return std::nullopt;
  Window root = 0;
  Window child = 0;
  int rootX = 0;
  int rootY = 0;
  int windowX = 0;
  int windowY = 0;
  unsigned int buttons = 0;
  // False: the pointer is on another screen of the display, where the window's coordinates mean nothing.
  if (!XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &windowX,
                     &windowY, &buttons)) {
    return std::nullopt;
  }
  return ScreenPoint{rootX, rootY};
#else
  (void)window;
  return std::nullopt;
#endif
}

void X11UnmapAtOnce(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!X11Window(window, info)) return;
  XUnmapWindow(info.info.x11.display, info.info.x11.window);
  XSync(info.info.x11.display, False);  // off the screen now, and SDL sees it unmapped
#else
  (void)window;
#endif
}

}  // namespace quindora::modVBDX
