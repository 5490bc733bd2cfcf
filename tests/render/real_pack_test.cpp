// The pack the build makes: unpacked, every deck's pictures, the fonts and the sounds load, with exactly
// the forty faces of the pack and the sizes the table is laid out for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "resources/assets.h"
#include "resources/jpeg_to_bmp.h"
#include "resources/larger_art.h"
#include "resources/unpack.h"
#include "rules/card_module.h"

namespace quindora {
namespace {

namespace fs = std::filesystem;

const fs::path kPack = fs::path(QUINDORA_BUILD_DIR) / PakFileName;

// The built pack unpacked into a folder of this test's own.
class RealPackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kPack)) << kPack << " is built with the resource_pack target";
    base_ = fs::temp_directory_path() / ("quindora_real_pack_" + std::to_string(getpid()));
    fs::remove_all(base_);
    const UnpackOutcome outcome = UnpackResources(kPack, base_, ConvertJpegToBmp);
    ASSERT_TRUE(outcome.ok()) << outcome.error;
  }
  void TearDown() override { fs::remove_all(base_); }

  fs::path base_;
};

TEST_F(RealPackTest, EveryDeckLoadsWithItsFortyFaces) {
  struct Deck {
    const char* name;
    int width, height;
  };
  for (const Deck& deck : {Deck{"Royal", 91, 151}, Deck{"Camoin", 99, 153}, Deck{"Grafop", 84, 153}}) {
    SCOPED_TRACE(deck.name);
    Assets assets;
    const auto fault = LoadGraphics(assets, base_, deck.name);
    ASSERT_FALSE(fault.has_value()) << fault->Message;
    EXPECT_EQ(assets.CardHeight, deck.height);
    int faces = 0;
    for (int code = 0; code < 53; ++code) {
      const modVBDX::Surface& face = assets.CardSurface[code];
      if (!Card_Module::InPack(code)) {
        EXPECT_TRUE(face.Empty()) << "code " << code << " is not in the pack";
        continue;
      }
      ++faces;
      EXPECT_EQ(face.Width(), deck.width) << Card_Module::CardFile(code);
      EXPECT_EQ(face.Height(), deck.height) << Card_Module::CardFile(code);
    }
    EXPECT_EQ(faces, 40);
    EXPECT_EQ(assets.CardBackSurface.Width(), deck.width);
    EXPECT_EQ(assets.FrameSurface.Height(), deck.height);
    EXPECT_EQ(assets.BackgroundSurface.Width(), 800);
    EXPECT_EQ(assets.BackgroundSurface.Height(), 600);
    EXPECT_GE(assets.MouseSurface.Width(), 32);
    EXPECT_GE(assets.MouseSurface.Height(), 32);
    for (const modVBDX::clsDXBitmapFont* font :
         {&assets.FontHandParker, &assets.FontDigit, &assets.FontDeluxe}) {
      // Every printable character has its cell: 95 cells of 19 x 27, 20 to a row.
      EXPECT_EQ(font->GlyphSurface().Width(), 19 * 20);
      EXPECT_GE(font->GlyphSurface().Height(), 27 * 5);
    }
  }
}

TEST_F(RealPackTest, TenSoundsLoad) {
  modVBDX::Audio audio;
  audio.InitSound();
  ASSERT_TRUE(audio.SoundEnabled());
  Assets assets;
  const auto fault = LoadSounds(audio, assets, base_);
  ASSERT_FALSE(fault.has_value()) << fault->Message;
  for (const auto& sound : assets.Sounds) EXPECT_FALSE(sound.Empty());
}

// The felt's larger drawing read ahead on its own thread is the felt read when first shown; a read ahead
// that failed (no such pack) leaves the felt to be read from the pack as usual.
TEST_F(RealPackTest, TheFeltReadAheadIsTheFeltReadWhenShown) {
  const fs::path larger = LargerPackPath(kPack);
  ASSERT_TRUE(fs::exists(larger)) << larger << " is built with the resource_pack target";
  Assets plain;
  ASSERT_FALSE(LoadGraphics(plain, base_, "Royal").has_value());
  ASSERT_FALSE(LoadLargerArt(plain, larger, "Royal").has_value());
  plain.BackgroundSurface.SetShownSize(1600, 1200);
  const modVBDX::Surface& wanted = plain.BackgroundSurface.Shown();
  ASSERT_EQ(wanted.Width(), 1600);
  for (const fs::path& readFrom : {larger, base_ / "no-such-2x.pak"}) {
    SCOPED_TRACE(readFrom);
    Assets ahead;
    ASSERT_FALSE(LoadGraphics(ahead, base_, "Royal").has_value());
    ASSERT_FALSE(LoadLargerArt(ahead, larger, "Royal", ReadLargerFeltAhead(readFrom)).has_value());
    ahead.BackgroundSurface.SetShownSize(1600, 1200);
    const modVBDX::Surface& shown = ahead.BackgroundSurface.Shown();
    ASSERT_EQ(shown.Width(), 1600);
    ASSERT_EQ(shown.Height(), 1200);
    int differing = 0;
    for (int y = 0; y < 1200; ++y) differing += std::memcmp(shown.Row(y), wanted.Row(y), 1600 * 2) != 0;
    EXPECT_EQ(differing, 0) << "rows of the felt differ";
  }
}

}  // namespace
}  // namespace quindora
