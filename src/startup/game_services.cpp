// The game's services on the real platform: the steady clock, the run's generator, sound and boxes.
#include "startup/game_services.h"

#include <chrono>

namespace quindora {

std::uint64_t SteadyMilliseconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

std::uint64_t RunSeed(const Settings& settings) {
  if (settings.Seed) return *settings.Seed;
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

void GameServices::PlaySound(Sound sound, bool looping) {
  platform_.audio.PlaySound(assets_.SoundOf(sound), looping);
}

void GameServices::MessageBox(const std::string& text) { modVBDX::ShowMessageBox(platform_, text); }

}  // namespace quindora
