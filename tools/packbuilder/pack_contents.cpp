// Everything that goes into the resource pack, drawn and synthesised, and its entry list.
#include "pack_contents.h"

#include "aid_art.h"
#include "font_sheets.h"
#include "table_art.h"

namespace packbuilder {

namespace {

// Rank texts in card-code order: aces first, kings last; the suits inside each rank in C, D, H, S order.
DeckArt DrawDeck(const DeckStyle& style, int scale) {
  DeckArt deck;
  deck.style = &style;
  for (int rank : kPackRanks) {
    for (Suit suit : kAllSuits)
      deck.faces.emplace_back(CardFileName(rank, suit), DrawCardFace(style, rank, suit, scale));
  }
  deck.back = DrawCardBack(style, scale);
  deck.frame = DrawSelectionFrame(style, scale);
  deck.focus_frame = DrawFocusFrame(style, scale);
  deck.played_outline = DrawPlayedOutline(style, scale);
  return deck;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

PackArt DrawPackArt(int scale) {
  PackArt art;
  art.scale = scale;
  art.felt = DrawFelt(scale);
  art.score_sheet = DrawScoreSheet(art.felt, scale);
  const Rgb paper = ScoreSheetPaper(art.score_sheet, scale);
  art.horz_rule = DrawHorizontalRule(paper, scale);
  art.vert_rule = DrawVerticalRule(paper, scale);
  art.pointer = DrawPointer(scale);
  art.hand_font = DrawHandwritingFont(paper, scale);
  // The clock sits at the bottom right, the credit line at the bottom left: each font is matted
  // against the felt it is drawn on.
  const int s = scale;
  const Rgb clock_felt = AverageColour(art.felt, 700 * s, 572 * s, 100 * s, 27 * s);
  const Rgb credit_felt = AverageColour(art.felt, 5 * s, 572 * s, 400 * s, 27 * s);
  art.digit_font = DrawDigitFont(clock_felt, scale);
  art.deluxe_font = DrawDeluxeFont(credit_felt, scale);
  art.hand_font_wide = DrawHandwritingFont(paper, scale, FontSheet::Wide);
  art.digit_font_wide = DrawDigitFont(clock_felt, scale, FontSheet::Wide);
  art.deluxe_font_wide = DrawDeluxeFont(credit_felt, scale, FontSheet::Wide);
  for (const DeckStyle& style : AllDecks()) art.decks.push_back(DrawDeck(style, scale));
  art.hint_mark = DrawHintMark(scale);
  art.turn_mark = DrawTurnMark(scale);
  // The sounds do not depend on the screen: the standard pack carries them for every size.
  if (scale == 1) art.sounds = SynthesiseSounds();
  return art;
}

std::optional<std::vector<PakEntry>> PackEntries(const PackArt& art, std::string& error) {
  std::vector<PakEntry> entries;
  entries.push_back({"dummy_start", Text("Quindora resource pack\n")});
  entries.push_back({"fntFonts_fntHandParker.bmp", EncodeBmp24(art.hand_font)});
  entries.push_back({"fntFonts_fntDigit.bmp", EncodeBmp24(art.digit_font)});
  entries.push_back({"fntFonts_fntDeluxe.bmp", EncodeBmp24(art.deluxe_font)});
  for (const SoundFile& sound : art.sounds)
    entries.push_back({"Sounds_" + sound.name, EncodeWav(sound.clip)});
  const std::optional<Bytes> jpeg = EncodeJpeg(art.felt, 92, error);
  if (!jpeg) {
    error = "cannot encode the table background as JPEG: " + error;
    return std::nullopt;
  }
  entries.push_back({"Bitmaps_Back_800x600.jpg", *jpeg});
  entries.push_back({"Bitmaps_Scorepage_800x600.bmp", EncodeBmp24(art.score_sheet)});
  entries.push_back({"Bitmaps_line_horz.bmp", EncodeBmp24(art.horz_rule)});
  entries.push_back({"Bitmaps_line_vert.bmp", EncodeBmp24(art.vert_rule)});
  entries.push_back({"Bitmaps_mouse.bmp", EncodeBmp24(art.pointer)});
  for (const DeckArt& deck : art.decks) {
    const std::string prefix = deck.style->folder + "_";
    for (const auto& [name, picture] : deck.faces) entries.push_back({prefix + name, EncodeBmp24(picture)});
    entries.push_back({prefix + "S_cardback.bmp", EncodeBmp24(deck.back)});
    entries.push_back({prefix + "FrameBlue.bmp", EncodeBmp24(deck.frame)});
  }
  // The player's aids, after the game's own pictures.
  for (const DeckArt& deck : art.decks) {
    const std::string prefix = deck.style->folder + "_";
    entries.push_back({prefix + "FrameFocus.bmp", EncodeBmp24(deck.focus_frame)});
    entries.push_back({prefix + "FramePlayed.bmp", EncodeBmp24(deck.played_outline)});
  }
  entries.push_back({"Bitmaps_hint_mark.bmp", EncodeBmp24(art.hint_mark)});
  entries.push_back({"Bitmaps_turn_mark.bmp", EncodeBmp24(art.turn_mark)});
  // The wider font sheets, after everything the game had before them: a pack without them still
  // draws ASCII, and the entries before them keep their bytes.
  entries.push_back({"fntFonts_fntHandParkerWide.bmp", EncodeBmp24(art.hand_font_wide)});
  entries.push_back({"fntFonts_fntDigitWide.bmp", EncodeBmp24(art.digit_font_wide)});
  entries.push_back({"fntFonts_fntDeluxeWide.bmp", EncodeBmp24(art.deluxe_font_wide)});
  entries.push_back({"dummy_end", Text("end\n")});
  for (const PakEntry& entry : entries) {
    if (!IsValidEntryName(entry.name)) {
      error = "entry name does not fit the pack directory: " + entry.name;
      return std::nullopt;
    }
  }
  return entries;
}

}  // namespace packbuilder
