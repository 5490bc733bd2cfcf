// Loads the game's pictures, fonts and sounds from the unpacked folders, and rebuilds them after a
// lost display.
#include "resources/assets.h"

#include <cmath>


#include <algorithm>
#include <cstdint>
#include <fstream>
#include <system_error>
#include <string>
#include <vector>

#include "platform/file_headers.h"
#include "rules/card_module.h"

namespace quindora {
namespace {

namespace fs = std::filesystem;
using modVBDX::Fault;

constexpr int kCellWidth = 19;
constexpr int kCellHeight = 27;
constexpr int kCellsPerRow = 20;
constexpr int kMagentaKey = 2;

std::optional<Fault> LoadPicture(modVBDX::Surface& surface, const fs::path& path, bool keyed) {
  if (auto fault = modVBDX::CreateSurfaceFromFile(surface, path)) return fault;
  if (keyed) modVBDX::SetSurfaceColorKey(surface, kMagentaKey);
  return std::nullopt;
}

std::optional<Fault> LoadFont(modVBDX::clsDXBitmapFont& font, const fs::path& path) {
  if (auto fault = font.CreateSpriteFromFile(path, kCellWidth, kCellHeight, kCellsPerRow)) return fault;
  font.SetTransColor(kMagentaKey);
  return std::nullopt;
}

// A font's wider sheet, when the pack has one: a pack without it leaves the font to ASCII (and the
// game to English). One that is there must load like any picture.
std::optional<Fault> LoadWideSheet(modVBDX::clsDXBitmapFont& font, const fs::path& path) {
  std::error_code ignored;
  if (!fs::exists(path, ignored)) return std::nullopt;
  if (auto fault = font.CreateWideFromFile(path)) return fault;
  font.SetTransColor(kMagentaKey);
  return std::nullopt;
}

// ---- The player's aids: pictures added to the game, loaded after its own ----

std::optional<Fault> LoadAidPictures(AidPictures& aids, const fs::path& bitmaps, const fs::path& deckFolder) {
  if (auto fault = LoadPicture(aids.FocusFrame, deckFolder / "FrameFocus.bmp", true)) return fault;
  if (auto fault = LoadPicture(aids.PlayedFrame, deckFolder / "FramePlayed.bmp", true)) return fault;
  if (auto fault = LoadPicture(aids.HintMark, bitmaps / "hint_mark.bmp", true)) return fault;
  return LoadPicture(aids.TurnMark, bitmaps / "turn_mark.bmp", true);
}

// Before the mixer sees a sound: its chunks, and the data length above all, must fit the bytes the file
// holds, and the sound must fit kMaxSoundBytes once converted (the mixer allocates what the header claims).
// A file that cannot be read is left to LoadWave, which names the reason.
std::optional<Fault> CheckWave(const fs::path& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return std::nullopt;
  // One byte more than a sound may have is enough to tell that it has too many.
  const std::streamoff size = std::min<std::streamoff>(file.tellg(), kMaxSoundBytes + 1);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::streamoff>(size, 0)));
  file.seekg(0);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  if (const std::optional<std::string> problem = WaveProblem(bytes)) {
    return Fault{modVBDX::ErrorMessage("LoadWave", -1, *problem + " (" + path.string() + ")")};
  }
  return std::nullopt;
}

}  // namespace

std::optional<DeckChoice> DeckFolder(std::string_view deckName) {
  if (deckName == "Royal") return DeckChoice{"Napoli", 151};
  if (deckName == "Camoin") return DeckChoice{"Camoin", 153};
  if (deckName == "Grafop") return DeckChoice{"Grafop", 153};
  return std::nullopt;
}

namespace {

// Every picture of the game, font sheets included (a sheet shared by several fonts once).
template <typename Visit>
std::optional<Fault> ForEachPicture(Assets& assets, Visit visit) {
  for (modVBDX::Surface* picture :
       {&assets.BackgroundSurface, &assets.CardBackSurface, &assets.FrameSurface, &assets.ScorePageSurface,
        &assets.LineVertSurface, &assets.MouseSurface, &assets.Aids.FocusFrame, &assets.Aids.PlayedFrame,
        &assets.Aids.HintMark, &assets.Aids.TurnMark}) {
    if (auto fault = visit(*picture)) return fault;
  }
  for (modVBDX::Surface& picture : assets.CardSurface) {
    if (auto fault = visit(picture)) return fault;
  }
  for (modVBDX::Surface& picture : assets.LineHorzSurface) {
    if (auto fault = visit(picture)) return fault;
  }
  for (modVBDX::clsDXBitmapFont* font : {&assets.FontHandParker, &assets.FontDigit, &assets.FontDeluxe}) {
    if (auto fault = visit(font->Sheet())) return fault;
    if (auto fault = visit(font->WideSheet())) return fault;  // empty when the pack has none
  }
  return std::nullopt;
}

}  // namespace

std::optional<Fault> ScaleGraphics(Assets& assets, double scale) {
  return ForEachPicture(assets, [scale](modVBDX::Surface& picture) -> std::optional<Fault> {
    if (picture.Empty()) return std::nullopt;
    if (scale == 1.0) {
      picture.ClearShown();
      return std::nullopt;
    }
    // Resampled when first drawn: the score page, say, only when a hand ends.
    picture.SetShownSize(std::max(1, static_cast<int>(std::lround(picture.Width() * scale))),
                         std::max(1, static_cast<int>(std::lround(picture.Height() * scale))));
    return std::nullopt;
  });
}

