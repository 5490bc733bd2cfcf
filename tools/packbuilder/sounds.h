// The game's ten sound effects, synthesised from seeded noise and simple instruments.
#pragma once

#include <string>
#include <vector>

#include "raster.h"

namespace packbuilder {

inline constexpr int kSampleRate = 22050;

struct StereoClip {
  std::vector<float> left, right;
  std::size_t size() const { return left.size(); }
};

struct SoundFile {
  std::string name;  // "CARD_FLIP.WAV", ...
  StereoClip clip;
};

// All ten sounds, named as the game loads them, each normalised below full scale.
std::vector<SoundFile> SynthesiseSounds();

// 16-bit stereo PCM WAV at kSampleRate.
Bytes EncodeWav(const StereoClip& clip);

}  // namespace packbuilder
