// The game's ten sound effects, synthesised from seeded noise and simple instruments.
#include "sounds.h"

#include <algorithm>
#include <cmath>

#include "art_util.h"

namespace packbuilder {

namespace {

constexpr double kRate = kSampleRate;

std::size_t Samples(double seconds) { return static_cast<std::size_t>(seconds * kRate); }

StereoClip Silence(double seconds) {
  StereoClip c;
  c.left.assign(Samples(seconds), 0.0f);
  c.right.assign(Samples(seconds), 0.0f);
  return c;
}

// Adds a mono signal into the clip at `start` seconds with a pan in [-1, 1] (equal power).
void MixIn(StereoClip& clip, const std::vector<float>& mono, double start, double gain, double pan) {
  const double angle = (pan + 1) * kPi / 4;
  const double gl = gain * std::cos(angle) * std::sqrt(2.0), gr = gain * std::sin(angle) * std::sqrt(2.0);
  const std::size_t at = Samples(start);
  // Every voice fades out over its last few milliseconds: a cut-off tail would click.
  const std::size_t fade = std::min(mono.size() / 4, Samples(0.025));
  for (std::size_t i = 0; i < mono.size() && at + i < clip.size(); ++i) {
    const std::size_t left_over = mono.size() - i;
    const double tail = left_over < fade ? static_cast<double>(left_over) / fade : 1.0;
    clip.left[at + i] += static_cast<float>(mono[i] * gl * tail);
    clip.right[at + i] += static_cast<float>(mono[i] * gr * tail);
  }
}

// RBJ biquad filter.
class Biquad {
 public:
  enum Kind { kLowPass, kHighPass, kBandPass };
  Biquad(Kind kind, double freq, double q) { Set(kind, freq, q); }
  void Set(Kind kind, double freq, double q) {
    const double w = 2 * kPi * std::clamp(freq, 20.0, kRate * 0.45) / kRate;
    const double alpha = std::sin(w) / (2 * q), cw = std::cos(w);
    double b0, b1, b2;
    switch (kind) {
      case kLowPass:
        b0 = (1 - cw) / 2;
        b1 = 1 - cw;
        b2 = (1 - cw) / 2;
        break;
      case kHighPass:
        b0 = (1 + cw) / 2;
        b1 = -(1 + cw);
        b2 = (1 + cw) / 2;
        break;
      default:
        b0 = alpha;
        b1 = 0;
        b2 = -alpha;
        break;
    }
    const double a0 = 1 + alpha;
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = -2 * cw / a0;
    a2_ = (1 - alpha) / a0;
  }
  double operator()(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

double White(Rng& rng) { return rng.Uniform() * 2 - 1; }

// A burst of filtered noise with an exponential decay.
std::vector<float> NoiseBurst(Rng& rng, double seconds, Biquad::Kind kind, double freq, double q,
                              double attack, double decay) {
  std::vector<float> out(Samples(seconds));
  Biquad f(kind, freq, q);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = i / kRate;
    const double env = std::min(1.0, t / std::max(attack, 1e-4)) * std::exp(-t / decay);
    out[i] = static_cast<float>(f(White(rng)) * env);
  }
  return out;
}

// A low sine "thump" whose pitch drops as it fades, the body of a card landing.
std::vector<float> Thump(double seconds, double freq, double decay) {
  std::vector<float> out(Samples(seconds));
  double phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = i / kRate;
    const double f = freq * (1 + 0.6 * std::exp(-t / 0.008));
    phase += 2 * kPi * f / kRate;
    const double env = std::min(1.0, t / 0.0015) * std::exp(-t / decay);
    out[i] = static_cast<float>(std::sin(phase) * env);
  }
  return out;
}

// A plucked string (mandolin-like): harmonics that fade faster the higher they are.
std::vector<float> Pluck(double freq, double seconds, double brightness, double sustain) {
  std::vector<float> out(Samples(seconds));
  const int partials = std::min(14, static_cast<int>(kRate * 0.45 / freq));
  for (int n = 1; n <= partials; ++n) {
    const double amp = std::pow(n, -1.1 - (1 - brightness)) * std::abs(std::sin(kPi * n * 0.19)) * 1.7;
    const double decay = sustain / (1 + 0.35 * (n - 1) * (n - 1) * (1.2 - brightness));
    const double detune = 1 + 0.0007 * n * n * 0.1;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const double t = i / kRate;
      out[i] += static_cast<float>(amp * std::sin(2 * kPi * freq * n * detune * t) * std::exp(-t / decay));
    }
  }
  const std::size_t attack = Samples(0.002);
  for (std::size_t i = 0; i < attack && i < out.size(); ++i) out[i] *= static_cast<float>(i) / attack;
  return out;
}

// A small bell: slightly inharmonic partials, the upper ones short.
std::vector<float> Bell(double freq, double seconds, double sustain) {
  static const double kRatios[] = {1.0, 2.0, 2.76, 4.07, 5.43};
  static const double kAmps[] = {1.0, 0.55, 0.35, 0.22, 0.12};
  std::vector<float> out(Samples(seconds));
  for (int p = 0; p < 5; ++p) {
    const double f = freq * kRatios[p];
    if (f > kRate * 0.45) continue;
    const double decay = sustain / (1 + p * 0.9);
    for (std::size_t i = 0; i < out.size(); ++i) {
      const double t = i / kRate;
      out[i] += static_cast<float>(kAmps[p] * std::sin(2 * kPi * f * t) * std::exp(-t / decay));
    }
  }
  const std::size_t attack = Samples(0.003);
  for (std::size_t i = 0; i < attack && i < out.size(); ++i) out[i] *= static_cast<float>(i) / attack;
  return out;
}

// A soft sustained pad: a few detuned harmonics swelling in and out.
std::vector<float> Pad(double freq, double seconds, double swell) {
  std::vector<float> out(Samples(seconds));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = i / kRate;
    const double env = std::min(1.0, t / swell) * std::min(1.0, (seconds - t) / (seconds * 0.6));
    double s = 0;
    for (int n = 1; n <= 5; ++n) {
      s += std::sin(2 * kPi * freq * n * t * (1 + 0.002 * (n % 2))) / (n * n);
    }
    out[i] = static_cast<float>(s * env * (1 + 0.08 * std::sin(2 * kPi * 5 * t)));
  }
  return out;
}

double Midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Schroeder reverb, a little different on each side for width.
void AddReverb(StereoClip& clip, double wet, double room) {
  for (int side = 0; side < 2; ++side) {
    std::vector<float>& x = side == 0 ? clip.left : clip.right;
    const int spread = side * 23;
    const int comb_len[] = {1116 / 2 + spread, 1188 / 2 + spread, 1277 / 2 + spread, 1356 / 2 + spread};
    std::vector<double> acc(x.size(), 0.0);
    for (int len : comb_len) {
      std::vector<double> buf(static_cast<std::size_t>(len), 0.0);
      std::size_t pos = 0;
      double lp = 0;
      for (std::size_t i = 0; i < x.size(); ++i) {
        const double out = buf[pos];
        lp = out * 0.6 + lp * 0.4;
        buf[pos] = x[i] + lp * room;
        acc[i] += out;
        pos = (pos + 1) % buf.size();
      }
    }
    for (int len : {225 + spread / 3, 556 / 2 + spread / 2}) {
      std::vector<double> buf(static_cast<std::size_t>(len), 0.0);
      std::size_t pos = 0;
      for (std::size_t i = 0; i < x.size(); ++i) {
        const double delayed = buf[pos];
        const double in = acc[i];
        const double out = -in + delayed;
        buf[pos] = in + delayed * 0.5;
        acc[i] = out;
        pos = (pos + 1) % buf.size();
      }
    }
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(x[i] + wet * acc[i] * 0.25);
  }
}

// Scales the clip to `peak` and fades its last milliseconds so it never ends on a click.
void Finish(StereoClip& clip, double peak) {
  const std::size_t fade = std::min(clip.size() / 4, Samples(0.03));
  for (std::size_t i = 0; i < fade; ++i) {
    const float g = static_cast<float>(i) / fade;
    clip.left[clip.size() - 1 - i] *= g;
    clip.right[clip.size() - 1 - i] *= g;
  }
  float m = 1e-9f;
  for (std::size_t i = 0; i < clip.size(); ++i)
    m = std::max({m, std::abs(clip.left[i]), std::abs(clip.right[i])});
  const float g = static_cast<float>(peak) / m;
  for (std::size_t i = 0; i < clip.size(); ++i) {
    clip.left[i] *= g;
    clip.right[i] *= g;
  }
}

struct FlipVoice {
  std::uint64_t seed;
  double snap_freq, thump_freq, pan, length;
};

