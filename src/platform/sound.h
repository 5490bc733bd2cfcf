// Sound effects on SDL2_mixer: one channel per effect, silent when audio cannot start.
#pragma once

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
  ~Audio() { Close(); }

  // GameInit, after the input devices: opens the audio device (22050 Hz, 16-bit, stereo). When that
  // fails the game runs silently: SoundEnabled stays false and every other call does nothing.
  void InitSound();
  bool SoundEnabled() const { return enabled_; }
  // LoadSounds, once per effect: reads a WAV file and gives it its own channel. A file that cannot be
  // read fails with a Fault naming "LoadWave"; with sound off nothing is read and `buffer` stays empty.
  [[nodiscard]] std::optional<Fault> LoadWave(SoundBuffer& buffer, const std::filesystem::path& fileName);
  // Game logic, through Services: starts the effect; one that is still playing plays on, it does not
  // start again from the beginning. `looping` repeats it until the program ends.
  void PlaySound(const SoundBuffer& buffer, bool looping);
  // Whether the effect is playing right now (tests).
  bool Playing(const SoundBuffer& buffer) const;
  // Key M and --mute: all sound off (true) or on again. Effects still start and run their course,
  // silently, so turning the sound on again changes nothing else of the game.
  void SetMuted(bool muted);
  bool Muted() const { return muted_; }
  // ShutDown: stops every effect and closes the device. Loaded buffers may be destroyed after this.
  void Close();

 private:
  bool enabled_ = false;
  bool muted_ = false;
  int channels_ = 0;
};

}  // namespace quindora::modVBDX
