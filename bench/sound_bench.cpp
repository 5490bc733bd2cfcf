// How late the first sound after a rest reaches the audio device: from PlaySound to its first sample
// written out, on SDL's disk driver (it writes what the device plays to a file, in real time), after a
// short rest and after one long enough for the device to be closed; and how long SDL takes to open and
// close an audio device on each driver that can be reached here.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/sound.h"

namespace {

namespace fs = std::filesystem;
using quindora::modVBDX::Audio;
using quindora::modVBDX::SoundBuffer;

void PutLe(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// 50 ms of a square wave that is never silent, as a 22050 Hz 16-bit stereo WAV file.
void WriteClick(const fs::path& path) {
  constexpr std::uint32_t kFrames = 22050 / 20;
  std::ofstream out(path, std::ios::binary);
  out << "RIFF";
  PutLe(out, 36 + kFrames * 4, 4);
  out << "WAVEfmt ";
  PutLe(out, 16, 4);     // format chunk size
  PutLe(out, 1, 2);      // PCM
  PutLe(out, 2, 2);      // channels
  PutLe(out, 22050, 4);  // frames per second
  PutLe(out, 88200, 4);  // bytes per second
  PutLe(out, 4, 2);      // bytes per frame
  PutLe(out, 16, 2);     // bits per sample
  out << "data";
  PutLe(out, kFrames * 4, 4);
  for (std::uint32_t i = 0; i < kFrames * 2; ++i) PutLe(out, (i / 100) % 2 ? 3000 : 0x10000 - 3000, 2);
}

// Whether the file holds a sample that is not silence from byte `from` on. A device opened again
// writes its file afresh: a file shorter than `from` is looked at from its start.
bool SoundAfter(const fs::path& path, std::uintmax_t from) {
  std::error_code error;
  if (fs::file_size(path, error) < from) from = 0;
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  for (char bytes[2]; in.read(bytes, 2);) {
    if (bytes[0] != 0 || bytes[1] != 0) return true;
  }
  return false;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The rest in milliseconds is the argument. Reported besides: how long the PlaySound call itself took
// (the frame that starts the sound waits that long).
void BM_FirstSoundAfterRest(benchmark::State& state) {
  const auto rest = std::chrono::milliseconds(state.range(0));
  const fs::path folder = fs::temp_directory_path() / ("quindora_sound_bench_" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path output = folder / "played.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
  WriteClick(folder / "click.wav");
  {
    Audio audio;
    audio.InitSound();
    SoundBuffer click;
    if (!audio.SoundEnabled() || audio.LoadWave(click, folder / "click.wav")) {
      state.SkipWithError("no disk audio");
    } else {
      double callMs = 0;
      for (auto _ : state) {
        // A rest, as between two plays: the last effect over, the device let go to sleep, looked after
        // by the outer loop as the game does (about every 50 ms, and at the end of each rest).
        while (audio.Playing(click)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (const auto restStart = std::chrono::steady_clock::now();
             std::chrono::steady_clock::now() - restStart < rest;) {
          audio.PauseWhenSilent();
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        audio.PauseWhenSilent();
        std::error_code error;
        const std::uintmax_t before = fs::file_size(output, error);
        const auto start = std::chrono::steady_clock::now();
        audio.PlaySound(click, false);
        callMs += MillisecondsSince(start);
        while (!SoundAfter(output, before)) std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.SetIterationTime(MillisecondsSince(start) / 1000.0);
      }
      state.counters["play_call_ms"] = benchmark::Counter(callMs, benchmark::Counter::kAvgIterations);
    }
  }
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_AUDIODRIVER");
  fs::remove_all(folder);
}
BENCHMARK(BM_FirstSoundAfterRest)
    ->Arg(150)   // a short rest: the device paused
    ->Arg(1500)  // a long one, past the silence after which the device is closed
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

// SDL_OpenAudioDevice and SDL_CloseAudioDevice on one driver (the game's format, paused as the game
// opens it). A driver that cannot open a device here is reported as an error.
void BM_OpenAudioDevice(benchmark::State& state, const char* driver) {
  const fs::path output = fs::temp_directory_path() / ("quindora_open_bench_" + std::to_string(getpid()));
  setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
  if (SDL_AudioInit(driver) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = 22050;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  wanted.callback = [](void*, Uint8* stream, int length) {
    SDL_memset(stream, 0, static_cast<std::size_t>(length));
  };
  double closeMs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    const double openMs = MillisecondsSince(start);
    if (device == 0) {
      state.SkipWithError(SDL_GetError());
      break;
    }
    state.SetIterationTime(openMs / 1000.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // its thread well started
    start = std::chrono::steady_clock::now();
    SDL_CloseAudioDevice(device);
    closeMs += MillisecondsSince(start);
  }
  state.counters["close_ms"] = benchmark::Counter(closeMs, benchmark::Counter::kAvgIterations);
  SDL_AudioQuit();
  unsetenv("SDL_DISKAUDIOFILE");
  fs::remove(output);
}
BENCHMARK_CAPTURE(BM_OpenAudioDevice, dummy, "dummy")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_OpenAudioDevice, disk, "disk")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_OpenAudioDevice, alsa, "alsa")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_OpenAudioDevice, pulse, "pulseaudio")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_OpenAudioDevice, pipewire, "pipewire")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
