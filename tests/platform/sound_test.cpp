// Sound on SDL2_mixer's dummy and disk drivers: an effect still playing plays on; the device sleeps
// between effects and wakes for the next one whole; no audio means silence.
#include "platform/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quindora::modVBDX {
namespace {

namespace fs = std::filesystem;

// Mixer channels that came to an end, counted by SDL_mixer's callback (restarting a busy channel
// ends it first).
std::atomic<int> g_finished{0};
void CountFinished(int) { ++g_finished; }

void PutLe(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 22050 Hz, 16-bit stereo PCM file of `seconds` of a quiet square wave, removed again by TempWave.
fs::path WriteWave(const std::string& name, double seconds) {
  const fs::path path = fs::temp_directory_path() / (std::to_string(getpid()) + "_" + name);
  const std::uint32_t frames = static_cast<std::uint32_t>(22050 * seconds);
  std::ofstream out(path, std::ios::binary);
  out << "RIFF";
  PutLe(out, 36 + frames * 4, 4);
  out << "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);
  PutLe(out, 2, 2);
  PutLe(out, 22050, 4);
  PutLe(out, 88200, 4);
  PutLe(out, 4, 2);
  PutLe(out, 16, 2);
  out << "data";
  PutLe(out, frames * 4, 4);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const std::uint16_t sample = (i / 50) % 2 ? 2000 : static_cast<std::uint16_t>(-2000);
    PutLe(out, sample, 2);
    PutLe(out, sample, 2);
  }
  return path;
}

struct TempWave {
  TempWave(const std::string& name, double seconds) : path(WriteWave(name, seconds)) {}
  ~TempWave() { fs::remove(path); }
  fs::path path;
};

TEST(Sound, EffectStillPlayingPlaysOn) {
  Audio audio;
  audio.InitSound();
  ASSERT_TRUE(audio.SoundEnabled()) << SDL_GetError();
  SoundBuffer flip;
  SoundBuffer shuffle;
  const TempWave flipFile("quindora_flip.wav", 3.0);
  const TempWave shuffleFile("quindora_shuffle.wav", 3.0);
  ASSERT_FALSE(audio.LoadWave(flip, flipFile.path).has_value());
  ASSERT_FALSE(audio.LoadWave(shuffle, shuffleFile.path).has_value());
  Mix_ChannelFinished(CountFinished);
  g_finished = 0;

  audio.PlaySound(flip, false);
  EXPECT_TRUE(audio.Playing(flip));
  audio.PlaySound(flip, false);
  audio.PlaySound(flip, true);
  EXPECT_EQ(g_finished.load(), 0) << "a playing effect was started again";
  EXPECT_TRUE(audio.Playing(flip));

  audio.PlaySound(shuffle, false);  // its own channel: both play at once
  EXPECT_TRUE(audio.Playing(shuffle));
  EXPECT_TRUE(audio.Playing(flip));
  Mix_ChannelFinished(nullptr);
}

TEST(Sound, ShortEffectCanPlayAgainOnceFinished) {
  Audio audio;
  audio.InitSound();
  ASSERT_TRUE(audio.SoundEnabled());
  SoundBuffer click;
  const TempWave clickFile("quindora_click.wav", 0.05);
  ASSERT_FALSE(audio.LoadWave(click, clickFile.path).has_value());
  audio.PlaySound(click, false);
  for (int wait = 0; wait < 200 && audio.Playing(click); ++wait) SDL_Delay(10);
  ASSERT_FALSE(audio.Playing(click));
  audio.PlaySound(click, false);
  EXPECT_TRUE(audio.Playing(click));
}

TEST(Sound, DeviceSleepsWhileNothingPlays) {
  Audio audio;
  audio.InitSound();
  ASSERT_TRUE(audio.SoundEnabled());
  EXPECT_TRUE(audio.DevicePaused()) << "nothing plays yet";
  EXPECT_FALSE(audio.AnyPlaying());
  SoundBuffer click;
  const TempWave clickFile("quindora_sleep.wav", 0.05);
  ASSERT_FALSE(audio.LoadWave(click, clickFile.path).has_value());
  for (int round = 0; round < 2; ++round) {
    audio.PlaySound(click, false);
    EXPECT_FALSE(audio.DevicePaused());
    EXPECT_TRUE(audio.AnyPlaying());
    audio.PauseWhenSilent();
    EXPECT_FALSE(audio.DevicePaused()) << "paused under a playing effect";
    for (int wait = 0; wait < 200 && audio.AnyPlaying(); ++wait) SDL_Delay(10);
    ASSERT_FALSE(audio.AnyPlaying());
    audio.PauseWhenSilent();
    EXPECT_TRUE(audio.DevicePaused());
  }
}

// SDL's disk driver writes what the device plays to a file, in real time: nothing while the device
// sleeps, and then the whole effect, from its first sample to its last.
TEST(Sound, AfterARestTheNextEffectPlaysWhole) {
  const fs::path output = fs::temp_directory_path() / (std::to_string(getpid()) + "_quindora_disk.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
  const TempWave effectFile("quindora_whole.wav", 0.2);
  {
    Audio audio;
    audio.InitSound();
    ASSERT_TRUE(audio.SoundEnabled()) << SDL_GetError();
    SoundBuffer effect;
    ASSERT_FALSE(audio.LoadWave(effect, effectFile.path).has_value());
    SDL_Delay(100);  // what the device wrote before it slept
    const auto atRest = fs::file_size(output);
    SDL_Delay(200);
    EXPECT_EQ(fs::file_size(output), atRest) << "the device played on at rest";

    audio.PlaySound(effect, false);
    for (int wait = 0; wait < 300 && audio.AnyPlaying(); ++wait) SDL_Delay(10);
    audio.PauseWhenSilent();
    ASSERT_TRUE(audio.DevicePaused());
    audio.Close();
  }
  unsetenv("SDL_DISKAUDIOFILE");
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  std::ifstream played(output, std::ios::binary);
  std::vector<std::int16_t> samples;
  for (char bytes[2]; played.read(bytes, 2);) {
    samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[0]) |
                                                (static_cast<std::uint8_t>(bytes[1]) << 8)));
  }
  fs::remove(output);
  const auto first = std::find_if(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; });
  const auto last = std::find_if(samples.rbegin(), samples.rend(), [](std::int16_t s) { return s != 0; });
  ASSERT_NE(first, samples.end()) << "the effect was not played";
  const std::vector<std::int16_t> heard(first, last.base());
  ASSERT_EQ(heard.size(), 4410u * 2) << "0.2 s of stereo, no more, no less";
  for (std::size_t i = 0; i < heard.size(); ++i) {
    const std::int16_t expected = (i / 2 / 50) % 2 ? 2000 : -2000;
    ASSERT_EQ(heard[i], expected) << "sample " << i;
  }
}

TEST(Sound, MissingWaveNamesLoadWave) {
  Audio audio;
  audio.InitSound();
  ASSERT_TRUE(audio.SoundEnabled());
  SoundBuffer buffer;
  const auto fault = audio.LoadWave(buffer, fs::temp_directory_path() / "quindora_no_such.wav");
  ASSERT_TRUE(fault.has_value());
  EXPECT_TRUE(fault->Message.starts_with("Error in function LoadWave() \r\nError Number: -1\r\n"))
      << fault->Message;
  EXPECT_TRUE(buffer.Empty());
}

TEST(Sound, NoAudioMeansSilence) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Audio audio;
  audio.InitSound();
  EXPECT_FALSE(audio.SoundEnabled());
  SoundBuffer buffer;
  const TempWave silentFile("quindora_silent.wav", 0.1);
  EXPECT_FALSE(audio.LoadWave(buffer, silentFile.path).has_value());
  EXPECT_TRUE(buffer.Empty());
  audio.PlaySound(buffer, false);
  audio.PlaySound(buffer, true);
  EXPECT_FALSE(audio.Playing(buffer));
}

}  // namespace
}  // namespace quindora::modVBDX