// A card snapped down on felt: a crisp paper snap, a puff of air, a soft low thump.
StereoClip CardFlip(const FlipVoice& v) {
  StereoClip clip = Silence(v.length);
  Rng rng(v.seed);
  MixIn(clip, NoiseBurst(rng, 0.05, Biquad::kBandPass, v.snap_freq, 0.9, 0.0004, 0.0055), 0.0, 1.0, v.pan);
  MixIn(clip, NoiseBurst(rng, 0.10, Biquad::kLowPass, 1400, 0.7, 0.001, 0.016), 0.0015, 0.9, v.pan * 0.6);
  MixIn(clip, Thump(0.12, v.thump_freq, 0.028), 0.002, 0.55, 0.0);
  MixIn(clip, NoiseBurst(rng, 0.12, Biquad::kLowPass, 700, 0.7, 0.004, 0.035), 0.004, 0.25, -v.pan);
  AddReverb(clip, 0.18, 0.55);
  Finish(clip, 0.80);
  return clip;
}

// A pen moving over paper: the nib catches and slips on the paper's grain, a fast irregular train of
// tiny ticks over a soft scratchy hiss.
void PenStroke(StereoClip& clip, Rng& rng, double start, double length, double centre, double pan,
               double gain) {
  std::vector<float> out(Samples(length));
  Biquad band(Biquad::kBandPass, centre, 1.0);
  Biquad high(Biquad::kHighPass, 1200, 0.7);
  Biquad low(Biquad::kLowPass, 7500, 0.7);
  Biquad tick_band(Biquad::kBandPass, centre * 0.8, 2.0);
  double tick_env = 0;
  double next_tick = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = i / kRate;
    const double u = t / length;
    // Pressure rises and falls along the stroke; speed bends the scratch's pitch.
    const double env = std::pow(std::sin(kPi * std::min(1.0, u)), 0.6);
    band.Set(Biquad::kBandPass, centre * (0.85 + 0.3 * std::sin(kPi * u * 1.5)), 1.0);
    if (t >= next_tick) {
      tick_env = rng.Range(0.4, 1.0);
      next_tick = t + rng.Range(0.0018, 0.0065);
    }
    tick_env *= std::exp(-1.0 / (kRate * 0.0009));
    const double hiss = band(White(rng)) * 0.45;
    const double ticks = tick_band(White(rng) * tick_env) * 1.6;
    out[i] = static_cast<float>(low(high(hiss + ticks)) * env);
  }
  MixIn(clip, out, start, gain, pan);
}

void PenTap(StereoClip& clip, Rng& rng, double start, double pan) {
  MixIn(clip, NoiseBurst(rng, 0.03, Biquad::kBandPass, 3200, 1.2, 0.0003, 0.004), start, 0.6, pan);
}

StereoClip Sign(int variant) {
  Rng rng(0x5160 + variant);
  switch (variant) {
    case 1: {
      StereoClip clip = Silence(0.55);
      PenStroke(clip, rng, 0.01, 0.20, 3800, -0.2, 1.0);
      PenStroke(clip, rng, 0.25, 0.26, 4300, 0.2, 0.9);
      AddReverb(clip, 0.08, 0.4);
      Finish(clip, 0.55);
      return clip;
    }
    case 2: {
      StereoClip clip = Silence(0.70);
      PenStroke(clip, rng, 0.01, 0.14, 4000, -0.3, 0.9);
      PenStroke(clip, rng, 0.17, 0.12, 3500, 0.0, 1.0);
      PenStroke(clip, rng, 0.33, 0.22, 4600, 0.3, 0.85);
      PenTap(clip, rng, 0.60, 0.35);
      AddReverb(clip, 0.08, 0.4);
      Finish(clip, 0.55);
      return clip;
    }
    default: {
      StereoClip clip = Silence(0.48);
      PenStroke(clip, rng, 0.01, 0.34, 3600, 0.0, 1.0);
      PenTap(clip, rng, 0.40, 0.25);
      AddReverb(clip, 0.08, 0.4);
      Finish(clip, 0.55);
      return clip;
    }
  }
}

