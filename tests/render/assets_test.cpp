// Asset loading from an unpacked res/ tree: which files, which deck folder, the colour keys, the
// messages for missing files, and the rebuild after a lost display when the files are gone.
#include "resources/assets.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "res_folder.h"
#include "rules/card_module.h"

namespace quindora {
namespace {

using testing::DeckColour;
using ::testing::HasSubstr;
using testing::ResFolder;
using ::testing::StartsWith;
namespace fs = std::filesystem;

// Converts an SDL colour to the 16-bit packed value the surfaces store, so an expected deck colour
// can be compared directly with Surface::Pixel.
std::uint16_t Rgb565Of(SDL_Color c) { return modVBDX::Rgb565(c.r, c.g, c.b); }

// One deck under test: the name passed to LoadGraphics, the res/ folder its pictures must come
// from, and the card height that deck must set.
struct DeckCase {
  const char* deckName;
  const char* folder;
  int cardHeight;
};

class LoadGraphicsTest : public ::testing::TestWithParam<DeckCase> {};

// Loads a fresh res/ tree for one deck. It checks that each listed surface and font is present,
// keyed or opaque as expected, and taken from that deck's own folder.
TEST_P(LoadGraphicsTest, LoadsTheDecksFortyFacesAndEverythingElse) {
  const DeckCase& deck = GetParam();
  ResFolder res;
  Assets assets;
  const auto fault = LoadGraphics(assets, res.Base(), deck.deckName);
  // The loader's message is printed only when the assertion fails, and the assertion stops the
  // test so nothing below reads a half-filled Assets.
  ASSERT_FALSE(fault.has_value()) << fault->Message;
  EXPECT_EQ(assets.CardHeight, deck.cardHeight);

  int faces = 0;
  // Codes 0 to 52 are probed. A face must be loaded exactly when Card_Module::InPack accepts the
  // code, and the faces counted must come to 40.
  for (int code = 0; code < 53; ++code) {
    const modVBDX::Surface& face = assets.CardSurface[code];
    EXPECT_EQ(face.Empty(), !Card_Module::InPack(code)) << "code " << code;
    if (face.Empty()) continue;
    ++faces;
    // Pixel (1, 1) must carry the colour DeckColour gives for this deck's folder, so a face read
    // from another deck's folder fails here.
    EXPECT_EQ(face.Pixel(1, 1), Rgb565Of(DeckColour(deck.folder)))
        << "code " << code << " not from " << deck.folder;
    EXPECT_EQ(face.ColorKey(), std::optional<std::uint16_t>(modVBDX::kMagenta565));
  }
  EXPECT_EQ(faces, 40);
  // The card back is sampled the same way, so it too must come from the deck's folder.
  EXPECT_EQ(assets.CardBackSurface.Pixel(1, 1), Rgb565Of(DeckColour(deck.folder)));

  EXPECT_FALSE(assets.BackgroundSurface.ColorKey().has_value()) << "the background is opaque";
  // These sprite surfaces must be keyed on magenta. Only indices 1 to 3 of LineHorzSurface are
  // listed because index 0 must stay empty.
  for (const modVBDX::Surface* keyed :
       {&assets.CardBackSurface, &assets.FrameSurface, &assets.ScorePageSurface, &assets.LineVertSurface,
        &assets.MouseSurface, &assets.LineHorzSurface[1], &assets.LineHorzSurface[2],
        &assets.LineHorzSurface[3]}) {
    EXPECT_EQ(keyed->ColorKey(), std::optional<std::uint16_t>(modVBDX::kMagenta565));
  }
  EXPECT_TRUE(assets.LineHorzSurface[0].Empty());

  // The three bitmap fonts share one grid: 19 by 27 pixel cells, 20 to a row, on a magenta-keyed
  // glyph sheet.
  for (const modVBDX::clsDXBitmapFont* font :
       {&assets.FontHandParker, &assets.FontDigit, &assets.FontDeluxe}) {
    EXPECT_EQ(font->CellWidth(), 19);
    EXPECT_EQ(font->CellHeight(), 27);
    EXPECT_EQ(font->Columns(), 20);
    EXPECT_EQ(font->GlyphSurface().ColorKey(), std::optional<std::uint16_t>(modVBDX::kMagenta565));
  }
  // Entries 0 to 10 of FontHandParkerSet must hold a glyph sheet, and entry 11 must not.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(assets.FontHandParkerSet[i].GlyphSurface().Empty(), i == 11) << i;
  // Entries 0 to 10 are compared with FontHandParker by the address of their glyph surface. They
  // must share that one object, not copies, and keep the same grid.
  for (int i = 0; i <= 10; ++i) {
    const modVBDX::clsDXBitmapFont& line = assets.FontHandParkerSet[i];
    EXPECT_EQ(&line.GlyphSurface(), &assets.FontHandParker.GlyphSurface())
        << i << ": one sheet, decoded once";
    EXPECT_EQ(line.CellWidth(), 19);
    EXPECT_EQ(line.CellHeight(), 27);
    EXPECT_EQ(line.Columns(), 20);
  }

  // The player's aids: the deck's two rings, the two marks, all keyed.
  EXPECT_EQ(assets.Aids.FocusFrame.Width(), 5);
  // Unlike the card faces, these two are compared with fixed colours, not with the deck's
  // DeckColour.
  EXPECT_EQ(assets.Aids.PlayedFrame.Pixel(1, 1), modVBDX::Rgb565(240, 240, 255));
  EXPECT_EQ(assets.Aids.HintMark.Pixel(1, 1), modVBDX::Rgb565(0, 120, 0));
  for (const modVBDX::Surface* keyed :
       {&assets.Aids.FocusFrame, &assets.Aids.PlayedFrame, &assets.Aids.HintMark, &assets.Aids.TurnMark}) {
    EXPECT_EQ(keyed->ColorKey(), std::optional<std::uint16_t>(modVBDX::kMagenta565));
  }
}

// Each deck runs as its own test, named after the deck. Royal must read from the Napoli folder and
// set a card height of 151; the other two set 153.
INSTANTIATE_TEST_SUITE_P(Decks, LoadGraphicsTest,
                         ::testing::Values(DeckCase{"Royal", "Napoli", 151},
                                           DeckCase{"Camoin", "Camoin", 153},
                                           DeckCase{"Grafop", "Grafop", 153}),
                         [](const auto& info) { return std::string(info.param.deckName); });

// The file to delete, and the routine whose name must begin the resulting message.
struct MissingCase {
  const char* file;  // under res/
  const char* routine;
};

class MissingFileTest : public ::testing::TestWithParam<MissingCase> {};

// Deletes one file from an otherwise complete tree, then expects the Royal load to fail. The
// message must start with the routine's name and contain the full path of the missing file.
TEST_P(MissingFileTest, NamesTheRoutineAndTheFile) {
  ResFolder res;
  const fs::path path = res.Base() / "res" / GetParam().file;
  fs::remove(path);
  Assets assets;
  const auto fault = LoadGraphics(assets, res.Base(), "Royal");
  ASSERT_TRUE(fault.has_value());
  // The expected form is "Error in function ", then the routine, then "() " and a CR LF, with the
  // details after it.
  EXPECT_THAT(fault->Message, StartsWith(std::string("Error in function ") + GetParam().routine + "() \r\n"));
  EXPECT_THAT(fault->Message, HasSubstr(path.string()));
}

// The deck files are taken from Napoli because the test loads Royal, whose pictures lie there.
INSTANTIATE_TEST_SUITE_P(Files, MissingFileTest,
                         ::testing::Values(MissingCase{"Bitmaps/Back_800x600.bmp", "CreateSurfaceFromFile"},
                                           MissingCase{"Napoli/KS.BMP", "CreateSurfaceFromFile"},
                                           MissingCase{"Bitmaps/mouse.bmp", "CreateSurfaceFromFile"},
                                           MissingCase{"Napoli/FrameFocus.bmp", "CreateSurfaceFromFile"},
                                           MissingCase{"Bitmaps/turn_mark.bmp", "CreateSurfaceFromFile"},
                                           MissingCase{"fntFonts/fntDeluxe.bmp",
                                                       "clsDXBitmapFont.CreateSpriteFromFile"}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so every
                           // other character becomes an underscore; Bitmaps/mouse.bmp becomes
                           // Bitmaps_mouse_bmp.
                           std::string name = info.param.file;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// A picture whose header claims more than the game takes is refused before it is decoded.
TEST(LoadGraphics, APictureBombIsRefusedFromItsHeader) {
  ResFolder res;
  const fs::path pointer = res.Base() / "res" / "Bitmaps" / "mouse.bmp";
  {
    std::fstream bmp(pointer, std::ios::in | std::ios::out | std::ios::binary);
    // In a BMP file the info header's 32-bit little-endian width starts at offset 18, with the
    // height right after it, so eight bytes overwrite both.
    bmp.seekp(18);  // width and height in the info header: 40000 x 13000
    bmp.write("\x40\x9C\x00\x00\xC8\x32\x00\x00", 8);
  }
  Assets assets;
  const auto fault = LoadGraphics(assets, res.Base(), "Royal");
  ASSERT_TRUE(fault.has_value());
  EXPECT_THAT(fault->Message, StartsWith("Error in function CreateSurfaceFromFile() \r\n"));
  EXPECT_THAT(fault->Message, HasSubstr("claims 40000 x 13000 pixels"));
  EXPECT_THAT(fault->Message, HasSubstr(pointer.string()));
}

TEST(LoadGraphics, BrokenFontSheetAndUnknownDeckAreRefused) {
  ResFolder res;
  // Replaces the digit sheet with a few bytes that start like a bitmap but hold no image. The load
  // must then fail in the font loader, not the plain surface loader.
  std::ofstream(res.Base() / "res" / "fntFonts" / "fntDigit.bmp", std::ios::trunc) << "BM garbage";
  Assets assets;
  auto fault = LoadGraphics(assets, res.Base(), "Royal");
  ASSERT_TRUE(fault.has_value());
  EXPECT_THAT(fault->Message, StartsWith("Error in function clsDXBitmapFont.CreateSpriteFromFile() \r\n"));

  // The same Assets is loaded again. Napoli is only the folder Royal's pictures live in; given as
  // a deck name it is refused, and the message names it.
  fault = LoadGraphics(assets, res.Base(), "Napoli");
  ASSERT_TRUE(fault.has_value());
  EXPECT_THAT(fault->Message, HasSubstr("Napoli"));
}

// The wider font sheets are optional: a pack without them loads and leaves the game to ASCII (and
// English); with all three the fonts draw the other languages; one that is there but broken is refused
// like any picture; one face without it is not enough for the other languages.
TEST(LoadGraphics, WiderFontSheetsAreOptionalButMustLoadWhenThere) {
  // Each case lists the wider sheets to write and at most one to corrupt. It also says whether the
  // load succeeds and whether WideGlyphsLoaded should then be true.
  struct Case {
    const char* name;
    std::vector<const char*> wide;  // the wider sheets written
    const char* broken;             // one written as garbage instead, or nullptr
    bool loads;
    bool wideLoaded;
  };
  const Case cases[] = {
      {"none", {}, nullptr, true, false},
      {"all three", {"fntHandParkerWide.bmp", "fntDigitWide.bmp", "fntDeluxeWide.bmp"}, nullptr, true, true},
      {"one face lacks it", {"fntHandParkerWide.bmp", "fntDeluxeWide.bmp"}, nullptr, true, false},
      {"broken", {"fntHandParkerWide.bmp", "fntDigitWide.bmp"}, "fntDeluxeWide.bmp", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh tree, so sheets written for one case never reach the next.
    ResFolder res;
    const fs::path fonts = res.Base() / "res" / "fntFonts";
    // Each sheet written is 380 by 270 pixels: 20 columns of 19-pixel cells and 10 rows of
    // 27-pixel cells, on the grid checked above.
    for (const char* file : c.wide) testing::WriteBmp(fonts / file, 19 * 20, 27 * 10, {0, 255, 0, 255});
    if (c.broken) std::ofstream(fonts / c.broken, std::ios::trunc) << "BM garbage";
    Assets assets;
    const auto fault = LoadGraphics(assets, res.Base(), "Royal");
    EXPECT_EQ(!fault.has_value(), c.loads);
    // Only the broken case fails, and its message must come from the wide-sheet loader; nothing is
    // left to check in that Assets.
    if (fault) {
      EXPECT_THAT(fault->Message, HasSubstr("clsDXBitmapFont.CreateWideFromFile"));
      continue;
    }
    // Only the all-three case may report wider glyphs; two faces with their sheets are not enough.
    EXPECT_EQ(WideGlyphsLoaded(assets), c.wideLoaded);
    // The score page's line fonts share the hand-written face's wider sheet.
    EXPECT_EQ(assets.FontHandParkerSet[3].HasWideGlyphs(), assets.FontHandParker.HasWideGlyphs());
  }
}

TEST(LoadSounds, TenEffectsWhenSoundIsOnNoneWhenOff) {
  ResFolder res;
  {
    // The started Audio lives only in this block, so it is destroyed before the silent one below
    // is created.
    modVBDX::Audio audio;
    audio.InitSound();
    // A working audio device is needed; without one the test stops here.
    ASSERT_TRUE(audio.SoundEnabled());
    Assets assets;
    ASSERT_FALSE(LoadSounds(audio, assets, res.Base()).has_value());
    for (const auto& sound : assets.Sounds) EXPECT_FALSE(sound.Empty());
    // With one effect deleted, a fresh load must fail with LoadWave's message, naming that file.
    fs::remove(res.Base() / "res" / "Sounds" / "WIN_GAME.WAV");
    Assets again;
    const auto fault = LoadSounds(audio, again, res.Base());
    ASSERT_TRUE(fault.has_value());
    EXPECT_THAT(fault->Message, StartsWith("Error in function LoadWave() \r\n"));
    EXPECT_THAT(fault->Message, HasSubstr("WIN_GAME.WAV"));
  }
  // Sound is never started here, so LoadSounds succeeds without loading anything and every slot
  // stays empty, though all the files are present.
  modVBDX::Audio silent;  // never started
  Assets assets;
  EXPECT_FALSE(LoadSounds(silent, assets, res.Base()).has_value());
  for (const auto& sound : assets.Sounds) EXPECT_TRUE(sound.Empty());
}

// A sound whose data chunk claims more bytes than the file holds never reaches the mixer, which would
// allocate what the header claims.
TEST(LoadSounds, ASoundClaimingMoreDataThanItHoldsIsRefused) {
  ResFolder res;
  const fs::path intro = res.Base() / "res" / "Sounds" / "INTRO.WAV";
  {
    std::fstream wav(intro, std::ios::in | std::ios::out | std::ios::binary);
    wav.seekp(40);  // the data chunk's length, after the 12-byte RIFF header and the 24-byte format chunk
    wav.write("\x00\x00\x00\x7F", 4);
  }
  modVBDX::Audio audio;
  audio.InitSound();
  ASSERT_TRUE(audio.SoundEnabled());
  Assets assets;
  const auto fault = LoadSounds(audio, assets, res.Base());
  ASSERT_TRUE(fault.has_value());
  EXPECT_THAT(fault->Message, StartsWith("Error in function LoadWave() \r\n"));
  EXPECT_THAT(fault->Message, HasSubstr("\"data\" chunk claims 2130706432 bytes, but only 8820 follow"));
  EXPECT_THAT(fault->Message, HasSubstr(intro.string()));
}

// Graphics are loaded while a ResFolder exists, and the folder is then removed. After a forced
// display reset, ReloadGraphics must rebuild every surface from what Assets holds in memory.
TEST(ReloadGraphics, RebuildsFromMemoryAfterTheFilesAreGone) {
  Assets assets;
  {
    ResFolder res;
    ASSERT_FALSE(LoadGraphics(assets, res.Base(), "Camoin").has_value());
  }  // the folders are deleted, as after start-up
  modVBDX::Display display;
  modVBDX::DisplayOptions options;
  options.FullScreen = false;
  options.PaceFrames = false;
  // Opens a windowed display with no frame pacing; the test stops if none can be opened.
  ASSERT_FALSE(display.DirectX(options).has_value());

  EXPECT_FALSE(ReloadGraphics(display, assets).has_value());  // nothing lost: nothing done

  // Pushing SDL_RENDER_DEVICE_RESET and letting the display process it stands in for a lost
  // renderer. ExModeActive then stays false until ReloadGraphics restores it.
  SDL_Event reset{};
  reset.type = SDL_RENDER_DEVICE_RESET;
  SDL_PushEvent(&reset);
  display.ProcessEvents();
  ASSERT_FALSE(display.ExModeActive());
  ASSERT_FALSE(ReloadGraphics(display, assets).has_value());
  EXPECT_TRUE(display.ExModeActive());

  const modVBDX::Surface& ace = assets.CardSurface[0];
  EXPECT_EQ(ace.ColorKey(), std::optional<std::uint16_t>(modVBDX::kMagenta565));
  // Card 0 is blitted with its key onto the back buffer at (10, 10). The corner pixel must stay 0
  // because the magenta there is skipped, and the pixel one step diagonally in must show Camoin's
  // colour.
  modVBDX::BltClipped(ace, display.Back(), modVBDX::WholeSurface, 10, 10, true);
  EXPECT_EQ(display.Back().Pixel(10, 10), 0) << "the magenta corner stays transparent";
  EXPECT_EQ(display.Back().Pixel(11, 11), Rgb565Of(DeckColour("Camoin")));
  // The shared font sheet must survive the rebuild too, as seen through the last line font that
  // holds it.
  EXPECT_FALSE(assets.FontHandParkerSet[10].GlyphSurface().Empty());
}

// DeckFolder maps a deck name to its folder and card height. The lookup is case-sensitive, so
// "royal" finds nothing.
TEST(DeckFolder, RoyalLiesInNapoli) {
  EXPECT_EQ(DeckFolder("Royal")->Folder, "Napoli");
  EXPECT_EQ(DeckFolder("Grafop")->CardHeight, 153);
  EXPECT_FALSE(DeckFolder("royal").has_value());
}

}  // namespace
}  // namespace quindora
