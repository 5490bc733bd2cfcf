// Sound effects mixed by the game on SDL's audio device, with the device asleep between effects.
//
// The effects are a handful of short PCM files, so the mixer is small: each effect is converted once,
// when it is loaded, to the device's format (22050 Hz, 16-bit, stereo), and the device's callback adds
// up the playing channels, saturating at the 16-bit limits as a loudspeaker would clip.
//
// While no effect plays the device is paused (SDL_PauseAudioDevice): SDL's audio thread then writes
// silence instead of calling the mixer. But it still wakes for every buffer (22 times a second here), and
// a desktop's sound server keeps receiving that silence: after a second of silence the device is closed,
// and the next effect opens it again. Both happen on a thread of their own, never on the device's thread
// and never on the game's: closing waits for SDL's thread to end, over 100 ms. No lock is ever held from
// one call to the next: SDL takes the device's lock itself to close it and to handle a device that goes
// away, and a lock kept by the game's thread would stall both for as long as the game rests.
#include "platform/sound.h"

#include <SDL.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <string>
#include <utility>

namespace quindora::modVBDX {
namespace {

constexpr int kRate = 22050;
constexpr int kChannels = 2;
constexpr SDL_AudioFormat kFormat = AUDIO_S16SYS;
constexpr Uint16 kBufferFrames = 1024;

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
  started_ = true;
  channels_.clear();  // effects take channels 0, 1, 2, ... in loading order
  sums_.assign(static_cast<std::size_t>(kBufferFrames) * kChannels, 0);
  // Opened here, on the game's thread: whether there is sound at all is known from the start.
  device_ = OpenDevice();
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    started_ = false;
    return;
  }
  enabled_ = true;
  paused_ = true;  // nothing plays yet; SDL opens a device paused
  quiet_since_ = Clock::now();
}

std::uint32_t Audio::OpenDevice() {
  SDL_AudioSpec wanted{};
  wanted.freq = kRate;
  wanted.format = kFormat;
  wanted.channels = kChannels;
  wanted.samples = kBufferFrames;
  wanted.callback = &Audio::Mix;
  wanted.userdata = this;
  // No changes allowed: SDL converts to whatever the sound card wants, and the mixer always works in
  // the one format the effects were converted to.
  return SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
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
    const std::lock_guard lock(mixing_);
    loaded.channel_ = static_cast<int>(channels_.size());
    channels_.push_back(Channel{});
  }
  buffer = std::move(loaded);
  return std::nullopt;
}

void Audio::PlaySound(const SoundBuffer& buffer, bool looping) {
  if (!enabled_ || buffer.samples_ == nullptr || buffer.channel_ < 0) return;
  {
    const std::lock_guard lock(mixing_);
    Channel& channel = channels_[static_cast<std::size_t>(buffer.channel_)];
    if (channel.playing) return;  // plays on from where it is
    channel.samples = buffer.samples_;
    channel.next = 0;
    channel.looping = looping;
    channel.playing = !buffer.samples_->empty();
  }
  WakeDevice();
}

bool Audio::Playing(const SoundBuffer& buffer) const {
  if (!enabled_ || buffer.samples_ == nullptr || buffer.channel_ < 0) return false;
  const std::lock_guard lock(mixing_);
  return channels_[static_cast<std::size_t>(buffer.channel_)].playing;
}

void Audio::SetMuted(bool muted) {
  const std::lock_guard lock(mixing_);
  muted_ = muted;
}

bool Audio::AnyChannelPlaying() const {
  const std::lock_guard lock(mixing_);
  return std::any_of(channels_.begin(), channels_.end(), [](const Channel& c) { return c.playing; });
}

void Audio::StopAllChannels() {
  const std::lock_guard lock(mixing_);
  for (Channel& channel : channels_) channel.playing = false;
}

bool Audio::AnyPlaying() const { return enabled_ && !paused_ && AnyChannelPlaying(); }

void Audio::PauseWhenSilent() {
  if (!enabled_) return;
  Settle(false);
  if (device_ == 0) return;  // closed, or still being opened for an effect
  if (!paused_) {
    // A channel stops playing once its last sample is mixed; that buffer is already handed to the
    // device, so it still plays to its end.
    if (!AnyChannelPlaying()) PauseDevice();
    return;
  }
  if (MsUntilClose() > 0) return;
  // The device's thread is paused, so it mixes nothing more; SDL waits for it to end.
  transit_ = std::async(std::launch::async, [device = std::exchange(device_, 0)] {
    SDL_CloseAudioDevice(device);
    return std::uint32_t{0};
  });
  opening_ = false;
}

int Audio::MsUntilClose() const {
  if (!enabled_ || device_ == 0 || !paused_) return -1;
  const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - quiet_since_);
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, kCloseAfterMs - quiet.count()));
}

void Audio::PauseDevice() {
  if (paused_ || device_ == 0) return;
  SDL_PauseAudioDevice(device_, 1);
  paused_ = true;
  quiet_since_ = Clock::now();
}

void Audio::WakeDevice() {
  Settle(false);
  if (!paused_) return;  // playing, or being opened to play
  paused_ = false;
  if (device_ != 0) {
    SDL_PauseAudioDevice(device_, 0);
    return;
  }
  // Opened on another thread, after the close still under way (if any): SDL's table of devices is
  // not made for an open and a close at once. The effect is mixed from the device's first buffer.
  std::future<std::uint32_t> closing = std::move(transit_);
  transit_ = std::async(std::launch::async, [this, closing = std::move(closing)] {
    if (closing.valid()) closing.wait();
    const std::uint32_t device = OpenDevice();
    if (device != 0) SDL_PauseAudioDevice(device, 0);
    return device;
  });
  opening_ = true;
}

void Audio::Settle(bool wait) {
  if (!transit_.valid()) return;
  if (!wait && transit_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  const std::uint32_t device = transit_.get();
  if (!opening_) return;  // a close: nothing to take over
  device_ = device;
  if (device_ == 0) {
    // The device could not be opened again (it went away): the effects end unheard, and the next
    // one tries again.
    StopAllChannels();
    paused_ = true;
    quiet_since_ = Clock::now();
  }
}

void Audio::Mix(void* self, std::uint8_t* stream, int length) {
  Audio& audio = *static_cast<Audio*>(self);
  const std::lock_guard lock(audio.mixing_);
  audio.MixInto(reinterpret_cast<std::int16_t*>(stream),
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
  StopAllChannels();
  Settle(true);
  if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
  paused_ = true;
  enabled_ = false;
  held_ = true;
}

void Audio::Close() {
  Settle(true);
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  {
    const std::lock_guard lock(mixing_);
    channels_.clear();
  }
  started_ = false;
  enabled_ = false;
  held_ = false;
  paused_ = false;
  device_ = 0;
}

}  // namespace quindora::modVBDX
