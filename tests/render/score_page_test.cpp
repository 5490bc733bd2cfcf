// The score sheet: its texts, their padding and the line each one lands on.
#include <gtest/gtest.h>

#include "table_fixture.h"

namespace quindora {
namespace {

using testing::kHandBase;
using testing::TableFixture;

class ScorePageTest : public TableFixture {
 protected:
  ScorePageTest() {
    game_.GameState = "END OF MATCH";
    game_.WeCount = 9;
    game_.TheyCount = 31;
    game_.WeScore.CoinsCount = 10;
    game_.TheyScore.CoinsCount = 0;
    game_.WeScore.SevenOfCoins = 1;
    game_.WeScore.PrimeTotal = 78;
    game_.TheyScore.PrimeTotal = -3;
    game_.WeScore.Sweeps = 2;
    game_.TheyScore.Sweeps = 12;
    game_.MatchWe = 19;
    game_.MatchThey = 23;
    game_.ResultText = "We lost!";
  }

  // The hand-written text at (x, y), `length` glyphs long.
  std::string Line(int x, int y, std::size_t length) const {
    return ReadText(x, y, static_cast<int>(length), kHandBase);
  }
};

TEST_F(ScorePageTest, HeadingAndCountLines) {
  Draw();
  // X = ScoreX - 60, Y = ScoreY + 31 k.
  const std::pair<int, std::string> lines[] = {
      {94, "  We  )    They  "}, {125, "Cards: 9   31"}, {156, "Coins:10    0"},
      {187, "7coin: 1    0"},    {218, "Prime:78   -3"}, {249, "Velmo: 2   12"},
  };
  for (const auto& [y, text] : lines) EXPECT_EQ(Line(213, y, text.size()), text) << "line at " << y;
  EXPECT_EQ(At(213 + 13 * 17 + 2, 249), testing::kFeltColour) << "nothing after the last count";
}

TEST_F(ScorePageTest, HandLinesNewestFirstThenTotalsAndResult) {
  game_.HandNo = 3;
  game_.HistWe[0] = 5;
  game_.HistThey[0] = 2;
  game_.HistWe[1] = 11;
  game_.HistThey[1] = 7;
  game_.HistWe[2] = 3;
  game_.HistThey[2] = 14;
  Draw();
  // X = ScoreX - 40; hand h on sheet line 6 + (HandNo - 1 - h).
  EXPECT_EQ(Line(233, 280, 12), "      3   14");
  EXPECT_EQ(Line(233, 311, 12), "     11    7");
  EXPECT_EQ(Line(233, 342, 12), "      5    2");
  EXPECT_EQ(Line(233, 373, 1), "?");
  EXPECT_EQ(Line(233, 438, 12), "     19   23");  // totals at (ScoreTotalX - 40, ScoreTotalY)
  EXPECT_EQ(Line(213, 469, 8), "We lost!");       // result at (ResultX - 60, ResultY)
}

TEST_F(ScorePageTest, NoHandsNoHandLinesAndAnEmptyResultDrawsNothing) {
  game_.HandNo = 0;
  game_.ResultText = "";
  Draw();
  for (int y = 280; y <= 404; y += 31) EXPECT_EQ(Line(233, y, 1), "?") << y;
  EXPECT_EQ(Line(213, 469, 1), "?");
  EXPECT_EQ(Line(233, 438, 12), "     19   23");
}

TEST_F(ScorePageTest, LongMatchesKeepEveryHandLine) {
  // More hands than font objects: each line is still written, below the newest.
  game_.HandNo = 8;
  for (int h = 0; h < 8; ++h) {
    game_.HistWe[h] = h;
    game_.HistThey[h] = 100 + h;
  }
  game_.ResultText = "We Won!";
  Draw();
  for (int h = 0; h < 8; ++h) {
    const int y = 31 * (8 + 11 - (h + 6)) + 94;
    EXPECT_EQ(Line(233, y, 12), "      " + std::to_string(h) + "  10" + std::to_string(h)) << "hand " << h;
  }
}

TEST(Pad, RightAlignsAndNeverCutsANumber) {
  struct Case {
    int width, value;
    const char* text;
  };
  for (const Case& c : {Case{2, 7, " 7"}, Case{2, 10, "10"}, Case{2, 100, "100"}, Case{5, -3, "   -3"},
                        Case{5, -12345, "-12345"}, Case{7, 0, "      0"}}) {
    EXPECT_EQ(Pad(c.width, c.value), c.text) << c.width << ", " << c.value;
  }
}

}  // namespace
}  // namespace quindora
