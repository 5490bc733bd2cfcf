// Time, randomness, sound and message boxes for the game logic, backed by the platform and the loaded
// sounds; and the seed a run plays with.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "platform/platform.h"
#include "resources/assets.h"
#include "rules/services.h"
#include "startup/settings.h"

namespace quindora {

// The steady clock in milliseconds: the table's time, which no change of the time of day moves.
std::uint64_t SteadyMilliseconds();

// The seed of a run: the one asked for, else the time of day.
std::uint64_t RunSeed(const Settings& settings);

class GameServices final : public Services {
 public:
  GameServices(std::uint64_t seed, modVBDX::Platform& platform, const Assets& assets)
      : Seed(seed), engine_(seed), platform_(platform), assets_(assets) {}

  const std::uint64_t Seed;  // of this run

  std::uint64_t TickCount() override { return SteadyMilliseconds(); }
  // 53 random bits scaled into [0, 1): never 1, whatever the generator gives.
  double Rnd() override { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  void PlaySound(Sound sound, bool looping) override;
  void MessageBox(const std::string& text) override;

 private:
  std::mt19937_64 engine_;
  modVBDX::Platform& platform_;
  const Assets& assets_;
};

}  // namespace quindora
