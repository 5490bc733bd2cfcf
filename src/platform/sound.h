// Sound effects mixed by the game itself on SDL's audio device: one channel per effect, silent when
// audio cannot start, and a device that sleeps while no effect plays: paused at once, closed after a
// second of silence, opened again for the next effect.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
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
  // After this long without an effect the device is closed, so that its thread no longer wakes (SDL's
  // thread runs on while a device is paused, and a desktop's sound server keeps receiving silence).
  static constexpr int kCloseAfterMs = 1000;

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
  // Game logic, through Services: starts the effect, waking the device first when it sleeps (a closed
  // device is opened again on another thread; the effect starts as soon as it is open); one that is
  // still playing plays on, it does not start again from the beginning. `looping` repeats it until the
  // program ends.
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
  // Outer loop, each pass: once no effect plays any more, pauses the device; once it has been silent
  // for kCloseAfterMs, closes it on another thread (closing waits for SDL's thread to play out its last
  // buffers of silence, well over 100 ms, which no frame should wait for).
  void PauseWhenSilent();
  // Outer loop, before a rest: how long until PauseWhenSilent closes the paused device, so the rest ends
  // in time to do it; none (negative) when there is nothing to close.
  int MsUntilClose() const;
  // Whether the device sleeps: paused or closed, nothing mixed. No lock is held meanwhile.
  bool DevicePaused() const { return paused_; }
  // Tests: SDL's number of the open device, 0 while none is open (or while it is being opened).
  std::uint32_t DeviceId() const { return device_; }
  // ShutDown, on the way out of the program: stops every effect and pauses the device, which goes
  // with the process. Closing it would wait for its thread to play out two more buffers of silence,
  // about 135 ms. A device being opened or closed on another thread is waited for. Only Close may be
  // called afterwards.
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

  using Clock = std::chrono::steady_clock;

  // SDL_OpenAudioDevice in the mixer's format, paused; 0 when it fails.
  std::uint32_t OpenDevice();
  void PauseDevice();
  // Starts the device again: unpaused when open, else opened on another thread.
  void WakeDevice();
  // Takes the device over from an open or a close that has ended on its thread (waiting for it when
  // `wait`).
  void Settle(bool wait);
  void StopAllChannels();
  // The device's callback: mixes every playing channel into `stream` (silence while muted).
  static void Mix(void* self, std::uint8_t* stream, int length);
  void MixInto(std::int16_t* out, std::size_t count);
  bool AnyChannelPlaying() const;

  bool started_ = false;  // SDL's audio system is up
  bool enabled_ = false;
  // The channels and muted_ are shared with the callback, which runs on the device's thread under
  // SDL's own lock of the device: they are changed under this one, never held while calling SDL.
  mutable std::mutex mixing_;
  bool muted_ = false;
  std::vector<Channel> channels_;
  std::vector<std::int32_t> sums_;  // the callback's scratch: one buffer's samples summed
  // The device, the game's thread's alone: the SDL device open, 0 while none is (or while it is being
  // opened or closed on another thread: then `transit_` holds that work, whose result is the device
  // opened, or 0 once closed).
  std::uint32_t device_ = 0;
  std::future<std::uint32_t> transit_;
  bool opening_ = false;  // what transit_ does
  bool paused_ = false;   // the device sleeps: paused, closed or closing
  Clock::time_point quiet_since_;
  bool held_ = false;
};

}  // namespace quindora::modVBDX
