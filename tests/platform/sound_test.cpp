// Sound on SDL's dummy and disk drivers: an effect still playing plays on; the device sleeps between
// effects (closed after a longer silence) and wakes for the next one whole; effects mix with saturation;
// mute writes silence; no audio means silence.
#include "platform/sound.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace quindora::modVBDX {
namespace {

namespace fs = std::filesystem;

void PutLe(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The quiet square wave most tests play: -2000 and 2000 in turn, 50 frames each.
std::int16_t Square(std::uint32_t frame) { return (frame / 50) % 2 ? 2000 : -2000; }

// A PCM WAV file of `frames` frames, every channel of a frame holding sample(frame); 8-bit files
// store it unsigned, as WAV does.
struct WaveFormat {
  int rate = 22050;
  int channels = 2;
  int bits = 16;
};
fs::path WriteWave(const std::string& name, std::uint32_t frames,
                   const std::function<int(std::uint32_t)>& sample, WaveFormat format = {}) {
  const fs::path path = fs::temp_directory_path() / (std::to_string(getpid()) + "_" + name);
  const std::uint32_t frameBytes = static_cast<std::uint32_t>(format.channels * format.bits / 8);
  std::ofstream out(path, std::ios::binary);
  out << "RIFF";
  PutLe(out, 36 + frames * frameBytes, 4);
  out << "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);
  PutLe(out, static_cast<std::uint32_t>(format.channels), 2);
  PutLe(out, static_cast<std::uint32_t>(format.rate), 4);
  PutLe(out, static_cast<std::uint32_t>(format.rate) * frameBytes, 4);
  PutLe(out, frameBytes, 2);
  PutLe(out, static_cast<std::uint32_t>(format.bits), 2);
  out << "data";
  PutLe(out, frames * frameBytes, 4);
  for (std::uint32_t i = 0; i < frames; ++i) {
    for (int c = 0; c < format.channels; ++c) {
      const int value = sample(i);
      PutLe(out,
            format.bits == 8 ? static_cast<std::uint32_t>(value + 128) : static_cast<std::uint16_t>(value),
            format.bits / 8);
    }
  }
  return path;
}

struct TempWave {
  TempWave(const std::string& name, double seconds, const std::function<int(std::uint32_t)>& sample = Square,
           WaveFormat format = {})
      : path(WriteWave(name, static_cast<std::uint32_t>(format.rate * seconds), sample, format)) {}
  ~TempWave() { fs::remove(path); }
  fs::path path;
};

void WaitWhilePlaying(const Audio& audio) {
  for (int wait = 0; wait < 300 && audio.AnyPlaying(); ++wait) SDL_Delay(10);
}

// Runs `play` with SDL's disk driver, which writes what the device plays to a file in real time, and
// returns the samples written (the device's format: 16-bit stereo at 22050 Hz).
std::vector<std::int16_t> Record(const std::function<void(Audio&)>& play) {
  const fs::path output = fs::temp_directory_path() / (std::to_string(getpid()) + "_quindora_disk.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
  {
    Audio audio;
    audio.InitSound();
    if (audio.SoundEnabled()) play(audio);
    EXPECT_TRUE(audio.SoundEnabled()) << SDL_GetError();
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
  return samples;
}

// The samples from the first that is not silent to the last that is not.
std::vector<std::int16_t> Heard(const std::vector<std::int16_t>& samples) {
  const auto first = std::find_if(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; });
  if (first == samples.end()) return {};
  const auto last = std::find_if(samples.rbegin(), samples.rend(), [](std::int16_t s) { return s != 0; });
  return {first, last.base()};
}

TEST(Sound, EffectStillPlayingPlaysOn) {
  const TempWave flipFile("quindora_flip.wav", 0.3);
  const TempWave shuffleFile("quindora_shuffle.wav", 0.3);
  const auto heard = Heard(Record([&](Audio& audio) {
    SoundBuffer flip;
    SoundBuffer shuffle;
    ASSERT_FALSE(audio.LoadWave(flip, flipFile.path).has_value());
    ASSERT_FALSE(audio.LoadWave(shuffle, shuffleFile.path).has_value());
    audio.PlaySound(flip, false);
    EXPECT_TRUE(audio.Playing(flip));
    SDL_Delay(100);
    audio.PlaySound(flip, false);
    audio.PlaySound(flip, true);
    EXPECT_TRUE(audio.Playing(flip));
    EXPECT_FALSE(audio.Playing(shuffle));
    WaitWhilePlaying(audio);
    EXPECT_FALSE(audio.Playing(flip)) << "started again as a loop";
  }));
  EXPECT_EQ(heard.size(), 6615u * 2) << "0.3 s once: a playing effect was started again";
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

TEST(Sound, LoopingEffectPlaysOnPastItsEnd) {
  Audio audio;
  audio.InitSound();
  ASSERT_TRUE(audio.SoundEnabled());
  SoundBuffer tick;
  const TempWave tickFile("quindora_tick.wav", 0.05);
  ASSERT_FALSE(audio.LoadWave(tick, tickFile.path).has_value());
  audio.PlaySound(tick, true);
  SDL_Delay(300);
  EXPECT_TRUE(audio.Playing(tick));
  audio.PauseWhenSilent();
  EXPECT_FALSE(audio.DevicePaused());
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
    WaitWhilePlaying(audio);
    ASSERT_FALSE(audio.AnyPlaying());
    audio.PauseWhenSilent();
    EXPECT_TRUE(audio.DevicePaused());
  }
}

// While the device sleeps it plays only silence, and then the whole effect, from its first sample to
// its last.
TEST(Sound, AfterARestTheNextEffectPlaysWhole) {
  const TempWave effectFile("quindora_whole.wav", 0.2);
  const auto heard = Heard(Record([&](Audio& audio) {
    SoundBuffer effect;
    ASSERT_FALSE(audio.LoadWave(effect, effectFile.path).has_value());
    SDL_Delay(300);  // a rest
    audio.PlaySound(effect, false);
    WaitWhilePlaying(audio);
    audio.PauseWhenSilent();
    EXPECT_TRUE(audio.DevicePaused());
  }));
  ASSERT_EQ(heard.size(), 4410u * 2) << "0.2 s of stereo, no more, no less";
  for (std::size_t i = 0; i < heard.size(); ++i) {
    ASSERT_EQ(heard[i], Square(static_cast<std::uint32_t>(i / 2))) << "sample " << i;
  }
}

// Threads of this process whose name starts with `prefix` (SDL names a device's thread "SDLAudioP<n>").
int ThreadsNamed(const std::string& prefix) {
  int count = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name.starts_with(prefix)) ++count;
  }
  return count;
}

// A paused device's thread still wakes for every buffer. After a longer silence the device is closed and
// none of its threads is left; the next effect opens it again and plays whole.
TEST(Sound, AfterALongerSilenceTheDeviceIsClosedAndOpensAgainForTheNextEffect) {
  const TempWave effectFile("quindora_reopen.wav", 0.2);
  const auto heard = Heard(Record([&](Audio& audio) {
    SoundBuffer effect;
    ASSERT_FALSE(audio.LoadWave(effect, effectFile.path).has_value());
    // The device opens on a thread of its own: its SDL thread may come a moment later on a busy machine.
    for (int wait = 0; wait < 300 && ThreadsNamed("SDLAudio") == 0; ++wait) SDL_Delay(10);
    EXPECT_EQ(ThreadsNamed("SDLAudio"), 1) << "the device is open from the start";
    // The outer loop's passes over a rest.
    for (int pass = 0; pass < 2 * Audio::kCloseAfterMs / 50 && audio.DeviceId() != 0; ++pass) {
      audio.PauseWhenSilent();
      SDL_Delay(50);
    }
    ASSERT_EQ(audio.DeviceId(), 0u) << "still open after a long silence";
    EXPECT_TRUE(audio.DevicePaused());
    EXPECT_LT(audio.MsUntilClose(), 0) << "nothing more to close";
    for (int wait = 0; wait < 300 && ThreadsNamed("SDLAudio") > 0; ++wait) SDL_Delay(10);
    EXPECT_EQ(ThreadsNamed("SDLAudio"), 0) << "a thread of the closed device lives on";
    audio.PlaySound(effect, false);
    EXPECT_FALSE(audio.DevicePaused());
    WaitWhilePlaying(audio);
    audio.PauseWhenSilent();
    EXPECT_TRUE(audio.DevicePaused());
    EXPECT_NE(audio.DeviceId(), 0u) << "opened again";
  }));
  ASSERT_EQ(heard.size(), 4410u * 2) << "0.2 s of stereo, no more, no less";
  for (std::size_t i = 0; i < heard.size(); ++i) {
    ASSERT_EQ(heard[i], Square(static_cast<std::uint32_t>(i / 2))) << "sample " << i;
  }
}

// SDL takes the device's lock from its own threads (to close the device, or when a device goes
// away); the game must never keep it between calls, at rest or after the hold for exit. Another
// thread takes the lock at once; a kept lock would leave it waiting (bounded here, so a fault fails
// instead of hanging).
TEST(Sound, NoLockIsKeptAtRestOrAfterTheHoldForExit) {
  Audio audio;
  audio.InitSound();
  ASSERT_TRUE(audio.SoundEnabled());
  SoundBuffer click;
  const TempWave clickFile("quindora_lock.wav", 0.05);
  ASSERT_FALSE(audio.LoadWave(click, clickFile.path).has_value());
  const SDL_AudioDeviceID device = audio.DeviceId();
  ASSERT_EQ(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_PAUSED) << SDL_GetError();
  const auto lockableFromAnotherThread = [device] {
    auto locked = std::async(std::launch::async, [device] {
      SDL_LockAudioDevice(device);
      SDL_UnlockAudioDevice(device);
    });
    const bool taken = locked.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!taken) {  // the other thread would wait for ever, and the test with it: fail at once
      std::fputs("another thread cannot take the audio device's lock\n", stderr);
      std::quick_exit(2);
    }
    return taken;
  };
  EXPECT_TRUE(lockableFromAnotherThread()) << "at rest before any effect";
  audio.PlaySound(click, false);
  WaitWhilePlaying(audio);
  audio.PauseWhenSilent();
  ASSERT_TRUE(audio.DevicePaused());
  EXPECT_TRUE(lockableFromAnotherThread()) << "at rest after an effect";
  audio.PlaySound(click, true);
  audio.HoldForExit();
  EXPECT_TRUE(lockableFromAnotherThread()) << "after the hold for exit";
  audio.Close();  // returns: the device's thread is not stuck behind a lock
  EXPECT_EQ(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_STOPPED);
}

