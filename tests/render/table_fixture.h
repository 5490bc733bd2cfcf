// A table to draw on: small pictures in colours that say which card or picture landed where, and
// font sheets whose cells say which character was written.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/back_buffer.h"
#include "render/table_renderer.h"
#include "resources/assets.h"
#include "rules/game_state.h"

namespace quindora::testing {

using modVBDX::BackBuffer;
using modVBDX::Surface;

inline constexpr int kCardSide = 24;
inline constexpr std::uint16_t kBackColour = 0x7000;
inline constexpr std::uint16_t kFrameColour = 0x7100;
inline constexpr std::uint16_t kFeltColour = 0x0400;
inline constexpr std::uint16_t kScorePageColour = 0x7200;
inline constexpr std::uint16_t kLineColour = 0x7300;
// Font sheets: cell n of a sheet has colour base + n + 1.
inline constexpr std::uint16_t kDigitBase = 0x1000;
inline constexpr std::uint16_t kDeluxeBase = 0x2000;
inline constexpr std::uint16_t kHandBase = 0x3000;

inline std::uint16_t FaceColour(int code) { return static_cast<std::uint16_t>(0x0100 + code); }

inline Surface Picture(int width, int height, std::uint16_t colour, bool hollow = false) {
  std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width) * height, colour);
  if (hollow) {  // a one-pixel border around magenta, like the selection frame
    for (int y = 1; y < height - 1; ++y) {
      for (int x = 1; x < width - 1; ++x) pixels[y * width + x] = modVBDX::kMagenta565;
    }
  }
  Surface s;
  EXPECT_FALSE(modVBDX::CreateSurfaceFromPixels(s, width, height, pixels).has_value());
  modVBDX::SetSurfaceColorKey(s, 2);
  return s;
}

inline void LoadSheet(modVBDX::clsDXBitmapFont& font, std::uint16_t base) {
  constexpr int kW = 19, kH = 27, kCols = 20, kRows = 5;
  std::vector<std::uint16_t> pixels(kCols * kW * kRows * kH);
  for (int y = 0; y < kRows * kH; ++y) {
    for (int x = 0; x < kCols * kW; ++x) {
      pixels[y * kCols * kW + x] = static_cast<std::uint16_t>(base + (y / kH) * kCols + x / kW + 1);
    }
  }
  Surface sheet;
  EXPECT_FALSE(modVBDX::CreateSurfaceFromPixels(sheet, kCols * kW, kRows * kH, pixels).has_value());
  font.CreateSpriteFromSurface(std::move(sheet), kW, kH, kCols);
  font.SetTransColor(2);
}

class TableFixture : public ::testing::Test {
 protected:
  TableFixture() {
    for (int code = 0; code < 52; ++code)
      assets_.CardSurface[code] = Picture(kCardSide, kCardSide, FaceColour(code));
    assets_.CardBackSurface = Picture(kCardSide, kCardSide, kBackColour);
    assets_.FrameSurface = Picture(kCardSide, kCardSide, kFrameColour, true);
    std::vector<std::uint16_t> felt(800 * 600, kFeltColour);
    EXPECT_FALSE(modVBDX::CreateSurfaceFromPixels(assets_.BackgroundSurface, 800, 600, felt).has_value());
    assets_.ScorePageSurface = Picture(40, 40, kScorePageColour);
    for (int i = 1; i <= 3; ++i) assets_.LineHorzSurface[i] = Picture(300, 2, kLineColour);
    assets_.LineVertSurface = Picture(2, 300, kLineColour);
    LoadSheet(assets_.FontDigit, kDigitBase);
    LoadSheet(assets_.FontDeluxe, kDeluxeBase);
    for (int i = 0; i <= 10; ++i) LoadSheet(assets_.FontHandParkerSet[i], kHandBase);

    // The score and clock positions of the 800 x 600 table.
    TableLayout& l = game_.Layout;
    l.Row[19] = 273;  // ScoreX
    l.Row[20] = 94;   // ScoreY
    l.Row[21] = 31;   // ScoreLineHeight
    l.Row[22] = 273;  // ScoreTotalX
    l.Row[23] = 438;  // ScoreTotalY
    l.Row[24] = 273;  // ResultX
    l.Row[25] = 469;  // ResultY
    l.Row[32] = 156;  // ScorePicX
    l.Row[33] = 4;    // ScorePicY
    l.Row[34] = 700;  // ClockX
    l.Row[35] = 572;  // ClockY
    game_.GameState = "NORMAL PLAY";
  }

  void Draw(std::string_view clock = "10:30 AM") { DrawTable(game_, assets_, back_, clock); }

  // A card record showing `code` at (x, y).
  static void Place(CardRecord& r, int code, float x, float y, bool faceUp = true) {
    r.Code = code;
    r.X = x;
    r.Y = y;
    r.Visible = true;
    r.FaceUp = faceUp;
  }

  // The text written with the sheet at `base` from (x, y), read glyph by glyph at the fixed advance:
  // '?' where no glyph of that sheet starts.
  std::string ReadText(int x, int y, int length, std::uint16_t base) const {
    std::string text;
    for (int i = 0; i < length; ++i) {
      const int v = back_.Pixel(x + 17 * i, y) - base - 1;
      text += v >= 0 && v < 100 ? static_cast<char>(v + 32) : '?';
    }
    return text;
  }

  std::uint16_t At(int x, int y) const { return back_.Pixel(x, y); }

  Game game_;
  Assets assets_;
  BackBuffer back_;
};

}  // namespace quindora::testing
