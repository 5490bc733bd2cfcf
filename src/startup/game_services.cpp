// The game's services on the real platform: the steady clock, the run's generator, sound and boxes.
#include "startup/game_services.h"

#include <chrono>

#include "i18n/i18n.h"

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

void GameServices::MessageBox(const std::string& text) {
  // The game's logic says its messages in English; the box says them in the player's language.
  static constexpr const char* kMessages[] = {N_("Error in Shuffle")};
  for (const char* known : kMessages) {
    if (text == known) return modVBDX::ShowMessageBox(platform_, _(known));
  }
  modVBDX::ShowMessageBox(platform_, text);
}

}  // namespace quindora
