// The start-up order of a game: files first, then devices, then sounds and the first deal.
#include "startup/game_start.h"

#include <chrono>
#include <iostream>

#include "game/game_main.h"
#include "i18n/i18n.h"
#include "resources/jpeg_to_bmp.h"

namespace quindora {

using modVBDX::Fault;

PreparedFiles PrepareFiles(const std::filesystem::path& packPath, const std::filesystem::path& base,
                           const std::string& deckName) {
  PreparedFiles prepared;
  // Another game's loading takes well under a second; past this wait, or when the shared folder cannot
  // be used, this game's set goes into a private folder of its own (the session's Base()).
  prepared.session = ResourceSession::Begin(base, std::chrono::seconds(10));
  prepared.unpacked = prepared.session.Unpack(packPath, ConvertJpegToBmp);
  if (prepared.unpacked.ok()) {
    prepared.picturesFault =
        LoadGraphics(prepared.assets, prepared.session.Base(), deckName, prepared.unpacked.backgroundBmp);
    prepared.unpacked.backgroundBmp = {};  // decoded: its bytes are not needed again
    // The ASCII sheets alone would draw every translated letter as a placeholder: without the wider ones
    // the game's window speaks English.
    if (!prepared.picturesFault && !WideGlyphsLoaded(prepared.assets)) SpeakEnglish();
  }
  return prepared;
}

std::optional<Fault> OpenDevices(modVBDX::Platform& platform, const Settings& settings) {
  modVBDX::Display& display = platform.display;
  display.SetWindowOffset(23, 0);
  display.InitTrigTables();
  modVBDX::DisplayOptions options;
  options.FullScreen = settings.FullScreen;
  if (auto fault = display.DirectX(options)) return fault;

  modVBDX::Input& input = platform.input;
  if (auto fault = input.GiveMeInput()) return fault;
  if (auto fault = input.KeyBoard()) return fault;
  if (auto fault = input.Mouse(display)) return fault;
  platform.audio.SetMuted(settings.Mute);
  platform.audio.InitSound();
  return std::nullopt;
}

std::optional<Fault> GameInit(modVBDX::Platform& platform, PreparedFiles& prepared,
                              const std::filesystem::path& base, Assets& assets, Game& game, Services& services,
                              ResourceSession& session, bool dealFirstHand) {
  if (auto fault = LoadSounds(platform.audio, prepared.assets, base)) return fault;
  if (prepared.picturesFault) return prepared.picturesFault;
  assets = std::move(prepared.assets);
  modVBDX::Display& display = platform.display;
  display.Back().ResetClipRect();
  game.CardHeight = assets.CardHeight;

  if (dealFirstHand) GameMain::StartHand(game, services);

  display.ShowMouseCursor(false);
  modVBDX::BltClipped(assets.BackgroundSurface, display.Back(), modVBDX::WholeSurface, 0, 0, false);
  // Everything is in memory now; the unpacked files are not needed again.
  if (PakStatus removed = RemoveResourceFolders(base); !removed.ok()) {
    std::cerr << "quindora: " << removed.error << '\n';
  }
  session.End();
  display.ShowWindow();  // right before the first frame, which its first events reach
  return std::nullopt;
}

}  // namespace quindora
