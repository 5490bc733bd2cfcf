// Tests of the capture rules: what a played card captures, legal selections, sweeps and their announcements.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "rules/card_module.h"
#include "table_fixture.h"

namespace quindora {
namespace {

using namespace Card_Module;
using testing::AddToTable;
using testing::Code;
using testing::LayTable;

// Checks the capture rules by building an exact table with the fixture helpers, always with the
// played card appended last, then calling a rule function and comparing the Game it leaves.
// CanCapture, SingleMatchExists and SelectionIsLegal read only the table cards and their Selected
// and Visible marks. CaptureTable also fills CaptureList, CaptureCount and PlayedCount, which
// ConcludeUserCapture, CheckCapture and ConcludeSeatCapture read to mark taken cards, set
// CaptureSize and raise sweep flags. The last tests cover StartTurn clearing sweep flags,
// AwardRemainders picking a side from LastCapturer, and PackTable squeezing taken cards out while
// keeping places. Every table-driven case builds a fresh Game, so no state carries from one row to
// the next.
struct CaptureCase {
  const char* name;
  std::vector<std::string_view> table;
  const char* played;
  bool aces;
  int expected;
};

// The expected number is the size of the group of table cards found, and the search reports a pair
// before a single. For example, 5D on 2H,3C,5S expects 2 because 2+3 is found ahead of the lone
// five. Court cards count by capture value: KC on 4C,6D expects 2 (king 10 = 4+6), and JC on
// 2C,6D,QS expects 2 (jack 8 = 2+6, while the queen's 9 matches nothing). Three aces and a five
// cannot make 4 without reusing a card, so that row expects 0.
TEST(CanCapture, FindsTheFirstSizeClassThatMatches) {
  const CaptureCase cases[] = {
      {"a single card", {"5C"}, "5D", false, 1},
      {"a pair is found before the single", {"2H", "3C", "5S"}, "5D", false, 2},
      {"three cards", {"AC", "2C", "4C"}, "7C", false, 3},
      {"four cards", {"AC", "AD", "2C", "3C"}, "7C", false, 4},
      {"four cards need more than three on the table", {"AC", "2C", "4C"}, "KC", false, 0},
      {"each table card counts once", {"AC", "AD", "AH", "5S"}, "4C", false, 0},
      {"court cards by value", {"4C", "6D"}, "KC", false, 2},
      {"jack on two and six", {"2C", "6D", "QS"}, "JC", false, 2},
      {"nothing matches", {"2C", "KD"}, "5S", false, 0},
      {"played alone", {}, "5S", false, 0},
      {"aces mode: the ace takes two cards", {"2C", "KD"}, "AS", true, 2},
      {"aces mode: the ace on an empty table", {}, "AS", true, 0},
      {"standard mode: the ace has no power", {"4C"}, "AS", false, 0},
      {"standard mode: the ace takes an ace", {"4C", "AD"}, "AS", false, 1},
      {"aces mode: a king still sums", {"3C", "7D"}, "KS", true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    // AcesMode is set before the table is laid. In that mode an ace reports the whole table (2 for
    // 2C,KD), yet a king still looks for a sum.
    g.AcesMode = c.aces;
    LayTable(g, c.table);
    AddToTable(g, Code(c.played));
    EXPECT_EQ(CanCapture(g), c.expected);
  }
}

// No played card and no table cards at all, so TableCount is zero: each query must report nothing
// rather than read past the table.
TEST(CanCapture, AnEmptyTableCapturesNothing) {
  Game g;
  EXPECT_EQ(CanCapture(g), 0);
  EXPECT_FALSE(SingleMatchExists(g));
  EXPECT_FALSE(SelectionIsLegal(g));
}

struct SelectionCase {
  const char* name;
  std::vector<std::string_view> table;
  const char* played;
  std::vector<int> selected;
  bool legal;
};

// Where a single card matches the played value, only that card may be selected; a sum is legal
// only when no single match lies there, and the selection must add up exactly. For example, 7D on
// 2C,5C needs both cards, since 2 alone falls short.
TEST(SelectionIsLegal, ASingleMatchMustBeTakenBeforeAnySum) {
  const SelectionCase cases[] = {
      {"the single five", {"2H", "3C", "5S"}, "5D", {2}, true},
      {"two and three while a five lies there", {"2H", "3C", "5S"}, "5D", {0, 1}, false},
      {"all three cards", {"2H", "3C", "5S"}, "5D", {0, 1, 2}, false},
      {"three of a sum with no seven on the table", {"AC", "2C", "4C"}, "7C", {0, 1, 2}, true},
      {"part of the sum", {"AC", "2C", "4C"}, "7C", {0, 1}, false},
      {"four of a sum", {"AC", "AD", "2C", "3C"}, "7C", {0, 1, 2, 3}, true},
      {"one card short of the value", {"2C", "5C"}, "7D", {0}, false},
      {"two cards to the value", {"2C", "5C"}, "7D", {0, 1}, true},
      {"a single of the wrong value", {"2C", "5C"}, "5D", {0}, false},
      {"nothing selected", {"5C"}, "5D", {}, false},
      {"the played card cannot be selected", {"3C"}, "3D", {1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    LayTable(g, c.table);
    AddToTable(g, Code(c.played));
    // Indexes count in laying order, so the played card sits at index table.size(); the last row
    // selects it (index 1 after 3C) and must be refused.
    for (int i : c.selected) g.TableCards[i].Selected = true;
    EXPECT_EQ(SelectionIsLegal(g), c.legal);
  }
}

// Hiding a card keeps it from being chosen, but the card still counts when deciding whether a
// single match blocks a sum.
TEST(SelectionIsLegal, OnlyVisibleCardsCountButAnyCardBlocksASum) {
  Game g;
  LayTable(g, {"3C", "4C", "7S"});
  AddToTable(g, Code("7D"));
  g.TableCards[0].Selected = true;
  g.TableCards[1].Selected = true;
  g.TableCards[2].Visible = false;  // the seven is on its way but still blocks the sum
  // The seven at index 2 is hidden, yet it still counts as a single match, so selecting 3 and 4
  // must be refused.
  EXPECT_TRUE(SingleMatchExists(g));
  EXPECT_FALSE(SelectionIsLegal(g));
  g.TableCards[2].Visible = true;
  g.TableCards[0].Selected = false;
  g.TableCards[1].Selected = false;
  g.TableCards[2].Selected = true;
  EXPECT_TRUE(SelectionIsLegal(g));
  g.TableCards[2].Visible = false;
  // Once the seven is hidden again, selecting it alone stops being legal, so only visible cards
  // can be taken.
  EXPECT_FALSE(SelectionIsLegal(g));
}

// A table with the played card last and a capture list as the user's clicks or the computer leave it.
Game CaptureTable(std::vector<std::string_view> table, const char* played, std::vector<int> taken,
                  int playedCount) {
  Game g;
  // CheckCapture tests compare GameState against this value to tell "nothing happened" from an
  // announcement.
  g.GameState = "NORMAL PLAY";
  LayTable(g, table);
  AddToTable(g, Code(played));
  g.CaptureCount = 0;
  // CaptureCount is the next free entry. Indexes are copied unchecked, so out-of-range ones, as in
  // the ConcludeSeatCapture test, reach the rule function exactly as given.
  for (int i : taken) g.CaptureList[g.CaptureCount++] = i;
  // The rows use 36 for the card that ends the hand, where a sweep must not count.
  g.PlayedCount = playedCount;
  return g;
}

// A sweep needs the capture list to cover every table card but the played one, and the played card
// must not be the hand's last. For example, 7D on 2C,5C with list {0,1} sweeps, while 3D on 3C,5D
// taking only 0 does not. In aces mode the list holds the ace itself (index 2), which rules out a
// sweep.
TEST(ConcludeUserCapture, TakingEveryOtherCardIsASweepExceptOnTheLastCard) {
  struct Case {
    const char* name;
    std::vector<std::string_view> table;
    const char* played;
    std::vector<int> taken;
    int playedCount;
    bool aces;
    bool sweep;
  };
  const Case cases[] = {
      {"the only card", {"3C"}, "3D", {0}, 5, false, true},
      {"a sum of the whole table", {"2C", "5C"}, "7D", {0, 1}, 11, false, true},
      {"part of the table", {"3C", "5D"}, "3D", {0}, 5, false, false},
      {"the hand's last card", {"3C"}, "3D", {0}, 36, false, false},
      {"the ace takes all, itself included", {"2C", "5D"}, "AC", {0, 1, 2}, 9, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game g = CaptureTable(c.table, c.played, c.taken, c.playedCount);
    g.AcesMode = c.aces;
    EXPECT_EQ(ConcludeUserCapture(g), c.sweep);
    // A user capture only ever credits our side, so their flag must stay down.
    EXPECT_EQ(g.WeScore.SweepFlag[0], c.sweep);
    EXPECT_FALSE(g.TheyScore.SweepFlag[0]);
    EXPECT_EQ(g.CaptureSize, static_cast<int>(c.taken.size()));
    // The played card, last on the table, is marked taken together with the listed cards.
    EXPECT_TRUE(g.TableCards[g.TableCount - 1].Taken);
  }
}

// With an empty list and only the played card on the table, nothing is marked, CaptureSize stays 0
// and no sweep is reported.
TEST(ConcludeUserCapture, NothingTakenMarksNothing) {
  Game g = CaptureTable({}, "3D", {}, 3);
  EXPECT_FALSE(ConcludeUserCapture(g));
  EXPECT_FALSE(g.TableCards[0].Taken);
  EXPECT_EQ(g.CaptureSize, 0);
}

struct CheckCase {
  const char* name;
  int seat;
  std::vector<std::string_view> table;
  const char* played;
  std::vector<int> taken;  // the computer's choice; for seat 0 the user chooses later
  bool aces;
  bool aceTakesAll;
  int playedCount;
  const char* state;
  int size;
  int lastCapturer;
  bool weSweep;
  bool theySweep;
};

// Seats 0 and 2 announce "WE", seats 1 and 3 announce "THEY", and XERI replaces CARDS on a sweep.
// For computer seats the list is the computer's choice and CheckCapture concludes it, setting
// LastCapturer to the seat. For seat 0 the list is empty: CheckCapture only announces and sets
// CaptureSize to what the card can take (2 for 7C on 2C,5D), leaving LastCapturer at 0. A card
// that takes nothing leaves "NORMAL PLAY" and a size of 0.
TEST(CheckCapture, AnnouncesTheGatheringOfTheCapturingSide) {
  const CheckCase cases[] = {
      {"opponent sweeps",
       1,
       {"3C"},
       "3D",
       {0},
       false,
       false,
       5,
       "THEY ARE GETTING XERI - GOTHERING",
       1,
       1,
       false,
       true},
      {"opponent at the top sweeps",
       3,
       {"2C", "5C"},
       "7D",
       {0, 1},
       false,
       false,
       5,
       "THEY ARE GETTING XERI - GOTHERING",
       2,
       3,
       false,
       true},
      {"partner takes part of the table",
       2,
       {"3C", "5D"},
       "3D",
       {0},
       false,
       false,
       6,
       "WE ARE GETTING CARDS - GOTHERING",
       1,
       2,
       false,
       false},
      {"partner sweeps",
       2,
       {"3C", "5D"},
       "JD",
       {0, 1},
       false,
       false,
       6,
       "WE ARE GETTING XERI - GOTHERING",
       2,
       2,
       true,
       false},
      {"aces mode: the ace takes all without a sweep",
       3,
       {"2C", "5D"},
       "AS",
       {0, 1},
       true,
       true,
       7,
       "THEY ARE GETTING CARDS - GOTHERING",
       2,
       3,
       false,
       false},
      {"standard mode: an ace taking the last ace sweeps",
       1,
       {"AC"},
       "AS",
       {0},
       false,
       false,
       7,
       "THEY ARE GETTING XERI - GOTHERING",
       1,
       1,
       false,
       true},
      {"a sweep with the hand's last card does not count",
       1,
       {"3C"},
       "3D",
       {0},
       false,
       false,
       36,
       "THEY ARE GETTING CARDS - GOTHERING",
       1,
       1,
       false,
       false},
      {"the computer lays its card down",
       2,
       {"3C"},
       "5D",
       {},
       false,
       false,
       8,
       "NORMAL PLAY",
       0,
       0,
       false,
       false},
      {"the user's card captures: the choice follows",
       0,
       {"2C", "5D"},
       "7C",
       {},
       false,
       false,
       8,
       "WE ARE GETTING CARDS - GOTHERING",
       2,
       0,
       false,
       false},
      {"the user's card captures nothing",
       0,
       {"2C", "5D"},
       "KC",
       {},
       false,
       false,
       8,
       "NORMAL PLAY",
       0,
       0,
       false,
       false},
      {"the user's ace in aces mode",
       0,
       {"2C", "5D"},
       "AC",
       {},
       true,
       false,
       8,
       "WE ARE GETTING CARDS - GOTHERING",
       2,
       0,
       false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game g = CaptureTable(c.table, c.played, c.taken, c.playedCount);
    g.CurrentSeat = c.seat;
    g.AcesMode = c.aces;
    g.AceTakesAll = c.aceTakesAll;
    CheckCapture(g);
    EXPECT_EQ(g.GameState, c.state);
    EXPECT_EQ(g.CaptureSize, c.size);
    EXPECT_EQ(g.LastCapturer, c.lastCapturer);
    EXPECT_EQ(g.WeScore.SweepFlag[0], c.weSweep);
    EXPECT_EQ(g.TheyScore.SweepFlag[0], c.theySweep);
    // Only computer seats have cards marked here; for seat 0 the marking happens after the user
    // chooses.
    if (c.seat != 0) {
      for (int i : c.taken) EXPECT_TRUE(g.TableCards[i].Taken) << i;
      // The played card counts as taken exactly when the computer's list is non-empty.
      EXPECT_EQ(g.TableCards[g.TableCount - 1].Taken, !c.taken.empty());
    }
  }
}

TEST(CheckCapture, APlayedCardAloneOnTheTableIsLeftAlone) {
  Game g = CaptureTable({}, "3D", {}, 1);
  g.CurrentSeat = 1;
  // The sentinel -1 shows that CheckCapture leaves CaptureSize untouched when the played card is
  // alone on the table.
  g.CaptureSize = -1;
  CheckCapture(g);
  EXPECT_EQ(g.GameState, "NORMAL PLAY");
  EXPECT_EQ(g.CaptureSize, -1);
}

// The list holds one real index and two outside the two-card table. Only card 0 is marked, and
// TableCards[30], which lies in the array but not on the table, stays unmarked.
TEST(ConcludeSeatCapture, IgnoresIndexesOutsideTheTable) {
  Game g = CaptureTable({"3C"}, "3D", {0, 30, -2}, 4);
  g.CurrentSeat = 1;
  EXPECT_EQ(ConcludeSeatCapture(g), 3);
  EXPECT_TRUE(g.TableCards[0].Taken);
  EXPECT_FALSE(g.TableCards[30].Taken);
}

// SweepFlag holds four entries per side, and StartTurn lowers all of them whatever they held
// before.
TEST(StartTurn, ClearsEverySweepFlag) {
  Game g;
  g.WeScore.SweepFlag = {true, true, false, true};
  g.TheyScore.SweepFlag = {true, false, true, false};
  StartTurn(g);
  EXPECT_THAT(g.WeScore.SweepFlag, ::testing::Each(false));
  EXPECT_THAT(g.TheyScore.SweepFlag, ::testing::Each(false));
}

// Even seats belong to our side and odd seats to theirs. A default Game has LastCapturer 0, so a
// hand with no capture gives the remainders to us.
TEST(AwardRemainders, GoToTheLastCapturersSide) {
  const char* expected[4] = {"OUR REMAINDERS", "THEIR REMAINDERS", "OUR REMAINDERS", "THEIR REMAINDERS"};
  for (int seat = 0; seat < 4; ++seat) {
    Game g;
    g.LastCapturer = seat;
    AwardRemainders(g);
    EXPECT_EQ(g.GameState, expected[seat]) << seat;
  }
  Game nobody;  // nobody captured in the hand
  AwardRemainders(nobody);
  EXPECT_EQ(nobody.GameState, "OUR REMAINDERS");
}

// Five cards lie on places 4,0,7,2,13, and the 2C, 4C and the played 6D are taken. AC and 3C must
// shift down to indexes 0 and 1 keeping places 4 and 7. Places 0, 2 and 13 become free, TableCodes
// is rebuilt to match, and records 2 to 4 end hidden and not taken.
TEST(PackTable, KeepsTheRemainingCardsInOrderAndTheirPlaces) {
  Game g;
  LayTable(g, {"AC", "2C", "3C", "4C"});
  AddToTable(g, Code("6D"));
  const int slots[5] = {4, 0, 7, 2, 13};
  for (int i = 0; i < 5; ++i) g.TableCards[i].Slot = slots[i];
  // AddToTable marked places 0 to 4, so the marks are cleared and set again to match the
  // reassigned Slot values exactly.
  for (auto& s : g.TableSlots) s.Used = false;
  for (int s : slots) g.TableSlots[s].Used = true;
  g.TableCards[1].Taken = true;  // the 2 and 4 taken by the six
  g.TableCards[3].Taken = true;
  g.TableCards[4].Taken = true;
  PackTable(g);
  ASSERT_EQ(g.TableCount, 2);
  ASSERT_EQ(g.TableCodeCount, 2);
  EXPECT_EQ(g.TableCards[0].Code, Code("AC"));
  EXPECT_EQ(g.TableCards[1].Code, Code("3C"));
  EXPECT_EQ(g.TableCards[1].Slot, 7);
  EXPECT_EQ(g.TableCodes[0], Code("AC"));
  EXPECT_EQ(g.TableCodes[1], Code("3C"));
  EXPECT_TRUE(g.TableSlots[4].Used);
  EXPECT_TRUE(g.TableSlots[7].Used);
  EXPECT_FALSE(g.TableSlots[0].Used);
  EXPECT_FALSE(g.TableSlots[2].Used);
  EXPECT_FALSE(g.TableSlots[13].Used);
  for (int i = 2; i < 5; ++i) {
    EXPECT_FALSE(g.TableCards[i].Visible) << i;
    EXPECT_FALSE(g.TableCards[i].Taken) << i;
  }
}

// Both AC and 2C lie on place 0. Taking 2C must not free a place AC still occupies, while place 5
// of the taken 2D may be freed.
TEST(PackTable, ASharedPlaceStaysUsedWhileACardLiesOnIt) {
  Game g;
  LayTable(g, {"AC", "2C"});
  AddToTable(g, Code("2D"));
  g.TableCards[0].Slot = 0;
  g.TableCards[1].Slot = 0;  // every place was taken, so the card shares place 0
  g.TableCards[2].Slot = 5;
  g.TableCards[1].Taken = true;
  g.TableCards[2].Taken = true;
  PackTable(g);
  EXPECT_EQ(g.TableCount, 1);
  EXPECT_TRUE(g.TableSlots[0].Used);
}

// Nothing survives, so both counts drop to 0 and every place used is released.
TEST(PackTable, TakingEverythingEmptiesTheTable) {
  Game g;
  LayTable(g, {"AC", "2C", "5D"});
  for (int i = 0; i < 3; ++i) g.TableCards[i].Taken = true;
  PackTable(g);
  EXPECT_EQ(g.TableCount, 0);
  EXPECT_EQ(g.TableCodeCount, 0);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(g.TableSlots[i].Used);
}

}  // namespace
}  // namespace quindora
