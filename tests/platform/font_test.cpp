// The bitmap font: which cell lands where, the fixed advance, rounding and clipping.
#include <gtest/gtest.h>

#include "picture_helpers.h"
#include "platform/bitmap_font.h"
#include "i18n/glyph_set.h"
#include "i18n/utf8.h"

#include <string>
#include <vector>

namespace quindora::modVBDX {
namespace {

constexpr int kCellWidth = 19;
constexpr int kCellHeight = 27;
constexpr int kColumns = 20;

// The colour of column `column` of cell `cell`: every column of every cell is different.
std::uint16_t CellColour(int cell, int column) { return static_cast<std::uint16_t>(cell * 32 + column + 1); }

// A 20 x 5 sheet of 19 x 27 cells (codes 32..131), each cell's columns numbered by CellColour.
class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font_.CreateSpriteFromSurface(testing::MakePicture(kColumns * kCellWidth, 5 * kCellHeight,
                                                       [](int x, int y) {
                                                         const int cell =
                                                             (y / kCellHeight) * kColumns + x / kCellWidth;
                                                         return CellColour(cell, x % kCellWidth);
                                                       }),
                                  kCellWidth, kCellHeight, kColumns);
    font_.SetTransColor(2);
  }

  // The cell and column drawn at (x, y), or -1 for an untouched pixel.
  std::pair<int, int> CellAt(int x, int y) const {
    const int value = back_.Pixel(x, y);
    if (value == 0) return {-1, -1};
    return {(value - 1) / 32, (value - 1) % 32};
  }

  // A wider sheet of 20 x 10 cells numbered from 100 on, as CellColour numbers them.
  static Surface WideSheet() {
    return testing::MakePicture(kColumns * kCellWidth, 10 * kCellHeight, [](int x, int y) {
      return CellColour(100 + (y / kCellHeight) * kColumns + x / kCellWidth, x % kCellWidth);
    });
  }

  clsDXBitmapFont font_;
  BackBuffer back_;
};

TEST_F(FontTest, CharactersAdvanceByCellWidthMinusTwo) {
  font_.X = 100;
  font_.Y = 50;
  font_.DrawText(back_, "AB", true);
  EXPECT_EQ(CellAt(100, 50), std::make_pair(33, 0));  // "A" from cell 33
  EXPECT_EQ(CellAt(116, 50), std::make_pair(33, 16));
  EXPECT_EQ(CellAt(117, 50), std::make_pair(34, 0));  // "B" from x 117, over A's last columns
  EXPECT_EQ(CellAt(135, 76), std::make_pair(34, 18));
  EXPECT_EQ(CellAt(136, 50), std::make_pair(-1, -1));
  EXPECT_EQ(CellAt(100, 49), std::make_pair(-1, -1));
  EXPECT_EQ(CellAt(100, 77), std::make_pair(-1, -1));
  EXPECT_EQ(font_.TextWidth(), 3 * 17);
}

TEST_F(FontTest, TwentiethCellStartsTheSecondRow) {
  font_.DrawText(back_, "4", true);  // code 52: cell 20, at (0, 27) of the sheet
  EXPECT_EQ(CellAt(0, 0), std::make_pair(20, 0));
  EXPECT_EQ(font_.GlyphSurface().Pixel(0, 27), CellColour(20, 0));
}

TEST_F(FontTest, GlyphPastTheClipEdgeIsTrimmed) {
  back_.SetClipRect(0, 0, 110, 600);
  font_.X = 100;
  font_.DrawText(back_, "A", true);
  EXPECT_EQ(CellAt(109, 0), std::make_pair(33, 9));
  EXPECT_EQ(CellAt(110, 0), std::make_pair(-1, -1));
}

TEST_F(FontTest, TextStartingLeftOfTheClipAreaIsTrimmedNotShifted) {
  back_.SetClipRect(50, 0, 800, 600);
  font_.X = 40;
  font_.DrawText(back_, "AB", true);
  EXPECT_EQ(CellAt(49, 0), std::make_pair(-1, -1));
  EXPECT_EQ(CellAt(50, 0), std::make_pair(33, 10));
  EXPECT_EQ(CellAt(57, 0), std::make_pair(34, 0));
}

TEST_F(FontTest, PenPositionIsRoundedHalfToEvenPerGlyph) {
  struct Case {
    float x, y;
    int firstX, firstY, secondX;
  };
  for (const Case& c : {Case{100.5f, 50.5f, 100, 50, 118}, Case{101.5f, 51.5f, 102, 52, 118},
                        Case{100.4f, 49.6f, 100, 50, 117}}) {
    BackBuffer back;
    font_.X = c.x;
    font_.Y = c.y;
    font_.DrawText(back, "AB", true);
    EXPECT_EQ(back.Pixel(c.firstX, c.firstY), CellColour(33, 0)) << c.x;
    EXPECT_EQ(back.Pixel(c.secondX, c.firstY), CellColour(34, 0)) << c.x;
    EXPECT_EQ(back.Pixel(c.secondX - 1, c.firstY), CellColour(33, c.secondX - 1 - c.firstX)) << c.x;
  }
  EXPECT_EQ(font_.X, 100.4f);  // drawing leaves the pen where it was
}

