// Sound effects on SDL2_mixer, with the audio device asleep between effects.
//
// SDL's audio thread wakes for every buffer (about 21 times a second here) whether anything plays or
// not: SDL_PauseAudioDevice only makes it write silence instead of mixing. Holding the device's
// lock (SDL_LockAudioDevice) is what stops it: the thread then waits on that lock, costing nothing,
// and the moment the lock is given back it mixes the new effect into its very next buffer.
#include "platform/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <string>
#include <utility>

namespace quindora::modVBDX {
namespace {

// SDL numbers its audio devices from 1 and hands out the lowest free number; a game opens one.
constexpr SDL_AudioDeviceID kLastDeviceId = 32;

std::array<bool, kLastDeviceId + 1> OpenDevices() {
  std::array<bool, kLastDeviceId + 1> open{};
  for (SDL_AudioDeviceID id = 1; id <= kLastDeviceId; ++id) {
    open[id] = SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED;
  }
  return open;
}

// The device SDL_mixer has just opened (it does not tell): the one open now that was not before.
SDL_AudioDeviceID NewlyOpened(const std::array<bool, kLastDeviceId + 1>& before) {
  const auto after = OpenDevices();
  for (SDL_AudioDeviceID id = 1; id <= kLastDeviceId; ++id) {
    if (after[id] && !before[id]) return id;
  }
  return 0;
}

}  // namespace

SoundBuffer::SoundBuffer(SoundBuffer&& other) noexcept { *this = std::move(other); }

SoundBuffer& SoundBuffer::operator=(SoundBuffer&& other) noexcept {
  if (this != &other) {
    Mix_FreeChunk(chunk_);
    chunk_ = std::exchange(other.chunk_, nullptr);
    channel_ = std::exchange(other.channel_, -1);
  }
  return *this;
}

SoundBuffer::~SoundBuffer() { Mix_FreeChunk(chunk_); }

Audio::~Audio() {
  if (!held_) Close();
}

void Audio::InitSound() {
  if (enabled_ || held_) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  const auto before = OpenDevices();
  if (Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 1024) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  device_ = NewlyOpened(before);
  channels_ = 0;  // effects take channels 0, 1, 2, ... in loading order
  enabled_ = true;
  SetMuted(muted_);
  PauseDevice();
}

std::optional<Fault> Audio::LoadWave(SoundBuffer& buffer, const std::filesystem::path& fileName) {
  if (!enabled_) return std::nullopt;
  Mix_Chunk* chunk = Mix_LoadWAV(fileName.string().c_str());
  if (chunk == nullptr) {
    std::string text = SDL_GetError();
    if (text.find(fileName.string()) == std::string::npos) text += " (" + fileName.string() + ")";
    return Fault{ErrorMessage("LoadWave", -1, text)};
  }
  SoundBuffer loaded;
  loaded.chunk_ = chunk;
  loaded.channel_ = channels_;
  ++channels_;
  if (channels_ > Mix_AllocateChannels(-1)) Mix_AllocateChannels(channels_);
  buffer = std::move(loaded);
  return std::nullopt;
}

void Audio::PlaySound(const SoundBuffer& buffer, bool looping) {
  if (!enabled_ || buffer.chunk_ == nullptr || buffer.channel_ < 0) return;
  if (Mix_Playing(buffer.channel_) != 0) return;  // plays on from where it is
  Mix_PlayChannel(buffer.channel_, buffer.chunk_, looping ? -1 : 0);
  ResumeDevice();
}

bool Audio::Playing(const SoundBuffer& buffer) const {
  return enabled_ && buffer.chunk_ != nullptr && buffer.channel_ >= 0 && Mix_Playing(buffer.channel_) != 0;
}

void Audio::SetMuted(bool muted) {
  muted_ = muted;
  if (enabled_) Mix_MasterVolume(muted ? 0 : MIX_MAX_VOLUME);
}

bool Audio::AnyPlaying() const { return enabled_ && !paused_ && Mix_Playing(-1) != 0; }

void Audio::PauseWhenSilent() {
  // Mix_Playing turns false once the effect's last sample is mixed; that buffer is already handed
  // to the device, so it still plays to its end.
  if (enabled_ && !paused_ && Mix_Playing(-1) == 0) PauseDevice();
}

void Audio::PauseDevice() {
  if (paused_ || device_ == 0) return;
  SDL_LockAudioDevice(device_);
  paused_ = true;
}

void Audio::ResumeDevice() {
  if (!paused_) return;
  SDL_UnlockAudioDevice(device_);
  paused_ = false;
}

void Audio::HoldForExit() {
  if (!enabled_) return;
  Mix_HaltChannel(-1);
  PauseDevice();
  enabled_ = false;
  held_ = true;
}

void Audio::Close() {
  if (!enabled_) return;
  ResumeDevice();  // the thread must run to notice that the device closes
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  enabled_ = false;
  channels_ = 0;
  device_ = 0;
}

}  // namespace quindora::modVBDX
