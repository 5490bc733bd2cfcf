// The display: one window showing the back buffer, in which each frame is composed at the window's own
// size, the table's 800 x 600 units scaled and letterboxed (only an output too large to hold is scaled as
// it is shown); frame pacing, window events, the system cursor and screenshots.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/back_buffer.h"
#include "platform/errors.h"
#include "platform/frame_rate.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Rect;
union SDL_Event;

namespace quindora::modVBDX {

// How a finished frame reaches the window.
enum class Presenting {
  // Through the window surface when drawing in software (no GPU, or the software renderer asked for):
  // in the table's own 800 x 600 window, the back buffer is converted once, straight into the window's
  // own pixels; at any other size the frame is composed in the window's pixels themselves. Only while
  // the back buffer cannot follow the window (a size too large to hold) does SDL's software renderer
  // scale it into the window. Through a renderer's texture when a GPU draws, which converts and scales
  // the uploaded picture itself.
  Automatic,
  WindowSurface,
  Renderer,
};

struct DisplayOptions {
  bool FullScreen = true;  // the desktop's own mode, letterboxed; false: a resizable window
  bool PaceFrames = true;  // vsync, or else wait out the rest of a 60 Hz frame; false for timing runs
  std::string Title = "Quindora";
  Presenting Present = Presenting::Automatic;
};

// Why no display can be reached from this environment, when that is plain before SDL is asked: no
// X server and no Wayland compositor is named, and no video driver is asked for by name. `what` names
// the window that could not open ("the game's window").
std::optional<std::string> MissingDisplay(std::string_view what);
// The message of a window that cannot open for want of a display, the same for every window.
std::string NoDisplayText(std::string_view what);

class Display {
 public:
  Display() = default;
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
  ~Display() { Close(); }

  // GameInit, before DirectX: offsets of the drawing area inside a window frame. SDL reports
  // positions inside the window already, so they are only kept.
  void SetWindowOffset(std::int32_t offsetX, std::int32_t offsetY);
  // GameInit, before DirectX: fills CosTable and SinTable.
  void InitTrigTables() { Trig = modVBDX::InitTrigTables(); }
  // GameInit: opens the window (class "quindora"; hidden until the first FlipBackBuffer), the renderer
  // and the texture the back buffer is shown through, and clears the back buffer. A failure names
  // "DirectX".
  [[nodiscard]] std::optional<Fault> DirectX(const DisplayOptions& options);
  // Every drawing call: the picture each frame is composed on.
  BackBuffer& Back() { return back_; }
  const BackBuffer& Back() const { return back_; }
  // GameInit, once everything is loaded and the first frame comes next: shows the window created hidden,
  // so its first events (the pointer's place) reach the first frame. FlipBackBuffer does it at the latest.
  void ShowWindow();
  // End of each frame, after the pointer: shows the back buffer, then paces the frame.
  void FlipBackBuffer();
  // The same for a frame composed by changes: only the `changed` areas of the output are sent (all of
  // it when the window's picture is stale).
  void FlipBackBuffer(std::span<const PixelRect> changed);
  // Outer loop, after a window event that may have changed the output's size (and once at start): lays
  // the back buffer out for the window's size now, the table at its scale. Returns whether the layout
  // changed; the game then resamples its pictures and composes the whole frame afresh.
  bool FitOutputToWindow();
  // End of each frame, after the flip: frames per second, recomputed every 30 frames.
  float FrameRate();

  // ReloadGraphics, each frame: false once the renderer reported its textures lost or reset.
  bool ExModeActive() const { return !lost_; }
  // ReloadGraphics, after a loss: makes the texture afresh (the window surface SDL remakes itself);
  // the next frame is presented whatever it shows. A failure names "DirectX".
  [[nodiscard]] std::optional<Fault> RestoreAllSurfaces();

