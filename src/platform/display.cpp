// The display on SDL2: the window, the way frames reach it (its own surface, or a renderer with one
// streaming RGB565 texture), pacing and window events.
#include "platform/display.h"

#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "i18n/i18n.h"
#include "platform/x11_window.h"

#include "platform/file_headers.h"
#include "platform/png_file.h"

namespace quindora::modVBDX {
namespace {

double MillisecondsSince(std::uint64_t start) {
  return static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

bool IsHeadlessDriver(std::string_view driver) { return driver == "dummy" || driver == "offscreen"; }

// Whether the kernel offers a GPU this user may render with: a DRM render node open to us (without
// access, Mesa falls back to its software rasteriser too).
bool HasRenderNode() {
  std::error_code failure;
  for (const auto& node : std::filesystem::directory_iterator("/dev/dri", failure)) {
    if (node.path().filename().string().starts_with("renderD") &&
        ::access(node.path().c_str(), R_OK | W_OK) == 0) {
      return true;
    }
  }
  return false;
}

// Without a GPU, SDL's OpenGL renderer runs on Mesa's software rasteriser: loading and starting it
// costs a few hundred milliseconds and about 90 MiB before the first frame, and each frame costs several
// times the CPU of SDL's own software renderer, which draws the same picture. Set as ordinary hints, so the
// SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION environment variables still decide.
void PreferSoftwareRenderingWithoutGpu() {
  if (HasRenderNode()) return;
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

// The parts of a picture that changed since `before`: bands of consecutive changed rows, each as wide
// as its changes reach. Both pictures are width x height, rows packed.
std::vector<SDL_Rect> ChangedAreas(const std::uint16_t* now, const std::uint16_t* before, int width,
                                   int height) {
  std::vector<SDL_Rect> areas;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 2;
  bool inBand = false;
  for (int y = 0; y < height; ++y) {
    const std::uint16_t* a = now + static_cast<std::size_t>(y) * width;
    const std::uint16_t* b = before + static_cast<std::size_t>(y) * width;
    if (std::memcmp(a, b, rowBytes) == 0) {
      inBand = false;
      continue;
    }
    int left = 0;
    while (a[left] == b[left]) ++left;
    int right = width - 1;
    while (a[right] == b[right]) --right;
    if (!inBand) {
      areas.push_back(SDL_Rect{left, y, right + 1 - left, 1});
      inBand = true;
      continue;
    }
    SDL_Rect& band = areas.back();
    const int bandRight = std::max(band.x + band.w, right + 1);
    band.x = std::min(band.x, left);
    band.w = bandRight - band.x;
    band.h = y + 1 - band.y;
  }
  return areas;
}

bool EnvironmentHas(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The smallest window the table stays readable in: half its own size.
constexpr int kMinimumWindowWidth = 400;
constexpr int kMinimumWindowHeight = 300;

}  // namespace

std::string NoDisplayText(std::string_view what) {
  // TRANSLATORS: %s is what cannot open, "the game's window".
  return Printf(_("cannot open %s: no display. Quindora is played in a window on a graphical desktop and needs "
                  "one (is DISPLAY or WAYLAND_DISPLAY set?)"),
                _(std::string(what).c_str()));
}

std::optional<std::string> MissingDisplay(std::string_view what) {
  if (EnvironmentHas("DISPLAY") || EnvironmentHas("WAYLAND_DISPLAY") || EnvironmentHas("SDL_VIDEODRIVER")) {
    return std::nullopt;
  }
  return NoDisplayText(what);
}

void Display::SetWindowOffset(std::int32_t offsetX, std::int32_t offsetY) {
  window_offset_x_ = offsetX;
  window_offset_y_ = offsetY;
}

std::optional<Fault> Display::DirectX(const DisplayOptions& options) {
  constexpr std::string_view kRoutine = "DirectX";
  cursor_visible_ = true;
  if (!back_.Valid()) return Fault{ErrorMessage(kRoutine, -1, _("no memory for the back buffer"))};
  // X11 names the window class after this; tests and tools find the window by it.
  setenv("SDL_VIDEO_X11_WMCLASS", "quindora", 0);
  // The game reads keys, never text: SDL's X input method need not parse a compose table at start-up
  // (about 10 ms). A compose file the user names is kept.
  setenv("XCOMPOSEFILE", "/dev/null", 0);
  if (auto missing = MissingDisplay(N_("the game's window"))) return Fault{"quindora: " + *missing};
  if (!video_started_) {
    PreferSoftwareRenderingWithoutGpu();
    // Without a runtime folder no Wayland compositor can be reached, and trying one only prints a
    // warning of the Wayland library before the real reason.
    if (!EnvironmentHas("XDG_RUNTIME_DIR") && !EnvironmentHas("WAYLAND_DISPLAY")) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return SdlFault(kRoutine);
    video_started_ = true;
  }
  driver_ = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  // When no display can be reached SDL falls back to its invisible "offscreen" driver: a game nobody could
  // see or quit. A headless driver is used only when asked for by name (SDL_VIDEODRIVER, as tests do).
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  if (IsHeadlessDriver(driver_) && (wanted == nullptr || *wanted == '\0')) {
    Fault fault{"quindora: " + NoDisplayText(N_("the game's window"))};
    Close();
    return fault;
  }

  windowed_ = !options.FullScreen;
  windowed_width_ = back_.Width();
  windowed_height_ = back_.Height();
  pace_ = options.PaceFrames;
  // A click that makes the window active also acts, as players expect of a game: a card clicked in an
  // inactive window is played at once. SDL on X11 drops a press that comes within a few milliseconds of
  // the window getting the focus, which is just what a window manager's click-to-focus brings.
  // An ordinary hint: SDL_MOUSE_FOCUS_CLICKTHROUGH=0 in the environment still has SDL drop it.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Hidden until the first frame is presented, so no empty window shows while the game loads.
  const Uint32 flags = (windowed_ ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_FULLSCREEN_DESKTOP) | SDL_WINDOW_HIDDEN;
  shown_ = false;
  window_ = SDL_CreateWindow(options.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             back_.Width(), back_.Height(), flags);
  if (window_ == nullptr) {
    Fault fault = SdlFault(kRoutine);
    Close();
    return fault;
  }
  SDL_SetWindowMinimumSize(window_, kMinimumWindowWidth, kMinimumWindowHeight);
  // A window surface that cannot be had leaves the renderer's way.
  if (!WantsWindowSurface(options.Present) || SDL_GetWindowSurface(window_) == nullptr) {
    // Vsync where the display offers it; any renderer at all where it does not.
    renderer_ = SDL_CreateRenderer(window_, -1, pace_ ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr ||
        SDL_RenderSetLogicalSize(renderer_, back_.PixelWidth(), back_.PixelHeight()) != 0) {
      Fault fault = SdlFault(kRoutine);
      Close();
      return fault;
    }
    SDL_RendererInfo info{};
    vsync_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  }
  x11_socket_ = X11EventSocket(window_);
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
    refresh_ms_ = 1000.0 / mode.refresh_rate;
  }
  if (auto fault = RestoreAllSurfaces()) {
    Close();
    return fault;
  }
  back_.ClearBackBuffer();
  last_flip_ = SDL_GetPerformanceCounter();
  return std::nullopt;
}

bool Display::WantsWindowSurface(Presenting present) const {
  if (present != Presenting::Automatic) return present == Presenting::WindowSurface;
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool software = driver != nullptr && SDL_strcasecmp(driver, "software") == 0;
  // Scaling into the window surface needs 32-bit pixels; a window of another depth takes the renderer.
  return software && SDL_BYTESPERPIXEL(SDL_GetWindowPixelFormat(window_)) == 4;
}

std::optional<Fault> Display::RestoreAllSurfaces() {
  if (window_ == nullptr) return Fault{ErrorMessage("DirectX", -1, _("the display is not open"))};
  stale_ = true;
  lost_ = false;
  if (renderer_ == nullptr) return std::nullopt;  // SDL remakes the window surface itself when needed
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  SDL_RenderSetLogicalSize(renderer_, back_.PixelWidth(), back_.PixelHeight());
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                               back_.PixelWidth(), back_.PixelHeight());
  if (texture_ == nullptr) return SdlFault("DirectX");
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
  return std::nullopt;
}

void Display::FlipBackBuffer() {
  if (window_ == nullptr) return;
  if (renderer_ != nullptr) {
    PresentThroughTexture(nullptr);
  } else {
    PresentThroughWindowSurface(nullptr);
  }
  Pace();
}

void Display::FlipBackBuffer(std::span<const PixelRect> changed) {
  if (window_ == nullptr) return;
  std::vector<SDL_Rect> areas;
  areas.reserve(changed.size());
  for (const PixelRect& r : changed) areas.push_back(SDL_Rect{r.X, r.Y, r.W, r.H});
  if (renderer_ != nullptr) {
    PresentThroughTexture(&areas);
  } else {
    PresentThroughWindowSurface(&areas);
  }
  Pace();
}

bool Display::FitOutputToWindow() {
  if (window_ == nullptr) return false;
  int width = 0;
  int height = 0;
  SDL_Surface* surface = nullptr;
  if (renderer_ != nullptr) {
    SDL_GetRendererOutputSize(renderer_, &width, &height);
  } else {
    // SDL makes the window surface afresh after a resize (freeing the one before, whose pixels the
    // resize event took back); until then it hands back the same one.
    surface = SDL_GetWindowSurface(window_);
    if (surface != nullptr) {
      width = surface->w;
      height = surface->h;
    } else {
      SDL_GetWindowSizeInPixels(window_, &width, &height);
    }
  }
  const OutputLayout layout = LayoutForOutput(width, height, back_.Width(), back_.Height());
  const bool wasLent = back_.Lent();
  // The window's pixels went away under a frame (a resize, or see PresentThroughWindowSurface): the
  // buffer is back on its own pixels, blank, and the game must lay out and compose afresh whatever the
  // size now.
  const bool lost = std::exchange(lent_pixels_lost_, false);
  // At any other size than the table's own, the frame is composed straight into the window's pixels:
  // no second copy of a large frame, and nothing to convert when it is shown. The table's own window
  // keeps its RGB565 frame, converted as it is shown.
  const bool lend = surface != nullptr && (layout.Width != back_.Width() || layout.Height != back_.Height());
  if (lend && wasLent && back_.LentFrom(surface) && back_.Layout() == layout) return false;
  if (!lend || !back_.LendPixels(surface, layout)) {
    if (wasLent) back_.TakeBackPixels();
    const bool mustRedraw = wasLent || lost;
    if (layout != back_.Layout()) {
      // A layout too large to hold keeps the one the buffer has, scaled as it is shown.
      if (!back_.SetOutput(layout) && !mustRedraw) return false;
    } else if (!mustRedraw) {
      return false;
    }
  }
  DropScaler();
  shown_surface_ = nullptr;
  shown_pixels_.clear();
  if (renderer_ != nullptr) (void)RestoreAllSurfaces();
  stale_ = true;
  return true;
}

void Display::PresentThroughTexture(const std::vector<SDL_Rect>* changed) {
  if (texture_ == nullptr) return;
  const int pitch = back_.PixelWidth() * 2;
  if (changed == nullptr || stale_) {
    SDL_UpdateTexture(texture_, nullptr, back_.Pixels().data(), pitch);
  } else {
    for (const SDL_Rect& area : *changed) {
      const std::uint16_t* first = back_.Pixels().data() + static_cast<std::size_t>(area.y) * back_.PixelWidth() + area.x;
      SDL_UpdateTexture(texture_, &area, first, pitch);
    }
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);  // the letterbox bars
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  ShowWindow();
  SDL_RenderPresent(renderer_);
  stale_ = false;
}

bool Display::ScaleInto(SDL_Surface* target) {
  // SDL's software renderer, drawing into the window's own pixels: the scaled picture and its black
  // bars come out exactly as they came from the window's renderer before.
  if (scaler_ == nullptr || scaler_target_ != target) {
    DropScaler();
    scaler_ = SDL_CreateSoftwareRenderer(target);
    if (scaler_ == nullptr || SDL_RenderSetLogicalSize(scaler_, back_.PixelWidth(), back_.PixelHeight()) != 0)
      return false;
    scaler_texture_ = SDL_CreateTexture(scaler_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                        back_.PixelWidth(), back_.PixelHeight());
    if (scaler_texture_ == nullptr) return false;
    SDL_SetTextureScaleMode(scaler_texture_, SDL_ScaleModeLinear);
    scaler_target_ = target;
  }
  SDL_UpdateTexture(scaler_texture_, nullptr, back_.Pixels().data(), back_.PixelWidth() * 2);
  SDL_SetRenderDrawColor(scaler_, 0, 0, 0, 255);
  SDL_RenderClear(scaler_);
  SDL_RenderCopy(scaler_, scaler_texture_, nullptr, nullptr);
  SDL_RenderFlush(scaler_);  // draws now, into the window surface
  return true;
}

void Display::DropScaler() {
  if (scaler_texture_ != nullptr) SDL_DestroyTexture(scaler_texture_);
  if (scaler_ != nullptr) SDL_DestroyRenderer(scaler_);
  scaler_texture_ = nullptr;
  scaler_ = nullptr;
  scaler_target_ = nullptr;
}

void Display::PresentThroughWindowSurface(const std::vector<SDL_Rect>* changed) {
  // SDL makes the surface afresh after a resize; until then it hands back the same one.
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (back_.Lent()) {
    if (!back_.LentFrom(target)) {
      // The window's pixels were made afresh and the frame went with the old ones (the resize event
      // takes them back first; this is for a window surface remade without one): the next pass lends
      // the new ones and the game composes its frame anew.
      TakeBackLentPixels();
      return;
    }
    // The frame is in the window's pixels already: only what changed is sent to the screen.
    const std::vector<SDL_Rect> areas = stale_ || changed == nullptr
                                            ? std::vector<SDL_Rect>{SDL_Rect{0, 0, target->w, target->h}}
                                            : *changed;
    ShowWindow();
    if (areas.empty() ||
        SDL_UpdateWindowSurfaceRects(window_, areas.data(), static_cast<int>(areas.size())) == 0) {
      stale_ = false;
    }
    return;
  }
  if (target == nullptr) return;
  if (target->w != back_.PixelWidth() || target->h != back_.PixelHeight()) {
    if (!ScaleInto(target)) {
      DropScaler();
      return;
    }
    ShowWindow();
    if (SDL_UpdateWindowSurface(window_) == 0) stale_ = false;
    return;
  }
  // The window's pixels still hold the frame shown last: only what changed since is converted
  // (RGB565 straight into the window's format, the one copy of those pixels) and sent to the screen.
  // The composer says what changed; without it, the frame is compared with the one shown.
  const std::vector<std::uint16_t>& now = back_.Pixels();
  const int width = back_.PixelWidth();
  const int height = back_.PixelHeight();
  if (changed != nullptr) {
    const bool whole = stale_ || shown_surface_ != target;
    const std::vector<SDL_Rect> areas = whole ? std::vector<SDL_Rect>{SDL_Rect{0, 0, width, height}} : *changed;
    for (const SDL_Rect& area : areas) {
      SDL_Rect from = area;
      SDL_Rect to = area;
      if (SDL_BlitSurface(back_.Native(), &from, target, &to) != 0) {
        shown_surface_ = nullptr;
        return;
      }
    }
    shown_surface_ = target;
    shown_pixels_.clear();  // the comparing way starts afresh, should it be used again
    ShowWindow();
    if (areas.empty() ||
        SDL_UpdateWindowSurfaceRects(window_, areas.data(), static_cast<int>(areas.size())) == 0) {
      stale_ = false;
    }
    return;
  }
  const bool whole = stale_ || shown_surface_ != target || shown_pixels_.size() != now.size();
  const std::vector<SDL_Rect> areas =
      whole ? std::vector<SDL_Rect>{SDL_Rect{0, 0, width, height}}
            : ChangedAreas(now.data(), shown_pixels_.data(), width, height);
  for (const SDL_Rect& area : areas) {
    SDL_Rect from = area;
    SDL_Rect to = area;
    if (SDL_BlitSurface(back_.Native(), &from, target, &to) != 0) {
      shown_surface_ = nullptr;  // the window no longer matches shown_pixels_: all next time
      return;
    }
  }
  if (whole) {
    shown_pixels_.assign(now.begin(), now.end());
  } else {
    for (const SDL_Rect& area : areas) {
      for (int y = area.y; y < area.y + area.h; ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * width + area.x;
        std::memcpy(shown_pixels_.data() + start, now.data() + start, static_cast<std::size_t>(area.w) * 2);
      }
    }
  }
  shown_surface_ = target;
  ShowWindow();
  if (areas.empty() ||
      SDL_UpdateWindowSurfaceRects(window_, areas.data(), static_cast<int>(areas.size())) == 0) {
    stale_ = false;
  }
}

void Display::TakeBackLentPixels() {
  if (!back_.Lent()) return;
  back_.TakeBackPixels();
  lent_pixels_lost_ = true;
  shown_surface_ = nullptr;
  stale_ = true;
}

void Display::Pace() {
  if (!pace_) return;
  // With vsync the present itself waits for the display; a frame that still comes back in less
  // than half a refresh means the vsync is not real, and the rest of the frame is waited out.
  const double elapsed = MillisecondsSince(last_flip_);
  const double period = vsync_ ? refresh_ms_ : 1000.0 / 60.0;
  const bool waitNeeded = vsync_ ? elapsed < period / 2 : elapsed < period;
  if (waitNeeded) SDL_Delay(static_cast<Uint32>(period - elapsed));
  last_flip_ = SDL_GetPerformanceCounter();
}

void Display::ShowWindow() {
  if (window_ == nullptr || shown_) return;
  SDL_ShowWindow(window_);
  shown_ = true;
}

float Display::FrameRate() { return frame_counter_.Tick(static_cast<double>(SDL_GetTicks64()) / 1000.0); }

void Display::CheckWindowState() {
  if (window_ == nullptr) return;
  const Uint32 flags = SDL_GetWindowFlags(window_);
  // The window is hidden until the first frame on purpose: that is not a minimised window.
  minimized_ = shown_ && (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

void Display::ProcessEvents() {
  // Everything queued, taken in one go. SDL_PollEvent would stop at a marker that SDL's own wait
  // leaves in the queue, and leave what came after it for a later pass.
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) HandleEvent(event);
}

void Display::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quit_requested_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          quit_requested_ = true;
          break;
        // Whatever the window showed is gone: the next frame is presented anew.
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          stale_ = true;
          break;
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // SDL frees the window surface and its pixels at the next SDL_GetWindowSurface and makes them
          // afresh for the new size, maybe at the same address: a frame composed in them must be taken
          // back now, before anything is freed.
          TakeBackLentPixels();
          DropScaler();
          stale_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      lost_ = true;
      stale_ = true;
      break;
    default:
      break;
  }
}

void Display::WaitEvents(int timeoutMs) {
  if (timeoutMs == 0) return;
  if (x11_socket_ >= 0) {
    // Sleeps on the X server's connection itself. SDL's own wait would, for each event that comes
    // in while it waits, also send a wake-up message to the window over a second connection; when
    // that one is handled only after the window is destroyed at exit, Xlib ends the program with a
    // BadWindow error. The pump first takes in everything already received, as SDL's wait does.
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    // The network's sockets too, at a network table: a message from the table is drawn at once.
    std::vector<pollfd> fds{{x11_socket_, POLLIN, 0}};
    for (int fd : wake_sockets_) fds.push_back({fd, POLLIN, 0});
    ::poll(fds.data(), fds.size(), timeoutMs);  // a signal (SDL turns SIGTERM into a quit event) ends it too
    return;
  }
  // SDL's own wait cannot watch the network's sockets: at a network table the caller bounds the rest (a
  // short one), so the table's messages wait that long at most.
  if (timeoutMs < 0) {
    SDL_WaitEvent(nullptr);
  } else {
    SDL_WaitEventTimeout(nullptr, timeoutMs);
  }
}

void Display::ShowMouseCursor(bool show) {
  if (video_started_) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  cursor_visible_ = show;
}

bool Display::TogglePause() {
  paused_ = !paused_;
  // A hidden game pointer leaves a paused window without any pointer: show the system one meanwhile.
  if (video_started_ && !cursor_visible_) SDL_ShowCursor(paused_ ? SDL_ENABLE : SDL_DISABLE);
  return paused_;
}

bool Display::SetFullScreen(bool fullScreen) {
  if (window_ == nullptr || fullScreen == !windowed_) return !windowed_;
  if (fullScreen) SDL_GetWindowSize(window_, &windowed_width_, &windowed_height_);
  // Once the window is switched, SDL puts the pointer back at the same place inside the window, which has
  // moved and changed size meanwhile: the pointer would jump, often right off the table (from 1000, 1000
  // to 2521, 1800 on a 3840 x 2160 screen). SDL does that only to a window the pointer is in; such a
  // pointer is put back where the player left it on the screen.
  const std::optional<ScreenPoint> pointer =
      SDL_GetMouseFocus() == window_ ? X11PointerOnScreen(window_) : std::nullopt;
  const int switched = SDL_SetWindowFullscreen(window_, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (pointer && X11PointerOnScreen(window_) != pointer) SDL_WarpMouseGlobal(pointer->X, pointer->Y);
  if (switched != 0) return !windowed_;
  windowed_ = !fullScreen;
  if (windowed_) {
    // A game started full screen had no window frame to resize; the window it leaves to may be resized.
    // Back at the size it had (the table's own size for a game started full screen), whatever size the
    // system left it at.
    SDL_SetWindowResizable(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowed_width_, windowed_height_);
  }
  return !windowed_;
}

void Display::SetCaption(std::string_view text) {
  if (window_ != nullptr) SDL_SetWindowTitle(window_, std::string(text).c_str());
}

namespace {

// The frame with three bytes a pixel, for the picture files: red, green, blue (or blue, green, red for a
// BMP). Each channel is widened as SDL's own conversion widens it (v * 255 / max, rounded down), in one
// plain pass: a tenth of the work of SDL's general converter, which a screenshot at a full screen's size
// waits for. The rows stay in `rows`; the surface returned only points at them.
// One row of RGB565 widened to three bytes a pixel, red first or (Bgr) blue first.
template <bool Bgr>
void WidenRow(const std::uint16_t* from, int width, std::uint8_t* to) {
  static constexpr auto kFive = [] {
    std::array<std::uint8_t, 32> t{};
    for (unsigned v = 0; v < 32; ++v) t[v] = static_cast<std::uint8_t>(v * 255 / 31);
    return t;
  }();
  static constexpr auto kSix = [] {
    std::array<std::uint8_t, 64> t{};
    for (unsigned v = 0; v < 64; ++v) t[v] = static_cast<std::uint8_t>(v * 255 / 63);
    return t;
  }();
  for (int x = 0; x < width; ++x, to += 3) {
    const unsigned c = from[x];
    to[Bgr ? 2 : 0] = kFive[c >> 11];
    to[1] = kSix[(c >> 5) & 0x3F];
    to[Bgr ? 0 : 2] = kFive[c & 0x1F];
  }
}

SDL_Surface* ThreeByteCopy(const BackBuffer& frame, bool bgr, std::vector<std::uint8_t>& rows) {
  const int w = frame.PixelWidth();
  const int h = frame.PixelHeight();
  const std::size_t pitch = static_cast<std::size_t>(w) * 3;
  rows.resize(pitch * static_cast<std::size_t>(h));
  // A frame composed in the window's pixels is narrowed back to the RGB565 it was composed from, so a
  // screenshot holds the same colours at any size.
  std::vector<std::uint16_t> narrow(frame.Lent() ? static_cast<std::size_t>(w) : 0);
  for (int y = 0; y < h; ++y) {
    const std::uint16_t* from = narrow.data();
    if (frame.Lent()) {
      frame.NarrowRow(y, narrow.data());
    } else {
      from = frame.Pixels().data() + static_cast<std::size_t>(y) * w;
    }
    std::uint8_t* to = rows.data() + pitch * static_cast<std::size_t>(y);
    if (bgr) {
      WidenRow<true>(from, w, to);
    } else {
      WidenRow<false>(from, w, to);
    }
  }
  return SDL_CreateRGBSurfaceWithFormatFrom(rows.data(), w, h, 24, static_cast<int>(pitch),
                                            bgr ? SDL_PIXELFORMAT_BGR24 : SDL_PIXELFORMAT_RGB24);
}

}  // namespace

std::optional<Fault> Display::SaveScreenshot(const std::filesystem::path& fileName) const {
  constexpr std::string_view kRoutine = "SaveScreenshot";
  if (!back_.Valid()) return Fault{ErrorMessage(kRoutine, -1, "no back buffer")};
  std::string extension = fileName.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool bmp = extension == ".bmp";
  // A BMP file stores blue, green, red: converted straight to that order, SDL writes it without a second
  // copy of the picture.
  std::vector<std::uint8_t> rows;
  SDL_Surface* rgb = ThreeByteCopy(back_, bmp, rows);
  if (rgb == nullptr) return SdlFault(kRoutine);
  const std::string name = fileName.string();
  std::optional<std::string> problem;
  if (bmp) {
    // SDL writes the file into memory (a 24-bit BMP: headers, then rows padded to 4 bytes; room is left
    // for its longest header), and the file is put in place whole, like the PNG.
    std::vector<std::uint8_t> file(14 + 124 +
                                   static_cast<std::size_t>(rgb->h) * BmpRowBytes(static_cast<std::size_t>(rgb->w), 24));
    SDL_RWops* memory = SDL_RWFromMem(file.data(), static_cast<int>(file.size()));
    if (memory == nullptr || SDL_SaveBMP_RW(rgb, memory, 0) != 0) {
      problem = SDL_GetError();
    } else {
      file.resize(static_cast<std::size_t>(SDL_RWtell(memory)));
      problem = ReplaceFileWith(fileName, file);
    }
    if (memory != nullptr) SDL_RWclose(memory);
  } else {
    problem = WritePng(fileName, static_cast<const std::uint8_t*>(rgb->pixels), rgb->w, rgb->h, rgb->pitch);
  }
  SDL_FreeSurface(rgb);
  if (problem) return Fault{ErrorMessage(kRoutine, -1, *problem + " (" + name + ")")};
  return std::nullopt;
}

std::pair<int, int> Display::WindowSize() const {
  if (window_ == nullptr) return {back_.Width(), back_.Height()};
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  return {width, height};
}

bool Display::HasVisibleDisplay() const {
  if (!driver_.empty()) return !IsHeadlessDriver(driver_);
  if (MissingDisplay("")) return false;
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  return wanted == nullptr || !IsHeadlessDriver(wanted);
}

void Display::Close() {
  back_.TakeBackPixels();  // before the window and its pixels go
  DropScaler();
  shown_surface_ = nullptr;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) {
    X11UnmapAtOnce(window_);  // the desktop is back at once, full screen or not
    SDL_DestroyWindow(window_);
  }
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  x11_socket_ = -1;
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_started_ = false;
}

}  // namespace quindora::modVBDX