// A riffle shuffle: the two halves flick together card by card, then the bridge cascades and the
// deck is squared with a tap.
StereoClip Shuffle() {
  StereoClip clip = Silence(1.2);
  Rng rng(0x5AFF1E);
  // Bending the halves: a soft swell.
  MixIn(clip, NoiseBurst(rng, 0.12, Biquad::kLowPass, 900, 0.7, 0.05, 0.05), 0.0, 0.25, 0.0);
  double t = 0.06;
  int card = 0;
  while (t < 0.78) {
    const double side = (card % 2 == 0) ? -0.45 : 0.45;
    const double freq = rng.Range(2200, 5200);
    MixIn(clip, NoiseBurst(rng, 0.02, Biquad::kBandPass, freq, 1.3, 0.0002, rng.Range(0.0018, 0.0032)), t,
          rng.Range(0.55, 1.0), side + rng.Range(-0.15, 0.15));
    MixIn(clip, NoiseBurst(rng, 0.03, Biquad::kLowPass, 1200, 0.7, 0.0005, 0.006), t, 0.25, side * 0.5);
    // Starts unhurried, speeds up as the halves interleave.
    t += 0.0165 - 0.006 * (t - 0.06) / 0.72 + rng.Range(-0.003, 0.003);
    ++card;
  }
  // Bridge: the cards cascade back in a quick soft ripple over a whoosh.
  std::vector<float> whoosh(Samples(0.26));
  Biquad lp(Biquad::kLowPass, 600, 0.8);
  for (std::size_t i = 0; i < whoosh.size(); ++i) {
    const double u = static_cast<double>(i) / whoosh.size();
    lp.Set(Biquad::kLowPass, 600 + 2400 * std::sin(kPi * u), 0.8);
    whoosh[i] = static_cast<float>(lp(White(rng)) * std::sin(kPi * u));
  }
  MixIn(clip, whoosh, 0.80, 0.45, 0.0);
  for (double b = 0.82; b < 1.03; b += 0.0065 + rng.Range(-0.0015, 0.0015)) {
    MixIn(clip, NoiseBurst(rng, 0.015, Biquad::kBandPass, rng.Range(2500, 4500), 1.2, 0.0002, 0.0016), b,
          rng.Range(0.2, 0.4), rng.Range(-0.3, 0.3));
  }
  MixIn(clip, Thump(0.1, 140, 0.02), 1.07, 0.5, 0.0);
  MixIn(clip, NoiseBurst(rng, 0.05, Biquad::kLowPass, 2000, 0.7, 0.0005, 0.008), 1.07, 0.5, 0.0);
  AddReverb(clip, 0.12, 0.5);
  Finish(clip, 0.78);
  return clip;
}

struct Note {
  double time;
  int midi;
  double gain;
  double pan;
};

// A little mandolin phrase: a rising arpeggio, a turn, and a tremolo on the home chord.
StereoClip Intro() {
  StereoClip clip = Silence(3.0);
  const Note melody[] = {{0.00, 62, 0.7, -0.1},  {0.12, 66, 0.7, 0.0}, {0.24, 69, 0.75, 0.1},
                         {0.36, 74, 0.85, 0.15}, {0.60, 71, 0.7, 0.1}, {0.72, 67, 0.7, 0.0},
                         {0.84, 73, 0.75, 0.1},  {0.96, 76, 0.8, 0.15}};
  for (const Note& n : melody) MixIn(clip, Pluck(Midi(n.midi), 0.9, 0.8, 0.35), n.time, n.gain, n.pan);
  MixIn(clip, Pluck(Midi(50), 1.2, 0.5, 0.6), 0.0, 0.6, -0.3);
  MixIn(clip, Pluck(Midi(55), 1.0, 0.5, 0.5), 0.60, 0.5, -0.3);
  MixIn(clip, Pluck(Midi(57), 1.0, 0.5, 0.5), 0.84, 0.5, -0.3);
  // Home chord, strummed, then the tremolo on the top note fading out.
  const int chord[] = {50, 57, 62, 66, 74};
  for (int i = 0; i < 5; ++i)
    MixIn(clip, Pluck(Midi(chord[i]), 1.5, 0.7, 0.7), 1.12 + i * 0.018, 0.55, -0.4 + i * 0.2);
  for (int i = 0; i < 12; ++i) {
    const double fade = 1.0 - i / 13.0;
    MixIn(clip, Pluck(Midi(78), 0.25, 0.85, 0.12), 1.24 + i * 0.075, 0.45 * fade, 0.2);
  }
  AddReverb(clip, 0.35, 0.7);
  Finish(clip, 0.80);
  return clip;
}