  // Outer loop, after ProcessEvents: notes a minimised or hidden window (the loop then rests instead
  // of drawing).
  void CheckWindowState();
  bool Minimized() const { return minimized_; }
  // Outer loop, once per pass: the one place the game reads SDL's event queue. Handles every pending
  // window event (close, minimise, lost textures, uncovered or resized windows); the keyboard and mouse
  // state are up to date for the next polls, and presses were noted by the input as they were queued.
  void ProcessEvents();
  // Platform::Rest: sleeps until an event is queued or after timeoutMs (a negative timeout waits for
  // the next event however long it takes). Takes nothing from the queue.
  void WaitEvents(int timeoutMs);
  // The network's sockets: their traffic ends a WaitEvents too (at a network table only; none by default).
  void SetWakeSockets(std::vector<int> fds) { wake_sockets_ = std::move(fds); }
  // Outer loop: the window no longer shows the last frame presented (it was uncovered, shown again,
  // restored or resized, or the texture was made afresh), so the next frame must be presented even
  // if it comes out the same.
  bool ShownFrameStale() const { return stale_; }
  // Tests: whether frames go through the window surface (else through a renderer's texture), and the
  // SDL window itself.
  bool PresentsThroughWindowSurface() const { return window_ != nullptr && renderer_ == nullptr; }
  SDL_Window* NativeWindow() const { return window_; }
  // After ProcessEvents: the player closed the window; the game runs its exit routine.
  bool QuitRequested() const { return quit_requested_; }

  // GameInit hides the system cursor (the game draws its own pointer); ShutDown shows it again.
  void ShowMouseCursor(bool show);
  bool CursorVisible() const { return cursor_visible_; }
  // Frame logic, on the pause key: inverts Paused and returns it. A paused window shows the
  // system cursor.
  bool TogglePause();
  bool Paused() const { return paused_; }
  bool Windowed() const { return windowed_; }
  // Keys (F11, Alt+Enter), at any time: full screen on the desktop's own mode, or back to the
  // resizable window at the size it had; the table keeps its scaling either way. The pointer stays where
  // the player left it on the screen. Without a window, or when the system refuses, nothing changes.
  // Returns whether the display is full screen now.
  bool SetFullScreen(bool fullScreen);
  bool ToggleFullScreen() { return SetFullScreen(windowed_); }
  // Windowed frames: the caption with the pointer position and the frames per second.
  void SetCaption(std::string_view text);

  // --screenshot, after the last frame's flip: writes the back buffer as PNG, or as BMP when the
  // name ends in ".bmp". The file appears whole or not at all: a failure (which names "SaveScreenshot")
  // leaves what was there before.
  [[nodiscard]] std::optional<Fault> SaveScreenshot(const std::filesystem::path& fileName) const;

  // Pointer mapping: the window's size (the back buffer's size while no window is open).
  std::pair<int, int> WindowSize() const;
  // ShutDown: whether a message box could be seen (not on the dummy or offscreen drivers).
  bool HasVisibleDisplay() const;
  // ShutDown: gives the display back (texture, renderer, window, video system).
  void Close();

  TrigTables Trig;

 private:
  void HandleEvent(const SDL_Event& event);
  void Pace();
  void PresentThroughTexture(const std::vector<SDL_Rect>* changed);
  void PresentThroughWindowSurface(const std::vector<SDL_Rect>* changed);
  bool ScaleInto(SDL_Surface* target);
  void DropScaler();
  // The window's pixels are about to be freed (it changed size): the back buffer composes in its own
  // again, and the next FitOutputToWindow lends the new ones and has the game compose afresh.
  void TakeBackLentPixels();
  bool WantsWindowSurface(Presenting present) const;

  BackBuffer back_;
  SDL_Window* window_ = nullptr;
  std::vector<int> wake_sockets_;
  int x11_socket_ = -1;  // the X server connection the window's events come on, when on X11
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // Presenting through the window surface into a window of another size than the back buffer.
  SDL_Renderer* scaler_ = nullptr;
  SDL_Texture* scaler_texture_ = nullptr;
  SDL_Surface* scaler_target_ = nullptr;  // the window surface the scaler draws into
  // Presenting through the window surface of the back buffer's size: the frame it shows.
  std::vector<std::uint16_t> shown_pixels_;
  // The window made its pixels afresh while the back buffer was composing in them.
  bool lent_pixels_lost_ = false;
  SDL_Surface* shown_surface_ = nullptr;
  bool video_started_ = false;
  std::string driver_;  // the video driver the window was opened on
  bool windowed_ = false;
  int windowed_width_ = 0;  // the window's size to come back to from full screen
  int windowed_height_ = 0;
  bool pace_ = true;
  bool vsync_ = false;
  double refresh_ms_ = 1000.0 / 60.0;
  std::uint64_t last_flip_ = 0;
  bool shown_ = false;  // the window is created hidden and shown with the first presented frame
  bool lost_ = false;
  bool stale_ = true;
  bool minimized_ = false;
  bool quit_requested_ = false;
  bool cursor_visible_ = true;
  bool paused_ = false;
  std::int32_t window_offset_x_ = 0;
  std::int32_t window_offset_y_ = 0;
  FrameCounter frame_counter_;
};

}  // namespace quindora::modVBDX