// What each character of a text draws, with and without the wider sheet: ASCII from its own sheet;
// letters of other languages from the wider sheet; everything the font lacks (control characters,
// characters outside the set, malformed or cut-short UTF-8) one placeholder each, never skipped, never
// read past the text or its sheet. Wide cells are numbered from 100 in these expectations.
TEST_F(FontTest, EachCharacterDrawsOneCellOrThePlaceholder) {
  constexpr int kQuestion = '?' - 32;
  constexpr int kPlaceholder = 100;  // the wider sheet's cell 0
  const int kEAcute = 100 + *WideCell(0xE9);
  const int kOmegaTonos = 100 + *WideCell(0x03CE);
  const int kEllipsisCell = 100 + *WideCell(0x2026);
  struct Case {
    const char* name;
    std::string text;
    std::vector<int> with_wide;     // the cells drawn, one per character
    std::vector<int> without_wide;  // the same with only the ASCII sheet
  };
  const Case cases[] = {
      {"ascii", "Ab", {33, 66}, {33, 66}},
      {"latin-1 letter", "\xC3\xA9t\xC3\xA9", {kEAcute, 84, kEAcute}, {kQuestion, 84, kQuestion}},
      {"greek with tonos", "\xCF\x8E", {kOmegaTonos}, {kQuestion}},
      {"three-byte ellipsis", "a\xE2\x80\xA6", {65, kEllipsisCell}, {65, kQuestion}},
      {"outside the set", "\xE2\x82\xAC\xF0\x9F\x82\xA1", {kPlaceholder, kPlaceholder}, {kQuestion, kQuestion}},
      {"control characters", "\n\x7F", {kPlaceholder, kPlaceholder}, {kQuestion, kQuestion}},
      {"byte 200 alone", "\xC8" "A", {kPlaceholder, 33}, {kQuestion, 33}},
      {"stray continuation", "\x80\xBF", {kPlaceholder, kPlaceholder}, {kQuestion, kQuestion}},
      {"overlong slash", "\xC0\xAF", {kPlaceholder, kPlaceholder}, {kQuestion, kQuestion}},
      {"surrogate", "\xED\xA0\x80", {kPlaceholder, kPlaceholder, kPlaceholder}, {kQuestion, kQuestion, kQuestion}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {kPlaceholder, kPlaceholder, kPlaceholder, kPlaceholder},
       {kQuestion, kQuestion, kQuestion, kQuestion}},
      {"cut short at the end", "A\xCE", {33, kPlaceholder}, {33, kQuestion}},
      {"three-byte cut short", "\xE2\x80", {kPlaceholder}, {kQuestion}},
      {"cut short before ascii", "\xE2\x80Z", {kPlaceholder, 58}, {kQuestion, 58}},
  };
  for (const bool wide : {true, false}) {
    for (const Case& c : cases) {
      clsDXBitmapFont font;
      font.CreateSpriteFromFont(font_, kCellWidth, kCellHeight, kColumns);
      if (wide) font.CreateWideFromSurface(WideSheet());
      back_.ClearBackBuffer();
      font.DrawText(back_, c.text, true);
      const std::vector<int>& expected = wide ? c.with_wide : c.without_wide;
      std::vector<int> drawn;
      for (std::size_t i = 0; i <= expected.size(); ++i) drawn.push_back(CellAt(static_cast<int>(i) * 17 + 2, 1).first);
      std::vector<int> want = expected;
      want.push_back(-1);  // nothing after the last character
      EXPECT_EQ(drawn, want) << c.name << (wide ? " (wide)" : " (ascii only)");
      EXPECT_EQ(font.TextWidth(), static_cast<int>(expected.size() + 1) * 17) << c.name;
    }
  }
}

TEST_F(FontTest, FontsMadeFromAnotherShareItsWiderSheet) {
  EXPECT_FALSE(font_.HasWideGlyphs());
  EXPECT_EQ(font_.Ellipsis(), "...");
  font_.CreateWideFromSurface(WideSheet());
  clsDXBitmapFont line;
  line.CreateSpriteFromFont(font_, kCellWidth, kCellHeight, kColumns);
  EXPECT_TRUE(line.HasWideGlyphs());
  EXPECT_EQ(line.Ellipsis(), "\xE2\x80\xA6");
}

TEST_F(FontTest, EmptyTextDrawsNothing) {
  font_.DrawText(back_, "", true);
  EXPECT_EQ(font_.TextWidth(), 17);
  EXPECT_EQ(CellAt(0, 0), std::make_pair(-1, -1));
}

TEST(RoundToPixel, HalvesGoToEvenAndExtremesStayInRange) {
  EXPECT_EQ(RoundToPixel(2.5f), 2);
  EXPECT_EQ(RoundToPixel(3.5f), 4);
  EXPECT_EQ(RoundToPixel(-2.5f), -2);
  EXPECT_EQ(RoundToPixel(1e9f), 32767);
  EXPECT_EQ(RoundToPixel(-1e9f), -32768);
}

}  // namespace
}  // namespace quindora::modVBDX
