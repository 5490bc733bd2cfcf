// The display on SDL's dummy driver: opening, showing, lost textures, closing, screenshots and the
// way out with its message.
#include <SDL.h>
#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "picture_helpers.h"
#include "platform/platform.h"

namespace quindora::modVBDX {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

DisplayOptions Windowed() {
  DisplayOptions options;
  options.FullScreen = false;
  options.PaceFrames = false;
  return options;
}

TEST(ErrorMessage, HasTheGameLayout) {
  EXPECT_EQ(ErrorMessage("DirectX", -2005532292, "No display"),
            "Error in function DirectX() \r\nError Number: -2005532292\r\nNo display");
  EXPECT_EQ(ErrorMessage("clsDXBitmapFont.CreateSpriteFromFile", 7, ""),
            "Error in function clsDXBitmapFont.CreateSpriteFromFile() \r\nError Number: 7\r\n");
}

TEST(Display, OpensWindowedAndFullScreenAndShowsFrames) {
  for (bool fullScreen : {false, true}) {
    Platform platform;
    DisplayOptions options = Windowed();
    options.FullScreen = fullScreen;
    ASSERT_FALSE(platform.display.DirectX(options).has_value()) << SDL_GetError();
    EXPECT_EQ(platform.display.Windowed(), !fullScreen);
    EXPECT_EQ(platform.display.Back().Width(), 800);
    EXPECT_EQ(platform.display.Back().Height(), 600);
    EXPECT_EQ(platform.display.Back().Pixel(799, 599), 0);
    for (int frame = 0; frame < 3; ++frame) platform.display.FlipBackBuffer();
    EXPECT_TRUE(platform.display.ExModeActive());
    EXPECT_EQ(platform.ShutDown(""), 0);
  }
}

TEST(Display, LostTexturesAreReportedAndRestored) {
  Platform platform;
  ASSERT_FALSE(platform.display.DirectX(Windowed()).has_value());
  for (Uint32 type : {SDL_RENDER_DEVICE_RESET, SDL_RENDER_TARGETS_RESET}) {
    SDL_Event event{};
    event.type = type;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    platform.display.ProcessEvents();
    EXPECT_FALSE(platform.display.ExModeActive());
    ASSERT_FALSE(platform.display.RestoreAllSurfaces().has_value());
    EXPECT_TRUE(platform.display.ExModeActive());
    platform.display.FlipBackBuffer();
  }
}

TEST(Display, ClosingTheWindowIsReported) {
  Platform platform;
  ASSERT_FALSE(platform.display.DirectX(Windowed()).has_value());
  platform.display.ProcessEvents();
  EXPECT_FALSE(platform.display.QuitRequested());
  SDL_Event event{};
  event.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  platform.display.ProcessEvents();
  EXPECT_TRUE(platform.display.QuitRequested());
}

TEST(Display, PauseAndCursor) {
  Platform platform;
  ASSERT_FALSE(platform.display.DirectX(Windowed()).has_value());
  EXPECT_TRUE(platform.display.CursorVisible());
  platform.display.ShowMouseCursor(false);
  EXPECT_FALSE(platform.display.CursorVisible());
  EXPECT_TRUE(platform.display.TogglePause());
  EXPECT_FALSE(platform.display.TogglePause());
  platform.display.CheckWindowState();
  EXPECT_FALSE(platform.display.Minimized());
}

TEST(Display, ScreenshotHoldsTheBackBuffer) {
  const fs::path folder = fs::temp_directory_path() / ("quindora_screenshot_" + std::to_string(getpid()));
  fs::create_directories(folder);
  Platform platform;
  ASSERT_FALSE(platform.display.DirectX(Windowed()).has_value());
  const Surface red = testing::MakePicture(10, 10, [](int, int) { return Rgb565(255, 0, 0); });
  BltClipped(red, platform.display.Back(), WholeSurface, 795, 5, false);
  platform.display.FlipBackBuffer();
  for (const char* name : {"shot.png", "shot.BMP"}) {
    const fs::path path = folder / name;
    ASSERT_FALSE(platform.display.SaveScreenshot(path).has_value());
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    EXPECT_EQ(rgb->w, 800);
    EXPECT_EQ(rgb->h, 600);
    const auto at = [&](int x, int y) { return static_cast<Uint8*>(rgb->pixels) + y * rgb->pitch + 3 * x; };
    EXPECT_EQ(at(799, 5)[0], 255);  // red lands on the last column
    EXPECT_EQ(at(799, 5)[1], 0);
    EXPECT_EQ(at(794, 5)[0], 0);
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(loaded);
  }
  const auto fault = platform.display.SaveScreenshot(folder / "no" / "such" / "folder.png");
  ASSERT_TRUE(fault.has_value());
  EXPECT_THAT(fault->Message, StartsWith("Error in function SaveScreenshot() \r\n"));
  fs::remove_all(folder);
}

TEST(Display, FailingToOpenGivesTheDirectXMessage) {
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  Platform platform;
  platform.ErrorBoxes = false;  // under Xvfb a box would wait for a click that never comes
  const auto fault = platform.display.DirectX(Windowed());
  ASSERT_TRUE(fault.has_value());
  EXPECT_THAT(fault->Message, StartsWith("Error in function DirectX() \r\nError Number: -1\r\n"));
  EXPECT_GT(fault->Message.size(),
            std::string("Error in function DirectX() \r\nError Number: -1\r\n").size());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(platform.ShutDown(fault->Message), 1);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Error in function DirectX() "));
}

// Run from a shell with no display, SDL would pick its invisible driver and the game would run unseen.
TEST(Display, WithoutAnyDisplayItRefusesInsteadOfRunningUnseen) {
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  Platform platform;
  platform.ErrorBoxes = false;
  const auto fault = platform.display.DirectX(Windowed());
  if (!fault && platform.display.HasVisibleDisplay()) GTEST_SKIP() << "a display was reachable anyway";
  ASSERT_TRUE(fault.has_value());
  EXPECT_THAT(fault->Message, StartsWith("Error in function DirectX() \r\nError Number: -1\r\n"));
  EXPECT_THAT(fault->Message, HasSubstr("No display could be opened"));
  EXPECT_FALSE(platform.display.HasVisibleDisplay()) << "no message box where nobody can see it";
}

TEST(ShutDown, SilentWithoutMessage) {
  Platform platform;
  ASSERT_FALSE(platform.display.DirectX(Windowed()).has_value());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(platform.ShutDown(""), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(platform.audio.SoundEnabled());
}

TEST(Input, KeyboardWithoutInputSystemEndsAfterTheDisplayIsBack) {
  Platform platform;
  ASSERT_FALSE(platform.display.DirectX(Windowed()).has_value());
  const auto fault = platform.input.KeyBoard();  // GiveMeInput was not called
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->Message, "Error starting Direct Input, please make sure you have DirectX installed");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(platform.ShutDown(fault->Message), 1);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Error starting Direct Input"));
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST(Input, StartUpOrderSetsBoundsAndTheMiddle) {
  Platform platform;
  ASSERT_FALSE(platform.display.DirectX(Windowed()).has_value());
  ASSERT_FALSE(platform.input.GiveMeInput().has_value());
  ASSERT_FALSE(platform.input.KeyBoard().has_value());
  ASSERT_FALSE(platform.input.Mouse(platform.display).has_value());
  EXPECT_EQ(platform.input.MouseX, 400);
  EXPECT_EQ(platform.input.MouseY, 300);
  EXPECT_EQ(platform.input.MouseBounds.MaxX, 800);
  EXPECT_EQ(platform.input.MouseBounds.MaxY, 600);
  platform.input.PollKeyboard();
  EXPECT_FALSE(platform.input.KeyDown(kKeyEscape));
  // The pointer picture lands with its hot spot on the pointer.
  platform.input.SetMouseBounds(0, 0, 800, 600);
  const Surface pointer = testing::MakePicture(32, 32, testing::Numbered);
  DrawMouseCursor(platform, pointer, 16, 16, 32, 32, true);
  const int x = platform.input.MouseX - 16;
  const int y = platform.input.MouseY - 16;
  EXPECT_EQ(platform.display.Back().Pixel(std::max(x, 0), std::max(y, 0)),
            pointer.Pixel(std::max(x, 0) - x, std::max(y, 0) - y));
}

}  // namespace
}  // namespace quindora::modVBDX
