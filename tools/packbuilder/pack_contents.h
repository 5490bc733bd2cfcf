// Everything that goes into the resource pack, drawn and synthesised, and its entry list.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "decks.h"
#include "pak_writer.h"
#include "raster.h"
#include "sounds.h"

namespace packbuilder {

struct DeckArt {
  const DeckStyle* style = nullptr;
  std::vector<std::pair<std::string, Picture>> faces;  // file name, picture; in card-code order
  Picture back;
  Picture frame;
  Picture focus_frame, played_outline;  // the player's aids, added to the game
};

struct PackArt {
  int scale = 1;  // pixels of each picture per pixel of the standard pack
  Picture felt;
  Picture score_sheet, horz_rule, vert_rule, pointer;
  Picture hand_font, digit_font, deluxe_font;
  // The same faces' wider sheets: the letters and punctuation of the game's other languages.
  Picture hand_font_wide, digit_font_wide, deluxe_font_wide;
  Picture hint_mark, turn_mark;  // the player's aids, added to the game
  std::vector<DeckArt> decks;
  std::vector<SoundFile> sounds;  // only in the standard pack; a larger pack leaves them to it
};

// Every picture at `scale` times its standard size; the sounds only at scale 1.
PackArt DrawPackArt(int scale = 1);

// The pack's entries in directory order; nullopt with a reason when an encoder fails.
std::optional<std::vector<PakEntry>> PackEntries(const PackArt& art, std::string& error);

}  // namespace packbuilder
