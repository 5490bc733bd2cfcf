// Sound effects mixed by the game on SDL's audio device, with the device asleep between effects.
//
// The effects are a handful of short PCM files, so the mixer is small: each effect is converted once,
// when it is loaded, to the device's format (22050 Hz, 16-bit, stereo), and the device's callback adds
// up the playing channels, saturating at the 16-bit limits as a loudspeaker would clip.
//
// While no effect plays the device is paused (SDL_PauseAudioDevice): SDL's audio thread then writes
// silence instead of calling the mixer. No lock of the device is ever held from one call to the next:
// SDL takes that lock itself to close the device and to handle a device that goes away, and a lock
// kept by the game's thread would stall both for as long as the game rests.
#include "platform/sound.h"

#include <SDL.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

namespace quindora::modVBDX {
namespace {

constexpr int kRate = 22050;
constexpr int kChannels = 2;
constexpr SDL_AudioFormat kFormat = AUDIO_S16SYS;
constexpr Uint16 kBufferFrames = 1024;

// Holds the device's lock for one scope, so the callback sees the channels whole.
class DeviceLock {
 public:
  explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) {
    if (device_ != 0) SDL_LockAudioDevice(device_);
  }
  ~DeviceLock() {
    if (device_ != 0) SDL_UnlockAudioDevice(device_);
  }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  SDL_AudioDeviceID device_;
};

struct WavFree {
  void operator()(Uint8* bytes) const { SDL_FreeWAV(bytes); }
};

// The WAV file's sound as interleaved 16-bit stereo at the device's rate, or the reason it cannot be.
std::optional<std::vector<std::int16_t>> ReadWave(const std::filesystem::path& fileName, std::string& error) {
  SDL_AudioSpec wave{};
  Uint8* bytes = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV(fileName.string().c_str(), &wave, &bytes, &length) == nullptr) {
    error = SDL_GetError();
    return std::nullopt;
  }
  const std::unique_ptr<Uint8, WavFree> owned(bytes);
  SDL_AudioCVT convert;
  const int needed =
      SDL_BuildAudioCVT(&convert, wave.format, wave.channels, wave.freq, kFormat, kChannels, kRate);
  if (needed < 0) {
    error = SDL_GetError();
    return std::nullopt;
  }
  // Whole frames only: a file whose data ends inside a frame loses that last part-frame.
  const Uint32 frameBytes = SDL_AUDIO_BITSIZE(wave.format) / 8 * wave.channels;
  length -= frameBytes == 0 ? 0 : length % frameBytes;
  std::vector<Uint8> work(static_cast<std::size_t>(length) *
                          static_cast<std::size_t>(std::max(convert.len_mult, 1)));
  std::copy(bytes, bytes + length, work.begin());
  std::size_t converted = length;
  if (needed == 1) {
    convert.buf = work.data();
    convert.len = static_cast<int>(length);
    if (SDL_ConvertAudio(&convert) != 0) {
      error = SDL_GetError();
      return std::nullopt;
    }
    converted = static_cast<std::size_t>(convert.len_cvt);
  }
  std::vector<std::int16_t> samples(converted / sizeof(std::int16_t));
  std::copy_n(work.data(), samples.size() * sizeof(std::int16_t), reinterpret_cast<Uint8*>(samples.data()));
  return samples;
}

}  // namespace

SoundBuffer::SoundBuffer(SoundBuffer&& other) noexcept { *this = std::move(other); }

SoundBuffer& SoundBuffer::operator=(SoundBuffer&& other) noexcept {
  if (this != &other) {
    samples_ = std::exchange(other.samples_, nullptr);
    channel_ = std::exchange(other.channel_, -1);
  }
  return *this;
}

SoundBuffer::~SoundBuffer() = default;

Audio::~Audio() {
  if (!held_) Close();
}

