// Tests of the table layout: every row for the default settings, and which rows the deck and speed change.
#include "rules/table_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quindora {
namespace {

// Rows 1..88 for "Royal", "800x600", normal speed.
constexpr int kRoyalRows[89] = {
    0,                                                // row 0 is not a row
    5,  5,   45,  240, 635, 420, 610, 140, 800, 600,  // 1..10
    4,  4,   650, 450, 45,  635, 240, 240, 273, 94,   // 11..20
    31, 273, 438, 273, 469, 5,   8,   1,   5,   10,   // 21..30
    10, 156, 4,   700, 572, 8,   8,   0,   0,   0,    // 31..40
    0,  0,   0,   0,   0,   0,   0,   0,   0,   20,   // 41..50
    20, 8,   8,   20,  10,  1,   156, 16,  203, 12,   // 51..60
    5,  58,  420, 610, 420, 6,   610, 6,   5,   140,  // 61..70
    5,  6,   648, 234, 156, 12,  203, 8,   5,   5,    // 71..80
    15, 45,  5,   5,   5,   58,  420, 91,             // 81..88
};

// Each of rows 1 to 88 is compared with kRoyalRows on its own, so a failure names the row; row 0
// is never read.
TEST(TableLayout, EveryRowForTheDefaultSettings) {
  TableLayout l;
  // Filling every row with -1 first means a row that ComputeTableLayout leaves unwritten fails
  // here. It cannot pass by holding a default that happens to equal the expected value, such as
  // the zeros in rows 38 to 49.
  l.Row.fill(-1);
  ComputeTableLayout(l, "Royal", "800x600", false);
  for (int row = 1; row <= 88; ++row) EXPECT_EQ(l.Row[row], kRoyalRows[row]) << "row " << row;
  // Blanks, Row90 and Row91 sit outside the Row array and are checked separately. EXPECT_FLOAT_EQ
  // allows a few units of last-place error in the two floats.
  EXPECT_EQ(l.Blanks, "      ");
  EXPECT_FLOAT_EQ(l.Row90, 11.71875f);
  EXPECT_FLOAT_EQ(l.Row91, 8.59375f);
}

// Which rows differ between two settings.
std::set<int> ChangedRows(const TableLayout& a, const TableLayout& b) {
  // Blanks, Row90 and Row91 are reported as rows 89, 90 and 91, so one set covers every field
  // compared. An empty set means the two layouts agree everywhere the test looks.
  std::set<int> rows;
  for (int row = 1; row <= 88; ++row) {
    if (a.Row[row] != b.Row[row]) rows.insert(row);
  }
  if (a.Blanks != b.Blanks) rows.insert(89);
  // The floats are compared exactly, so any difference at all counts as a changed row.
  if (a.Row90 != b.Row90) rows.insert(90);
  if (a.Row91 != b.Row91) rows.insert(91);
  return rows;
}

TEST(TableLayout, DecksChangeOnlyTheHandStepAndCardWidth) {
  struct Case {
    const char* deck;
    int step;
    int width;
    int height;
  };
  // A deck's hand step lands in both rows 62 and 86. Royal's step 58 and width 91 equal kRoyalRows
  // at rows 62, 86 and 88.
  const Case cases[] = {{"Royal", 58, 91, 151}, {"Camoin", 58, 99, 153}, {"Grafop", 64, 84, 153}};
  TableLayout royal;
  ComputeTableLayout(royal, "Royal", "800x600", false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deck);
    TableLayout l;
    ComputeTableLayout(l, c.deck, "800x600", false);
    // The Royal case compares Royal with itself and gets an empty set, so for it only the step,
    // width and height checks below do any work.
    for (int row : ChangedRows(royal, l)) EXPECT_TRUE(row == 62 || row == 86 || row == 88) << row;
    EXPECT_EQ(l.Row[62], c.step);
    EXPECT_EQ(l.Row[86], c.step);
    EXPECT_EQ(l.CardWidth(), c.width);
    // CardHeightFor takes only the deck name and reads no layout, so the height is not part of the
    // rows compared above.
    EXPECT_EQ(CardHeightFor(c.deck), c.height);
  }
}

TEST(TableLayout, SlowAnimationChangesOnlyTheMotionSteps) {
  for (const char* deck : {"Royal", "Camoin", "Grafop"}) {
    SCOPED_TRACE(deck);
    TableLayout fast, slow;
    ComputeTableLayout(fast, deck, "800x600", false);
    ComputeTableLayout(slow, deck, "800x600", true);
    // For every deck exactly these four rows differ, so the slow flag touches no row that depends
    // on the deck.
    EXPECT_EQ(ChangedRows(fast, slow), (std::set<int>{50, 51, 54, 55}));
    EXPECT_EQ(slow.SweepFramesX(), 40);
    EXPECT_EQ(slow.SweepFramesY(), 40);
    EXPECT_EQ(slow.GatherFrames(), 40);
    // The slow counts are twice the fast ones: gather goes from 20 to 40 and move from 10 to 20.
    EXPECT_EQ(slow.MoveFrames(), 20);
    EXPECT_EQ(fast.GatherFrames(), 20);
    EXPECT_EQ(fast.MoveFrames(), 10);
  }
}