// Two loud effects at once add up to more than 16 bits hold: the sum stops at the top instead of
// wrapping round to a loud negative click.
TEST(Sound, EffectsPlayingTogetherSaturate) {
  const TempWave loudFile("quindora_loud.wav", 0.2, [](std::uint32_t) { return 30000; });
  const TempWave lowFile("quindora_low.wav", 0.2, [](std::uint32_t) { return -30000; });
  for (const auto& [file, limit] : {std::pair{&loudFile, 32767}, std::pair{&lowFile, -32768}}) {
    const int alone = limit > 0 ? 30000 : -30000;
    const auto heard = Heard(Record([&](Audio& audio) {
      SoundBuffer first;
      SoundBuffer second;
      ASSERT_FALSE(audio.LoadWave(first, file->path).has_value());
      ASSERT_FALSE(audio.LoadWave(second, file->path).has_value());
      audio.PlaySound(first, false);
      audio.PlaySound(second, false);
      WaitWhilePlaying(audio);
    }));
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(std::count(heard.begin(), heard.end(), limit),
              static_cast<long>(heard.size()) - std::count(heard.begin(), heard.end(), alone))
        << "every sample is one effect alone or the clipped sum of both";
    EXPECT_GT(std::count(heard.begin(), heard.end(), limit), 4000);
  }
}

