// Every picture, font and sound of the game, loaded once from the unpacked res/ folders and kept in
// memory for the whole run (the folders are deleted right after loading).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "platform/bitmap_font.h"
#include "platform/display.h"
#include "platform/errors.h"
#include "platform/sound.h"
#include "platform/surface.h"
#include "rules/services.h"

namespace quindora {

// The deck a DeckName picks: its folder under res/ ("Royal" lies in "Napoli") and the card height.
struct DeckChoice {
  std::string_view Folder;
  int CardHeight = 0;
};
std::optional<DeckChoice> DeckFolder(std::string_view deckName);

// The ten effects in loading order, as files under res/Sounds; indexed like quindora::Sound.
inline constexpr std::string_view kSoundFiles[kSoundCount] = {
    "CARD_FLIP.WAV", "CARD_FLIP2.WAV", "CARD_FLIP3.WAV", "SIGN1.WAV",    "SIGN2.WAV",
    "SIGN3.WAV",     "SHUFFLE.WAV",    "INTRO.WAV",      "WIN_GAME.WAV", "LOSE_GAME.WAV",
};

// Pictures of the player's aids added to the game (keyboard focus, hint, guides).
struct AidPictures {
  modVBDX::Surface FocusFrame;   // FrameFocus.bmp of the deck: round the card the keyboard focus is on
  modVBDX::Surface PlayedFrame;  // FramePlayed.bmp of the deck: round the card just played (guides)
  modVBDX::Surface HintMark;     // hint_mark.bmp: on each card the hint points at
  modVBDX::Surface TurnMark;     // turn_mark.bmp: beside the hand of the seat on turn (guides)
};

// Owned by the program entry for the whole run; drawing reads it, the reload rebuilds it.
struct Assets {
  modVBDX::Surface BackgroundSurface;  // Back_800x600.bmp, drawn opaque
  modVBDX::Surface CardBackSurface;
  modVBDX::Surface FrameSurface;                   // FrameBlue.bmp: over a selected table card
  std::array<modVBDX::Surface, 53> CardSurface{};  // by card code; only the 40 codes of the pack
  modVBDX::Surface ScorePageSurface;
  std::array<modVBDX::Surface, 4> LineHorzSurface{};  // 1..3 hold the same ruling line; 0 stays empty
  modVBDX::Surface LineVertSurface;
  modVBDX::Surface MouseSurface;

  modVBDX::clsDXBitmapFont FontHandParker;
  modVBDX::clsDXBitmapFont FontDigit;
  modVBDX::clsDXBitmapFont FontDeluxe;
  std::array<modVBDX::clsDXBitmapFont, 12> FontHandParkerSet{};  // score-page lines; 0..10 loaded

  std::array<modVBDX::SoundBuffer, kSoundCount> Sounds{};  // empty while sound is off
  int CardHeight = 151;  // of the chosen deck; the program entry copies it into the game
  AidPictures Aids;

  const modVBDX::SoundBuffer& SoundOf(Sound sound) const { return Sounds[static_cast<int>(sound)]; }
};

// GameInit, after InitSound: the ten effects from base/res/Sounds. With sound off nothing is read.
[[nodiscard]] std::optional<modVBDX::Fault> LoadSounds(modVBDX::Audio& audio, Assets& assets,
                                                       const std::filesystem::path& base);

// GameInit: background, the deck's card back, frame and 40 faces, score page, lines, pointer and the
// fonts, from base/res, all keyed on magenta but the background. A missing or broken file fails with the
// picture's or the font's message. Touches no display, so it may run while another thread opens one.
// `backgroundBmp`, when given, holds the bytes just written as the background's file, decoded instead of
// reading the file back.
[[nodiscard]] std::optional<modVBDX::Fault> LoadGraphics(Assets& assets, const std::filesystem::path& base,
                                                         std::string_view deckName,
                                                         std::span<const std::uint8_t> backgroundBmp = {});

// Whether every font has its wider sheet (the letters of the game's other languages) loaded. When not,
// the game speaks English: the fonts would draw the other languages' letters as placeholders.
bool WideGlyphsLoaded(const Assets& assets);

// The output's scale changed (start-up, full screen, a resized window): every picture and font sheet
// is resampled once for `scale` pixels per table unit, from the nearest art at least as large (the
// larger pack's, where it gave one), or shown as it is at scale 1.
[[nodiscard]] std::optional<modVBDX::Fault> ScaleGraphics(Assets& assets, double scale);

// Each frame, before drawing: when the display lost its textures, restores the display and rebuilds
// every picture and font from the pictures kept in memory (the files are gone by then). Otherwise it
// does nothing. It reads no events: the outer loop does.
[[nodiscard]] std::optional<modVBDX::Fault> ReloadGraphics(modVBDX::Display& display, Assets& assets);

}  // namespace quindora