void Audio::InitSound() {
  if (enabled_ || held_) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec wanted{};
  wanted.freq = kRate;
  wanted.format = kFormat;
  wanted.channels = kChannels;
  wanted.samples = kBufferFrames;
  wanted.callback = &Audio::Mix;
  wanted.userdata = this;
  // No changes allowed: SDL converts to whatever the sound card wants, and the mixer always works in
  // the one format the effects were converted to.
  SDL_AudioSpec obtained{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  sums_.assign(static_cast<std::size_t>(obtained.samples) * kChannels, 0);
  channels_.clear();  // effects take channels 0, 1, 2, ... in loading order
  enabled_ = true;
  paused_ = false;
  PauseDevice();  // nothing plays yet
}

std::optional<Fault> Audio::LoadWave(SoundBuffer& buffer, const std::filesystem::path& fileName) {
  if (!enabled_) return std::nullopt;
  std::string text;
  std::optional<std::vector<std::int16_t>> samples = ReadWave(fileName, text);
  if (!samples) {
    if (text.find(fileName.string()) == std::string::npos) text += " (" + fileName.string() + ")";
    return Fault{ErrorMessage("LoadWave", -1, text)};
  }
  SoundBuffer loaded;
  loaded.samples_ = std::make_shared<const std::vector<std::int16_t>>(std::move(*samples));
  {
    const DeviceLock lock(device_);
    loaded.channel_ = static_cast<int>(channels_.size());
    channels_.push_back(Channel{});
  }
  buffer = std::move(loaded);
  return std::nullopt;
}

void Audio::PlaySound(const SoundBuffer& buffer, bool looping) {
  if (!enabled_ || buffer.samples_ == nullptr || buffer.channel_ < 0) return;
  {
    const DeviceLock lock(device_);
    Channel& channel = channels_[static_cast<std::size_t>(buffer.channel_)];
    if (channel.playing) return;  // plays on from where it is
    channel.samples = buffer.samples_;
    channel.next = 0;
    channel.looping = looping;
    channel.playing = !buffer.samples_->empty();
  }
  ResumeDevice();
}

bool Audio::Playing(const SoundBuffer& buffer) const {
  if (!enabled_ || buffer.samples_ == nullptr || buffer.channel_ < 0) return false;
  const DeviceLock lock(device_);
  return channels_[static_cast<std::size_t>(buffer.channel_)].playing;
}

void Audio::SetMuted(bool muted) {
  const DeviceLock lock(enabled_ ? device_ : 0);
  muted_ = muted;
}

bool Audio::AnyChannelPlaying() const {
  const DeviceLock lock(device_);
  return std::any_of(channels_.begin(), channels_.end(), [](const Channel& c) { return c.playing; });
}

bool Audio::AnyPlaying() const { return enabled_ && !paused_ && AnyChannelPlaying(); }

void Audio::PauseWhenSilent() {
  // A channel stops playing once its last sample is mixed; that buffer is already handed to the
  // device, so it still plays to its end.
  if (enabled_ && !paused_ && !AnyChannelPlaying()) PauseDevice();
}

void Audio::PauseDevice() {
  if (paused_ || device_ == 0) return;
  SDL_PauseAudioDevice(device_, 1);
  paused_ = true;
}

void Audio::ResumeDevice() {
  if (!paused_ || device_ == 0) return;
  SDL_PauseAudioDevice(device_, 0);
  paused_ = false;
}

void Audio::Mix(void* self, std::uint8_t* stream, int length) {
  static_cast<Audio*>(self)->MixInto(reinterpret_cast<std::int16_t*>(stream),
                                     static_cast<std::size_t>(length) / sizeof(std::int16_t));
}

void Audio::MixInto(std::int16_t* out, std::size_t count) {
  if (sums_.size() < count) sums_.resize(count);  // only if SDL asks for more than it said
  std::fill_n(sums_.begin(), count, 0);
  for (Channel& channel : channels_) {
    if (!channel.playing) continue;
    const std::vector<std::int16_t>& samples = *channel.samples;
    std::size_t at = 0;
    while (at < count && channel.playing) {
      const std::size_t take = std::min(count - at, samples.size() - channel.next);
      for (std::size_t i = 0; i < take; ++i) sums_[at + i] += samples[channel.next + i];
      at += take;
      channel.next += take;
      if (channel.next == samples.size()) {
        channel.next = 0;
        channel.playing = channel.looping;
      }
    }
  }
  // Muted, the effects above still ran their course; only what reaches the device is silence.
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t sum = muted_ ? 0 : sums_[i];
    out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(sum, std::numeric_limits<std::int16_t>::min(),
                                                                std::numeric_limits<std::int16_t>::max()));
  }
}

void Audio::HoldForExit() {
  if (!enabled_) return;
  {
    const DeviceLock lock(device_);
    for (Channel& channel : channels_) channel.playing = false;
  }
  PauseDevice();
  enabled_ = false;
  held_ = true;
}

void Audio::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  channels_.clear();
  enabled_ = false;
  held_ = false;
  paused_ = false;
  device_ = 0;
}

}  // namespace quindora::modVBDX
