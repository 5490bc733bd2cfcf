// Sound effects on SDL2_mixer: one channel per effect, silent when audio cannot start, and an audio
// device that sleeps while no effect plays.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/errors.h"

struct Mix_Chunk;

namespace quindora::modVBDX {

// One loaded effect and the mixer channel that plays it. Empty while sound is off.
class SoundBuffer {
 public:
  SoundBuffer() = default;
  SoundBuffer(SoundBuffer&& other) noexcept;
  SoundBuffer& operator=(SoundBuffer&& other) noexcept;
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;
  ~SoundBuffer();

  bool Empty() const { return chunk_ == nullptr; }

 private:
  friend class Audio;
  Mix_Chunk* chunk_ = nullptr;
  int channel_ = -1;
};

class Audio {
 public:
  Audio() = default;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;
  // Closes the device, unless HoldForExit left it to the end of the process.
  ~Audio();

  // GameInit, after the input devices: opens the audio device (22050 Hz, 16-bit, stereo), paused, as
  // nothing plays yet. When that fails the game runs silently: SoundEnabled stays false and every
  // other call does nothing.
  void InitSound();
  bool SoundEnabled() const { return enabled_; }
  // LoadSounds, once per effect: reads a WAV file and gives it its own channel. A file that cannot be
  // read fails with a Fault naming "LoadWave"; with sound off nothing is read and `buffer` stays empty.
  [[nodiscard]] std::optional<Fault> LoadWave(SoundBuffer& buffer, const std::filesystem::path& fileName);
  // Game logic, through Services: starts the effect and wakes the device if it sleeps; an effect
  // that is still playing plays on, it does not start again from the beginning. `looping` repeats it
  // until the program ends.
  void PlaySound(const SoundBuffer& buffer, bool looping);
  // Whether the effect is playing right now (tests).
  bool Playing(const SoundBuffer& buffer) const;
  // Key M and --mute: all sound off (true) or on again. Effects still start and run their course,
  // silently, so turning the sound on again changes nothing else of the game.
  void SetMuted(bool muted);
  bool Muted() const { return muted_; }
  // Outer loop, each pass: whether any effect still plays (the loop then wakes again soon, to put
  // the device to sleep once the last one has ended).
  bool AnyPlaying() const;
  // Outer loop, each pass: once no effect plays any more, puts the device to sleep.
  void PauseWhenSilent();
  // Whether the device sleeps: no mixing, no wake-ups of its thread.
  bool DevicePaused() const { return paused_; }
  // ShutDown, on the way out of the program: stops every effect and holds the device's thread
  // still; the device goes with the process. Closing it would wait for its thread to play out two
  // more buffers of silence, about 135 ms. Nothing else may be called afterwards.
  void HoldForExit();
  // Stops every effect and closes the device (tests, and any use that goes on after the sound).
  // Loaded buffers may be destroyed after this.
  void Close();

 private:
  void PauseDevice();
  void ResumeDevice();

  bool enabled_ = false;
  bool muted_ = false;
  int channels_ = 0;
  std::uint32_t device_ = 0;  // the SDL audio device SDL_mixer opened; 0 when it could not be told
  bool paused_ = false;
  bool held_ = false;
};

}  // namespace quindora::modVBDX
