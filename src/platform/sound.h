// Sound effects mixed by the game itself on SDL's audio device: one channel per effect, silent when
// audio cannot start, and a device that sleeps while no effect plays.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/errors.h"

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

  bool Empty() const { return samples_ == nullptr; }

 private:
  friend class Audio;
  // The effect in the device's format (interleaved 16-bit stereo); shared with its channel while it
  // plays, so a buffer destroyed mid-effect leaves the mixer nothing dangling.
  std::shared_ptr<const std::vector<std::int16_t>> samples_;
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
  // Game logic, through Services: starts the effect, waking the device first when it sleeps; one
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
  // Whether the device sleeps: paused, nothing mixed. No lock is held meanwhile.
  bool DevicePaused() const { return paused_; }
  // Tests: SDL's number of the open device, 0 while none is open.
  std::uint32_t DeviceId() const { return device_; }
  // ShutDown, on the way out of the program: stops every effect and pauses the device, which goes
  // with the process. Closing it would wait for its thread to play out two more buffers of silence,
  // about 135 ms. Only Close may be called afterwards.
  void HoldForExit();
  // Stops every effect and closes the device, held or not (tests, and any use that goes on after the
  // sound). Loaded buffers may be destroyed after this.
  void Close();

 private:
  // What one effect's channel is doing; the device's thread reads and advances it while mixing.
  struct Channel {
    std::shared_ptr<const std::vector<std::int16_t>> samples;
    std::size_t next = 0;  // the next sample to mix
    bool playing = false;
    bool looping = false;
  };

  void PauseDevice();
  void ResumeDevice();
  // The device's callback: mixes every playing channel into `stream` (silence while muted).
  static void Mix(void* self, std::uint8_t* stream, int length);
  void MixInto(std::int16_t* out, std::size_t count);
  bool AnyChannelPlaying() const;

  bool enabled_ = false;
  bool muted_ = false;
  std::vector<Channel> channels_;   // changed only under the device's lock
  std::uint32_t device_ = 0;        // the SDL audio device; 0 while none is open
  std::vector<std::int32_t> sums_;  // the callback's scratch: one buffer's samples summed
  bool paused_ = false;
  bool held_ = false;
};

}  // namespace quindora::modVBDX