std::optional<Fault> LoadSounds(modVBDX::Audio& audio, Assets& assets, const fs::path& base) {
  if (!audio.SoundEnabled()) return std::nullopt;  // silent: nothing is read
  const fs::path folder = base / "res" / "Sounds";
  for (int i = 0; i < kSoundCount; ++i) {
    if (auto fault = CheckWave(folder / kSoundFiles[i])) return fault;
    if (auto fault = audio.LoadWave(assets.Sounds[i], folder / kSoundFiles[i])) return fault;
  }
  return std::nullopt;
}

std::optional<Fault> LoadGraphics(Assets& assets, const fs::path& base, std::string_view deckName,
                                  std::span<const std::uint8_t> backgroundBmp) {
  const fs::path res = base / "res";
  const fs::path bitmaps = res / "Bitmaps";
  const fs::path fonts = res / "fntFonts";

  const fs::path background = bitmaps / "Back_800x600.bmp";
  if (backgroundBmp.empty()) {
    if (auto fault = LoadPicture(assets.BackgroundSurface, background, false)) return fault;
  } else if (auto fault =
                 modVBDX::CreateSurfaceFromBmp(assets.BackgroundSurface, backgroundBmp, background)) {
    return fault;
  }
  const std::optional<DeckChoice> deck = DeckFolder(deckName);
  if (!deck) {
    return Fault{modVBDX::ErrorMessage("LoadGraphics", -1, "unknown deck \"" + std::string(deckName) + "\"")};
  }
  assets.CardHeight = deck->CardHeight;
  const fs::path deckFolder = res / deck->Folder;
  if (auto fault = LoadPicture(assets.CardBackSurface, deckFolder / "S_cardback.bmp", true)) return fault;
  if (auto fault = LoadPicture(assets.FrameSurface, deckFolder / "FrameBlue.bmp", true)) return fault;
  for (int code = 0; code < 52; ++code) {
    if (!Card_Module::InPack(code)) continue;  // eights, nines and tens have no picture
    if (auto fault = LoadPicture(assets.CardSurface[code], deckFolder / Card_Module::CardFile(code), true)) {
      return fault;
    }
  }
  if (auto fault = LoadPicture(assets.ScorePageSurface, bitmaps / "Scorepage_800x600.bmp", true))
    return fault;
  if (auto fault = LoadPicture(assets.LineHorzSurface[1], bitmaps / "line_horz.bmp", true)) return fault;
  if (auto fault = LoadPicture(assets.LineVertSurface, bitmaps / "line_vert.bmp", true)) return fault;
  if (auto fault = LoadPicture(assets.LineHorzSurface[2], bitmaps / "line_horz.bmp", true)) return fault;
  if (auto fault = LoadPicture(assets.LineHorzSurface[3], bitmaps / "line_horz.bmp", true)) return fault;
  if (auto fault = LoadPicture(assets.MouseSurface, bitmaps / "mouse.bmp", true)) return fault;

  if (auto fault = LoadFont(assets.FontHandParker, fonts / "fntHandParker.bmp")) return fault;
  if (auto fault = LoadFont(assets.FontDigit, fonts / "fntDigit.bmp")) return fault;
  if (auto fault = LoadFont(assets.FontDeluxe, fonts / "fntDeluxe.bmp")) return fault;
  if (auto fault = LoadWideSheet(assets.FontHandParker, fonts / "fntHandParkerWide.bmp")) return fault;
  if (auto fault = LoadWideSheet(assets.FontDigit, fonts / "fntDigitWide.bmp")) return fault;
  if (auto fault = LoadWideSheet(assets.FontDeluxe, fonts / "fntDeluxeWide.bmp")) return fault;
  // Eleven more objects on the hand-written sheet: the file is decoded once, its sheet shared.
  for (int i = 0; i <= 10; ++i) {
    assets.FontHandParkerSet[i].CreateSpriteFromFont(assets.FontHandParker, kCellWidth, kCellHeight,
                                                     kCellsPerRow);
    assets.FontHandParkerSet[i].SetTransColor(kMagentaKey);
  }
  return LoadAidPictures(assets.Aids, bitmaps, deckFolder);
}

bool WideGlyphsLoaded(const Assets& assets) {
  return assets.FontHandParker.HasWideGlyphs() && assets.FontDigit.HasWideGlyphs() &&
         assets.FontDeluxe.HasWideGlyphs();
}

std::optional<Fault> ReloadGraphics(modVBDX::Display& display, Assets& assets) {
  // The events that tell of a lost display were read by the outer loop, which also waits out a
  // minimised window before it draws again; nothing here reads events.
  if (display.ExModeActive()) return std::nullopt;
  if (auto fault = display.RestoreAllSurfaces()) return fault;

  // Every picture once; a font sheet shared by several fonts is one picture.
  return ForEachPicture(assets, [](modVBDX::Surface& picture) { return picture.Rebuild(); });
}

}  // namespace quindora