// A value exactly halfway between two integers goes to the even one, so 12.5 gives 12. Values that
// are not halfway, such as 468.75 or 7.8125, go to the nearest integer.
TEST(TableLayout, DesignValuesRoundHalfToEven) {
  TableLayout l;
  ComputeTableLayout(l, "Royal", "800x600", false);
  EXPECT_EQ(l.Row[25], 469);  // 468.75
  EXPECT_EQ(l.Row[21], 31);   // 31.25
  EXPECT_EQ(l.Row[19], 273);  // 273.4375
  EXPECT_EQ(l.Row[27], 8);    // 7.8125
  EXPECT_EQ(l.Row[76], 12);   // 12.5: the even neighbour
}

TEST(TableLayout, NamedRowsMatchWhatTheGameReads) {
  TableLayout l;
  ComputeTableLayout(l, "Grafop", "800x600", false);
  // Grafop's layout differs from Royal's only in the hand step and card width. So every value here
  // except HandStepX's 64 equals its Royal row: for example, ScoreX 273 and ScoreY 94 equal rows
  // 19 and 20 of kRoyalRows.
  EXPECT_EQ(l.ScreenW(), 800);
  EXPECT_EQ(l.ScreenH(), 600);
  EXPECT_EQ(l.WePileX(), 45);
  EXPECT_EQ(l.TheyPileX(), 635);
  EXPECT_EQ(l.WePileY(), 240);
  EXPECT_EQ(l.TheyPileY(), 240);
  EXPECT_EQ(l.ScoreX(), 273);
  EXPECT_EQ(l.ScoreY(), 94);
  EXPECT_EQ(l.ScoreLineHeight(), 31);
  EXPECT_EQ(l.ScoreTotalY(), 438);
  EXPECT_EQ(l.ResultY(), 469);
  EXPECT_EQ(l.ScorePicX(), 156);
  EXPECT_EQ(l.ScorePicY(), 4);
  EXPECT_EQ(l.ClockX(), 700);
  EXPECT_EQ(l.ClockY(), 572);
  // The stock shows card k after the next one at x 13 - k, y 5.
  EXPECT_EQ(l.StockX() + l.StockOffsetX() - 3 * l.StockStepX(), 10);
  EXPECT_EQ(l.StockY(), 5);
  EXPECT_EQ(l.ToleranceX(), 8);
  EXPECT_EQ(l.ToleranceY(), 8);
  EXPECT_EQ(l.GatherSpreadX(), 8);
  EXPECT_EQ(l.GatherSpreadY(), 8);
  EXPECT_EQ(l.SweepPileSpreadX(), 0);
  EXPECT_EQ(l.SweepPileSpreadY(), 0);
  EXPECT_EQ(l.PlaySpreadX(), 16);
  EXPECT_EQ(l.PlaySpreadY(), 12);
  EXPECT_EQ(l.DealSpeedDivisor(), 1);
  EXPECT_EQ(l.TableSpreadX(), 12);
  EXPECT_EQ(l.TableSpreadY(), 8);
  // Seat 0's deal values (5, 64, 420) equal the hand values checked below. Seats 1 to 3 each step
  // by 6.
  const int dealX[4] = {5, 610, 610, 140};
  const int dealStep[4] = {64, 6, 6, 6};
  const int dealY[4] = {420, 420, 5, 5};
  for (int seat = 0; seat < 4; ++seat) {
    EXPECT_EQ(l.DealX(seat), dealX[seat]) << seat;
    EXPECT_EQ(l.DealStepX(seat), dealStep[seat]) << seat;
    EXPECT_EQ(l.DealY(seat), dealY[seat]) << seat;
  }
  EXPECT_EQ(l.HandX(), 5);
  EXPECT_EQ(l.HandStepX(), 64);
  EXPECT_EQ(l.HandY(), 420);
}

TEST(TableLayout, AnUnknownDeckIsLaidOutAsTheDefaultOne) {
  TableLayout royal, unknown;
  ComputeTableLayout(royal, "Royal", "800x600", false);
  // Neither the unknown deck name nor the different resolution string moves any compared row away
  // from Royal at 800x600.
  ComputeTableLayout(unknown, "Tarot", "1024x768", false);
  EXPECT_TRUE(ChangedRows(royal, unknown).empty());
  // The unknown deck also falls back to Royal's card height of 151.
  EXPECT_EQ(CardHeightFor("Tarot"), 151);
}

}  // namespace
}  // namespace quindora
