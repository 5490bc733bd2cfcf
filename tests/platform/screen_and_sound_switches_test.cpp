// The switches the keys reach at any time: full screen and back on SDL's dummy video driver, all sound
// off and on again on its dummy audio driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace quindora::modVBDX {
namespace {

TEST(FullScreenSwitch, GoesBackAndForthAndKeepsShowingFrames) {
  for (bool startFullScreen : {false, true}) {
    Platform platform;
    DisplayOptions options;
    options.FullScreen = startFullScreen;
    options.PaceFrames = false;
    ASSERT_FALSE(platform.display.DirectX(options).has_value()) << SDL_GetError();
    EXPECT_EQ(platform.display.ToggleFullScreen(), !startFullScreen);
    EXPECT_EQ(platform.display.Windowed(), startFullScreen);
    platform.display.FlipBackBuffer();
    EXPECT_EQ(platform.display.SetFullScreen(startFullScreen), startFullScreen);
    EXPECT_EQ(platform.display.SetFullScreen(startFullScreen), startFullScreen) << "asked twice: no change";
    EXPECT_EQ(platform.display.Windowed(), !startFullScreen);
    platform.display.FlipBackBuffer();
    EXPECT_EQ(platform.display.Back().Width(), 800) << "the table keeps its size";
    EXPECT_EQ(platform.ShutDown(""), 0);
  }
}

TEST(FullScreenSwitch, WithoutAWindowNothingChanges) {
  Display display;
  const bool windowed = display.Windowed();
  display.ToggleFullScreen();
  EXPECT_EQ(display.Windowed(), windowed);
}

TEST(SoundSwitch, MutesEverythingAndComesBack) {
  Audio audio;
  audio.SetMuted(true);  // as --mute does, before the device opens
  audio.InitSound();
  ASSERT_TRUE(audio.SoundEnabled()) << "the dummy audio driver is expected";
  EXPECT_TRUE(audio.Muted()) << "the choice made before the device opened holds";
  audio.SetMuted(false);
  EXPECT_FALSE(audio.Muted());
  audio.SetMuted(true);
  EXPECT_TRUE(audio.Muted());
  audio.Close();
}

TEST(SoundSwitch, WithoutSoundOnlyTheChoiceIsKept) {
  Audio audio;  // never opened: every call is silent anyway
  audio.SetMuted(true);
  EXPECT_TRUE(audio.Muted());
  audio.SetMuted(false);
  EXPECT_FALSE(audio.Muted());
}

}  // namespace
}  // namespace quindora::modVBDX
