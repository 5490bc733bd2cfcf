// The display on SDL2: window, renderer, one streaming RGB565 texture, pacing and window events.
#include "platform/display.h"

#include <SDL.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace

void Display::SetWindowOffset(std::int32_t offsetX, std::int32_t offsetY) {
  window_offset_x_ = offsetX;
  window_offset_y_ = offsetY;
}

std::optional<Fault> Display::DirectX(const DisplayOptions& options) {
  constexpr std::string_view kRoutine = "DirectX";
  cursor_visible_ = true;
  if (!back_.Valid()) return Fault{ErrorMessage(kRoutine, -1, "no memory for the back buffer")};
  // X11 names the window class after this; tests and tools find the window by it.
  setenv("SDL_VIDEO_X11_WMCLASS", "quindora", 0);
  // The game reads keys, never text: SDL's X input method need not parse a compose table at start-up
  // (about 10 ms). A compose file the user names is kept.
  setenv("XCOMPOSEFILE", "/dev/null", 0);
  if (!video_started_) {
    PreferSoftwareRenderingWithoutGpu();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return SdlFault(kRoutine);
    video_started_ = true;
  }
  driver_ = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  // When no display can be reached SDL falls back to its invisible "offscreen" driver: a game nobody could
  // see or quit. A headless driver is used only when asked for by name (SDL_VIDEODRIVER, as tests do).
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  if (IsHeadlessDriver(driver_) && (wanted == nullptr || *wanted == '\0')) {
    Fault fault{
        ErrorMessage(kRoutine, -1, "No display could be opened (is DISPLAY or WAYLAND_DISPLAY set?)")};
    Close();
    return fault;
  }

  windowed_ = !options.FullScreen;
  windowed_width_ = back_.Width();
  windowed_height_ = back_.Height();
  pace_ = options.PaceFrames;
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
  // Vsync where the display offers it; any renderer at all where it does not.
  renderer_ = SDL_CreateRenderer(window_, -1, pace_ ? SDL_RENDERER_PRESENTVSYNC : 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr || SDL_RenderSetLogicalSize(renderer_, back_.Width(), back_.Height()) != 0) {
    Fault fault = SdlFault(kRoutine);
    Close();
    return fault;
  }
  SDL_RendererInfo info{};
  vsync_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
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

std::optional<Fault> Display::RestoreAllSurfaces() {
  if (renderer_ == nullptr) return Fault{ErrorMessage("DirectX", -1, "the display is not open")};
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, back_.Width(),
                               back_.Height());
  if (texture_ == nullptr) return SdlFault("DirectX");
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
  lost_ = false;
  return std::nullopt;
}

void Display::FlipBackBuffer() {
  if (renderer_ == nullptr || texture_ == nullptr) return;
  SDL_UpdateTexture(texture_, nullptr, back_.Pixels().data(), back_.Width() * 2);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);  // the letterbox bars
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  ShowWindow();
  SDL_RenderPresent(renderer_);
  Pace();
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
  if (minimized_) WaitEvents(250);
}

void Display::ProcessEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        quit_requested_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_requested_ = true;
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        lost_ = true;
        break;
      default:
        break;
    }
  }
}

void Display::WaitEvents(int timeoutMs) { SDL_WaitEventTimeout(nullptr, timeoutMs); }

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
  if (SDL_SetWindowFullscreen(window_, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    return !windowed_;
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

std::optional<Fault> Display::SaveScreenshot(const std::filesystem::path& fileName) const {
  constexpr std::string_view kRoutine = "SaveScreenshot";
  if (!back_.Valid()) return Fault{ErrorMessage(kRoutine, -1, "no back buffer")};
  std::string extension = fileName.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool bmp = extension == ".bmp";
  // A BMP file stores blue, green, red: converted straight to that order, SDL writes it without a second
  // copy of the picture.
  SDL_Surface* rgb =
      SDL_ConvertSurfaceFormat(back_.Native(), bmp ? SDL_PIXELFORMAT_BGR24 : SDL_PIXELFORMAT_RGB24, 0);
  if (rgb == nullptr) return SdlFault(kRoutine);
  const std::string name = fileName.string();
  std::optional<std::string> problem;
  if (bmp) {
    if (SDL_SaveBMP(rgb, name.c_str()) != 0) problem = SDL_GetError();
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
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  return wanted == nullptr || !IsHeadlessDriver(wanted);
}

void Display::Close() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_started_ = false;
}

}  // namespace quindora::modVBDX
