// Sound effects on SDL2_mixer.
#include "platform/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <string>
#include <utility>

namespace quindora::modVBDX {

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

void Audio::InitSound() {
  if (enabled_) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  if (Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 1024) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  channels_ = 0;  // effects take channels 0, 1, 2, ... in loading order
  enabled_ = true;
  SetMuted(muted_);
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
}

bool Audio::Playing(const SoundBuffer& buffer) const {
  return enabled_ && buffer.chunk_ != nullptr && buffer.channel_ >= 0 && Mix_Playing(buffer.channel_) != 0;
}

void Audio::SetMuted(bool muted) {
  muted_ = muted;
  if (enabled_) Mix_MasterVolume(muted ? 0 : MIX_MAX_VOLUME);
}

void Audio::Close() {
  if (!enabled_) return;
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  enabled_ = false;
  channels_ = 0;
}

}  // namespace quindora::modVBDX
