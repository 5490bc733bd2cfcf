// A stand-in for the outside world in tests: a virtual clock, a seeded generator and a recorder.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "rules/services.h"

namespace quindora::testing {

class FakeServices : public Services {
 public:
  explicit FakeServices(std::uint64_t seed = 1) : engine_(seed) {}

  std::uint64_t TickCount() override { return Now; }
  double Rnd() override {
    ++RndCalls;
    if (ScriptedRnd) return ScriptedRnd();
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine_);
  }
  void PlaySound(Sound sound, bool looping) override { Sounds.push_back({sound, looping}); }
  void MessageBox(const std::string& text) override { Messages.push_back(text); }

  struct Played {
    Sound sound;
    bool looping;
    bool operator==(const Played&) const = default;
  };

  std::uint64_t Now = 0;                // advance it to move the virtual clock
  std::function<double()> ScriptedRnd;  // when set, replaces the seeded generator
  std::vector<Played> Sounds;
  std::vector<std::string> Messages;
  long RndCalls = 0;

 private:
  std::mt19937_64 engine_;
};

}  // namespace quindora::testing
