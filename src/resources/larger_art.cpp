// Reading the larger pack's pictures into memory and pairing each with the picture it enlarges.
#include "resources/larger_art.h"

#include <vector>

#include "platform/surface.h"
#include "resources/jpeg_to_bmp.h"
#include "resources/pak_file.h"
#include "rules/card_module.h"

namespace quindora {
namespace {

// One picture to enlarge: the pack entry that holds its larger drawing.
struct Wanted {
  std::string entry;
  modVBDX::Surface* picture;
};

std::vector<Wanted> WantedPictures(Assets& assets, std::string_view deckFolder) {
  const std::string deck = std::string(deckFolder) + "_";
  std::vector<Wanted> wanted = {
      {"Bitmaps_Back_800x600.jpg", &assets.BackgroundSurface},
      {deck + "S_cardback.bmp", &assets.CardBackSurface},
      {deck + "FrameBlue.bmp", &assets.FrameSurface},
      {"Bitmaps_Scorepage_800x600.bmp", &assets.ScorePageSurface},
      {"Bitmaps_line_vert.bmp", &assets.LineVertSurface},
      {"Bitmaps_mouse.bmp", &assets.MouseSurface},
      {"fntFonts_fntHandParker.bmp", &assets.FontHandParker.Sheet()},
      {"fntFonts_fntDigit.bmp", &assets.FontDigit.Sheet()},
      {"fntFonts_fntDeluxe.bmp", &assets.FontDeluxe.Sheet()},
      {deck + "FrameFocus.bmp", &assets.Aids.FocusFrame},
      {deck + "FramePlayed.bmp", &assets.Aids.PlayedFrame},
      {"Bitmaps_hint_mark.bmp", &assets.Aids.HintMark},
      {"Bitmaps_turn_mark.bmp", &assets.Aids.TurnMark},
  };
  for (int line = 1; line <= 3; ++line) wanted.push_back({"Bitmaps_line_horz.bmp", &assets.LineHorzSurface[line]});
  for (int code = 0; code < 52; ++code) {
    if (Card_Module::InPack(code)) wanted.push_back({deck + Card_Module::CardFile(code), &assets.CardSurface[code]});
  }
  return wanted;
}

// The larger drawing of `original` from the bytes of its entry, keyed as the original is.
std::optional<std::string> ReadLarger(const qvtPAK& pack, const Wanted& w, modVBDX::Surface& larger) {
  const std::optional<std::int32_t> id = pack.FindEntry(w.entry);
  if (!id) return "it holds no " + w.entry;
  constexpr std::int64_t kMaxEntryBytes =
      14 + 124 + std::int64_t{modVBDX::kMaxLargerPictureSide} * modVBDX::kMaxLargerPictureSide * 4;
  std::vector<std::uint8_t> bytes;
  if (PakStatus read = pack.ReadEntry(*id, kMaxEntryBytes, bytes); !read) return read.error;
  if (w.entry.ends_with(".jpg")) {
    PictureConversion bmp = ConvertJpegToBmp(bytes, modVBDX::kMaxLargerPictureSide);
    if (!bmp.error.empty()) return w.entry + ": " + bmp.error;
    bytes = std::move(bmp.bmp);
  }
  if (auto fault = modVBDX::CreateSurfaceFromBmp(larger, bytes, w.entry, "LoadLargerArt",
                                                 modVBDX::kMaxLargerPictureSide)) {
    return fault->Message;
  }
  const modVBDX::Surface& original = *w.picture;
  if (larger.Width() != kLargerArtFactor * original.Width() ||
      larger.Height() != kLargerArtFactor * original.Height()) {
    return w.entry + " is " + std::to_string(larger.Width()) + " x " + std::to_string(larger.Height()) +
           ", not twice the " + std::to_string(original.Width()) + " x " + std::to_string(original.Height()) +
           " of the described picture";
  }
  if (original.ColorKey()) modVBDX::SetSurfaceColorKey(larger, *original.ColorKey() == modVBDX::kMagenta565 ? 2 : 1);
  return std::nullopt;
}

}  // namespace

std::filesystem::path LargerPackPath(const std::filesystem::path& packPath) {
  std::filesystem::path larger = packPath;
  larger.replace_filename(packPath.stem().string() + "-2x" + packPath.extension().string());
  return larger;
}

std::optional<std::string> LoadLargerArt(Assets& assets, const std::filesystem::path& largerPack,
                                         std::string_view deckName) {
  const std::optional<DeckChoice> deck = DeckFolder(deckName);
  if (!deck) return "unknown deck";
  std::error_code missing;
  if (!std::filesystem::exists(largerPack, missing)) return "there is no " + largerPack.string();
  qvtPAK pack;
  if (PakStatus opened = pack.OpenQ2Pak(largerPack); !opened) return opened.error;
  const std::vector<Wanted> wanted = WantedPictures(assets, deck->Folder);
  std::vector<modVBDX::Surface> larger(wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (wanted[i].picture->Empty()) continue;
    if (auto problem = ReadLarger(pack, wanted[i], larger[i])) return largerPack.string() + ": " + *problem;
  }
  // All or nothing: a table drawn half from larger art and half stretched would not match itself.
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (!wanted[i].picture->Empty()) wanted[i].picture->SetLarger(std::move(larger[i]));
  }
  return std::nullopt;
}

}  // namespace quindora