TEST(Sound, MutedEffectsRunTheirCourseInSilence) {
  const TempWave effectFile("quindora_muted.wav", 0.1);
  const auto samples = Record([&](Audio& audio) {
    audio.SetMuted(true);
    SoundBuffer effect;
    ASSERT_FALSE(audio.LoadWave(effect, effectFile.path).has_value());
    audio.PlaySound(effect, false);
    EXPECT_TRUE(audio.Playing(effect));
    WaitWhilePlaying(audio);
    EXPECT_FALSE(audio.Playing(effect)) << "a muted effect ends as it would be heard";
  });
  EXPECT_GT(samples.size(), 2205u * 2) << "the device played";
  EXPECT_TRUE(Heard(samples).empty()) << "muted, yet something was heard";
}

// A file in another format than the device's (here 8-bit mono at 11025 Hz) is converted when loaded:
// it lasts as long, on both sides.
TEST(Sound, OtherFormatsAreConvertedWhenLoaded) {
  const TempWave effectFile("quindora_mono8.wav", 0.2, [](std::uint32_t) { return 64; }, {11025, 1, 8});
  const auto heard = Heard(Record([&](Audio& audio) {
    SoundBuffer effect;
    ASSERT_FALSE(audio.LoadWave(effect, effectFile.path).has_value());
    audio.PlaySound(effect, false);
    WaitWhilePlaying(audio);
  }));
  EXPECT_NEAR(static_cast<double>(heard.size()), 4410.0 * 2, 4410.0 * 2 * 0.02);
  ASSERT_GT(heard.size(), 4000u);
  const std::size_t middle = heard.size() / 2 & ~std::size_t{1};
  EXPECT_EQ(heard[middle], heard[middle + 1]) << "left and right";
  EXPECT_NEAR(heard[middle], 64 * 256, 256);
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
  EXPECT_NE(fault->Message.find("quindora_no_such.wav"), std::string::npos) << fault->Message;
  EXPECT_TRUE(buffer.Empty());
}

TEST(Sound, HeldForExitStopsEverything) {
  Audio audio;
  audio.InitSound();
  ASSERT_TRUE(audio.SoundEnabled());
  SoundBuffer loop;
  const TempWave loopFile("quindora_held.wav", 0.05);
  ASSERT_FALSE(audio.LoadWave(loop, loopFile.path).has_value());
  audio.PlaySound(loop, true);
  audio.HoldForExit();
  EXPECT_FALSE(audio.SoundEnabled());
  EXPECT_FALSE(audio.Playing(loop));
  EXPECT_TRUE(audio.DevicePaused());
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
