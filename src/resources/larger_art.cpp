// Reading the larger pack's pictures into memory and pairing each with the picture it enlarges.
#include "resources/larger_art.h"

#include <cstdio>
#include <future>
#include <memory>
#include <vector>

#include "i18n/i18n.h"
#include "platform/surface.h"
#include "resources/jpeg_to_bmp.h"
#include "resources/pak_file.h"
#include "rules/card_module.h"

namespace quindora {
namespace {

// The felt's larger drawing: the largest of them, and the first a full screen shows.
constexpr std::string_view kFeltEntry = "Bitmaps_Back_800x600.jpg";

// One picture to enlarge: the pack entry that holds its larger drawing.
struct Wanted {
  std::string entry;
  modVBDX::Surface* picture;
  bool optional = false;  // a larger pack from before the wider font sheets lacks them: stretched instead
};

std::vector<Wanted> WantedPictures(Assets& assets, std::string_view deckFolder) {
  const std::string deck = std::string(deckFolder) + "_";
  std::vector<Wanted> wanted = {
      {std::string(kFeltEntry), &assets.BackgroundSurface},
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
      {"fntFonts_fntHandParkerWide.bmp", &assets.FontHandParker.WideSheet(), true},
      {"fntFonts_fntDigitWide.bmp", &assets.FontDigit.WideSheet(), true},
      {"fntFonts_fntDeluxeWide.bmp", &assets.FontDeluxe.WideSheet(), true},
  };
  for (int line = 1; line <= 3; ++line) wanted.push_back({"Bitmaps_line_horz.bmp", &assets.LineHorzSurface[line]});
  for (int code = 0; code < 52; ++code) {
    if (Card_Module::InPack(code)) wanted.push_back({deck + Card_Module::CardFile(code), &assets.CardSurface[code]});
  }
  return wanted;
}

// What the larger drawing must match: the described picture's size and colour key.
struct Expected {
  int width = 0;
  int height = 0;
  std::optional<std::uint16_t> key;
};

// The drawing in `entry`, decoded as it is.
std::optional<std::string> DecodeLarger(const qvtPAK& pack, const std::string& entry, modVBDX::Surface& larger) {
  const std::optional<std::int32_t> id = pack.FindEntry(entry);
  if (!id) return Printf(_("it holds no %s"), entry.c_str());
  constexpr std::int64_t kMaxEntryBytes =
      14 + 124 + std::int64_t{modVBDX::kMaxLargerPictureSide} * modVBDX::kMaxLargerPictureSide * 4;
  std::vector<std::uint8_t> bytes;
  if (PakStatus read = pack.ReadEntry(*id, kMaxEntryBytes, bytes); !read) return read.error;
  if (entry.ends_with(".jpg")) {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> pixels;
    if (auto problem = DecodeJpegTo565(bytes, modVBDX::kMaxLargerPictureSide, width, height, pixels)) {
      return entry + ": " + *problem;  // the entry's name, then why
    }
    if (auto fault = modVBDX::CreateSurfaceFromPixels(larger, width, height, pixels)) return fault->Message;
  } else if (auto fault = modVBDX::CreateSurfaceFromBmp(larger, bytes, entry, "LoadLargerArt",
                                                        modVBDX::kMaxLargerPictureSide)) {
    return fault->Message;
  }
  return std::nullopt;
}

// A decoded drawing made to match the described picture: exactly twice its size, keyed as it is.
std::optional<std::string> MatchDescribed(const std::string& entry, const Expected& expected,
                                          modVBDX::Surface& larger) {
  if (larger.Width() != kLargerArtFactor * expected.width || larger.Height() != kLargerArtFactor * expected.height) {
    return Printf(_("%s is %d x %d, not twice the %d x %d of the described picture"), entry.c_str(),
                  larger.Width(), larger.Height(), expected.width, expected.height);
  }
  if (expected.key) modVBDX::SetSurfaceColorKey(larger, *expected.key == modVBDX::kMagenta565 ? 2 : 1);
  return std::nullopt;
}

// The larger drawing in `entry`, keyed as the described picture is.
std::optional<std::string> ReadLarger(const qvtPAK& pack, const std::string& entry, const Expected& expected,
                                      modVBDX::Surface& larger) {
  if (auto problem = DecodeLarger(pack, entry, larger)) return problem;
  return MatchDescribed(entry, expected, larger);
}

}  // namespace

std::filesystem::path LargerPackPath(const std::filesystem::path& packPath) {
  std::filesystem::path larger = packPath;
  larger.replace_filename(packPath.stem().string() + "-2x" + packPath.extension().string());
  return larger;
}

LargerFeltAhead ReadLargerFeltAhead(const std::filesystem::path& largerPack) {
  LargerFeltAhead ahead;
  ahead.Felt = std::make_shared<std::future<std::optional<modVBDX::Surface>>>(
      std::async(std::launch::async, [largerPack]() -> std::optional<modVBDX::Surface> {
        qvtPAK pack;
        modVBDX::Surface felt;
        if (!pack.OpenQ2Pak(largerPack) || DecodeLarger(pack, std::string(kFeltEntry), felt)) return std::nullopt;
        return felt;
      }));
  return ahead;
}

std::optional<std::string> LoadLargerArt(Assets& assets, const std::filesystem::path& largerPack,
                                         std::string_view deckName, const LargerFeltAhead& ahead) {
  const std::optional<DeckChoice> deck = DeckFolder(deckName);
  if (!deck) return _("unknown deck");
  auto pack = std::make_shared<qvtPAK>();
  if (PakStatus opened = pack->OpenQ2Pak(largerPack); !opened) return opened.error;
  const std::vector<Wanted> wanted = WantedPictures(assets, deck->Folder);
  for (const Wanted& w : wanted) {
    if (!w.picture->Empty() && !w.optional && !pack->FindEntry(w.entry)) {
      return largerPack.string() + ": " + Printf(_("it holds no %s"), w.entry.c_str());
    }
  }
  // Each drawing is read when its picture is first shown at a larger scale, so a start-up reads only
  // what its first frame shows; one that cannot be read is said once, and its picture stretched.
  for (const Wanted& w : wanted) {
    if (w.picture->Empty() || (w.optional && !pack->FindEntry(w.entry))) continue;
    const Expected expected{w.picture->Width(), w.picture->Height(), w.picture->ColorKey()};
    // The felt read ahead is taken once; a later read (after a lost display) reads it again.
    auto readAhead = w.entry == kFeltEntry ? ahead.Felt : nullptr;
    w.picture->SetLargerSource([pack, entry = w.entry, expected, path = largerPack,
                                readAhead]() -> std::optional<modVBDX::Surface> {
      modVBDX::Surface larger;
      std::optional<std::string> problem;
      std::optional<modVBDX::Surface> early;
      if (readAhead && readAhead->valid()) early = readAhead->get();
      if (early) {
        larger = std::move(*early);
        problem = MatchDescribed(entry, expected, larger);
      } else {
        problem = ReadLarger(*pack, entry, expected, larger);
      }
      if (problem) {
        std::fprintf(stderr, "quindora: %s\n",
                     Printf(_("%s: %s; the described picture is stretched instead"), path.c_str(), problem->c_str())
                         .c_str());
        return std::nullopt;
      }
      return larger;
    });
  }
  return std::nullopt;
}

}  // namespace quindora
