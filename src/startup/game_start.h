// The start-up of a game, in its order: the files (unpacking the pack, decoding the pictures), then
// the display, input and sound, then the sounds, the table and the first deal.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "resources/assets.h"
#include "resources/unpack.h"
#include "rules/game_state.h"
#include "rules/services.h"
#include "startup/settings.h"

namespace quindora {

// What the start-up makes ready before it opens the display: the unpacked set (and the lock that keeps
// another game from removing it) and every picture and font decoded from it.
struct PreparedFiles {
  ResourceSession session;
  UnpackOutcome unpacked;
  Assets assets;  // pictures and fonts; the sounds need the mixer and join them once it is open
  std::optional<modVBDX::Fault> picturesFault;
};

// Unpacks the pack under `base` and decodes the pictures of the chosen deck.
PreparedFiles PrepareFiles(const std::filesystem::path& packPath, const std::filesystem::path& base,
                           const std::string& deckName);

// The display, input and sound: everything of the start-up that reads no file.
[[nodiscard]] std::optional<modVBDX::Fault> OpenDevices(modVBDX::Platform& platform, const Settings& settings);

// The rest of the start-up, once the files are ready and the devices open: the sounds join the
// pictures in `assets`, the first hand is dealt (not at a network table, which deals its own), the unpacked set is removed (the session that
// guards it ends) and the window is shown.
[[nodiscard]] std::optional<modVBDX::Fault> GameInit(modVBDX::Platform& platform, PreparedFiles& prepared,
                                                     const std::filesystem::path& base, Assets& assets,
                                                     Game& game, Services& services,
                                                     ResourceSession& session, bool dealFirstHand = true);

}  // namespace quindora