// Winning: a quick run up the major scale's chord and a ringing bright chord of bells.
StereoClip WinGame() {
  StereoClip clip = Silence(2.3);
  const int run[] = {72, 76, 79, 84, 88};
  for (int i = 0; i < 5; ++i)
    MixIn(clip, Pluck(Midi(run[i]), 0.6, 0.9, 0.25), i * 0.085, 0.7, -0.3 + i * 0.15);
  const int chord[] = {84, 88, 91, 96};
  for (int i = 0; i < 4; ++i)
    MixIn(clip, Bell(Midi(chord[i]), 1.8, 0.6), 0.45 + i * 0.012, 0.5, -0.3 + i * 0.2);
  MixIn(clip, Pluck(Midi(48), 1.5, 0.6, 0.6), 0.45, 0.6, 0.0);
  MixIn(clip, Pluck(Midi(60), 1.5, 0.6, 0.5), 0.45, 0.4, 0.0);
  // Sparkle: a few high bells scattered over the tail.
  Rng rng(0x3117);
  const int sparkle[] = {100, 103, 96, 108, 105};
  for (int i = 0; i < 5; ++i) {
    MixIn(clip, Bell(Midi(sparkle[i]), 0.5, 0.15), 0.55 + i * 0.09 + rng.Range(0, 0.03), 0.18,
          rng.Range(-0.7, 0.7));
  }
  AddReverb(clip, 0.35, 0.72);
  Finish(clip, 0.82);
  return clip;
}

// Losing: a slow falling minor phrase over a dim pad, the last note sagging.
StereoClip LoseGame() {
  StereoClip clip = Silence(2.4);
  const Note fall[] = {
      {0.00, 69, 0.8, 0.2}, {0.26, 65, 0.75, 0.1}, {0.52, 62, 0.75, 0.0}, {0.80, 57, 0.8, -0.1}};
  for (const Note& n : fall) MixIn(clip, Pluck(Midi(n.midi), 1.2, 0.55, 0.45), n.time, n.gain, n.pan);
  for (int note : {50, 53, 57}) MixIn(clip, Pad(Midi(note), 2.2, 0.5), 0.05, 0.12, 0.0);
  // The final low note droops by a semitone as it dies.
  std::vector<float> sag(Samples(1.3));
  double phase = 0;
  for (std::size_t i = 0; i < sag.size(); ++i) {
    const double t = i / kRate;
    const double f = Midi(50) * std::pow(2.0, -std::min(1.0, t / 1.1) / 12.0);
    phase += 2 * kPi * f / kRate;
    const double env = std::min(1.0, t / 0.01) * std::exp(-t / 0.45);
    sag[i] =
        static_cast<float>((std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.12 * std::sin(3 * phase)) * env);
  }
  MixIn(clip, sag, 1.08, 0.7, 0.0);
  AddReverb(clip, 0.3, 0.7);
  Finish(clip, 0.78);
  return clip;
}

void PutLe(Bytes& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<SoundFile> SynthesiseSounds() {
  return {
      {"CARD_FLIP.WAV", CardFlip({0xF11F1, 3300, 118, 0.10, 0.16})},
      {"CARD_FLIP2.WAV", CardFlip({0xF11F2, 2800, 104, -0.15, 0.17})},
      {"CARD_FLIP3.WAV", CardFlip({0xF11F3, 3900, 132, 0.20, 0.15})},
      {"SIGN1.WAV", Sign(1)},
      {"SIGN2.WAV", Sign(2)},
      {"SIGN3.WAV", Sign(3)},
      {"SHUFFLE.WAV", Shuffle()},
      {"INTRO.WAV", Intro()},
      {"WIN_GAME.WAV", WinGame()},
      {"LOSE_GAME.WAV", LoseGame()},
  };
}

Bytes EncodeWav(const StereoClip& clip) {
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(clip.size() * 4);
  Bytes out;
  out.reserve(44 + data_bytes);
  for (char c : {'R', 'I', 'F', 'F'}) out.push_back(static_cast<std::uint8_t>(c));
  PutLe(out, 36 + data_bytes, 4);
  for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) out.push_back(static_cast<std::uint8_t>(c));
  PutLe(out, 16, 4);               // fmt chunk size
  PutLe(out, 1, 2);                // PCM
  PutLe(out, 2, 2);                // channels
  PutLe(out, kSampleRate, 4);      // samples per second
  PutLe(out, kSampleRate * 4, 4);  // bytes per second
  PutLe(out, 4, 2);                // bytes per frame
  PutLe(out, 16, 2);               // bits per sample
  for (char c : {'d', 'a', 't', 'a'}) out.push_back(static_cast<std::uint8_t>(c));
  PutLe(out, data_bytes, 4);
  auto to16 = [](float v) {
    const long s = std::lround(std::clamp(static_cast<double>(v), -1.0, 1.0) * 32767.0);
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(s)));
  };
  for (std::size_t i = 0; i < clip.size(); ++i) {
    PutLe(out, to16(clip.left[i]), 2);
    PutLe(out, to16(clip.right[i]), 2);
  }
  return out;
}

}  // namespace packbuilder
