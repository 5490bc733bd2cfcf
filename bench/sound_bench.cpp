// How late the first sound after a rest reaches the audio device: from PlaySound to its first sample
// written out, on SDL's disk driver (it writes what the device plays to a file, in real time).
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

// Whether the file holds a sample that is not silence from byte `from` on.
bool SoundAfter(const fs::path& path, std::uintmax_t from) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  for (char bytes[2]; in.read(bytes, 2);) {
    if (bytes[0] != 0 || bytes[1] != 0) return true;
  }
  return false;
}

void BM_FirstSoundAfterRest(benchmark::State& state) {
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
      for (auto _ : state) {
        // A rest, as between two plays: the last effect over, the device let go to sleep.
        while (audio.Playing(click)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        audio.PauseWhenSilent();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const std::uintmax_t before = fs::file_size(output);
        const auto start = std::chrono::steady_clock::now();
        audio.PlaySound(click, false);
        while (!SoundAfter(output, before)) std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      }
    }
  }
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_AUDIODRIVER");
  fs::remove_all(folder);
}
BENCHMARK(BM_FirstSoundAfterRest)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

}  // namespace
