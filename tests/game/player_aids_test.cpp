// The player's aids on exact tables: which cards the hint marks, where the keyboard focus goes, and the
// values the guides read.
#include "game/player_aids.h"

#include "engine_fixture.h"

namespace quindora::testing {
namespace {

using ::testing::ElementsAreArray;

// The set bits of a mask, lowest first.
std::vector<int> Bits(std::uint64_t mask) {
  std::vector<int> out;
  for (int i = 0; i < 64; ++i) {
    if (mask & (std::uint64_t{1} << i)) out.push_back(i);
  }
  return out;
}

class PlayerAidsTest : public EngineTest {
 protected:
  void SetUp() override { NewGame(); }

  // The user's capture choice: these table cards on places 0, 1, 2, ..., then the played card.
  void Choice(const std::vector<std::string_view>& table, std::string_view played) {
    Position({{{}, {}, {}, {}}}, table, 1, 5);
    LayCard(Code(played), Card_Module::FindFreeSlot(g));
    g.CurrentSeat = 0;
    g.GameState = GM::Phase::WeCardsGathering;
  }
};

struct TableHintCase {
  const char* name;
  bool acesMode;
  std::vector<std::string_view> table;
  std::string_view played;
  std::vector<int> marked;
};

class TableHintTest : public PlayerAidsTest, public ::testing::WithParamInterface<TableHintCase> {};

TEST_P(TableHintTest, MarksTheCardsOfLegalCaptures) {
  const TableHintCase& c = GetParam();
  NewGame(false, c.acesMode);
  Choice(c.table, c.played);
  EXPECT_THAT(Bits(GM::HintTableCards(g)), ElementsAreArray(c.marked)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, TableHintTest,
    ::testing::Values(
        TableHintCase{"a single match goes before every sum", true, {"3C", "4C", "7C", "7S"}, "7H", {2, 3}},
        TableHintCase{
            "no single: every card of a sum", true, {"2C", "5C", "3C", "4D", "KD"}, "7H", {0, 1, 2, 3}},
        TableHintCase{"a card in no sum is left out", true, {"2C", "5C", "6C"}, "7H", {0, 1}},
        TableHintCase{"sums of five cards count too",
                      true,
                      {"AC", "AD", "AH", "AS", "2C", "KD"},
                      "6H",
                      {0, 1, 2, 3, 4}},
        TableHintCase{"the aces-mode ace takes the whole table", true, {"3C", "KD"}, "AH", {0, 1}},
        TableHintCase{"in the standard game an ace takes an ace", false, {"3C", "AD", "KD"}, "AH", {1}},
        TableHintCase{"court cards by value", true, {"3C", "5D", "QC"}, "KH", {}},
        TableHintCase{"king takes queen plus ace", true, {"AC", "QC", "JD", "2S"}, "KH", {0, 1, 2, 3}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct HandHintCase {
  const char* name;
  bool acesMode;
  std::vector<std::string_view> hand;
  std::vector<std::string_view> table;
  std::vector<int> marked;
};

class HandHintTest : public PlayerAidsTest, public ::testing::WithParamInterface<HandHintCase> {};

TEST_P(HandHintTest, MarksTheHandCardsThatCapture) {
  const HandHintCase& c = GetParam();
  NewGame(false, c.acesMode);
  Position({{c.hand, {}, {}, {}}}, c.table, 0, 4);
  EXPECT_THAT(Bits(GM::HintHandCards(g)), ElementsAreArray(c.marked)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Hands, HandHintTest,
    ::testing::Values(HandHintCase{"a match and a sum", true, {"7H", "2C", "KD"}, {"3C", "4C", "6D"}, {0, 2}},
                      HandHintCase{"nothing to take", true, {"7H", "2C", "KD"}, {"3C", "5C"}, {}},
                      HandHintCase{"the aces-mode ace takes any table", true, {"AH", "2C"}, {"KD"}, {0}},
                      HandHintCase{"a plain ace needs an ace", false, {"AH", "2C"}, {"KD"}, {}},
                      HandHintCase{"an empty table takes nothing", true, {"AH", "7C"}, {}, {}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(PlayerAidsTest, HandFocusStepsOverEmptyPlacesAndStopsAtTheEnds) {
  Position({{{"2C", "3C", "4C"}, {}, {}, {}}}, {}, 0, 0);
  g.HandCards[0][1].Visible = false;
  EXPECT_EQ(GM::StepHandFocus(g, 0, 1), 2);
  EXPECT_EQ(GM::StepHandFocus(g, 2, 1), 2);
  EXPECT_EQ(GM::StepHandFocus(g, 2, -1), 0);
  EXPECT_EQ(GM::StepHandFocus(g, 0, -1), 0);
  EXPECT_EQ(GM::StepHandFocus(g, 1, 1), 0) << "from an empty place: the first card";
  EXPECT_EQ(GM::NthHandCard(g, 1), 2);
  EXPECT_EQ(GM::NthHandCard(g, 2), -1);
}

// Entries 0..3 lie on places 0 (195, 203), 1 (336, 39), 2 (477, 203) and 3 (336, 359): left of, above,
// right of and below the played card on place 4 (336, 203).
TEST_F(PlayerAidsTest, ArrowsGoToTheNearestCardThatWayAndTabGoesRound) {
  Choice({"2C", "3C", "4C", "5C"}, "KH");
  struct Move {
    int from, dx, dy, to;
  };
  for (const Move m : {Move{0, 1, 0, 2}, Move{2, -1, 0, 0}, Move{0, -1, 0, 0}, Move{0, 0, 1, 3},
                       Move{3, 0, -1, 1}, Move{1, 0, -1, 1}, Move{1, 0, 1, 3}, Move{0, 0, -1, 1}}) {
    EXPECT_EQ(GM::TableFocusToward(g, m.from, m.dx, m.dy), m.to)
        << "from " << m.from << " by (" << m.dx << ", " << m.dy << ")";
  }
  // On screen: 1 on top, then 0 and 2, then 3.
  EXPECT_EQ(GM::StepTableFocus(g, 3, 1), 1);
  EXPECT_EQ(GM::StepTableFocus(g, 1, -1), 3);
  g.TableCards[2].Visible = false;
  EXPECT_EQ(GM::StepTableFocus(g, 0, 1), 3) << "a hidden card is passed over";
  EXPECT_EQ(GM::StepTableFocus(g, -1, 1), 1);
  EXPECT_EQ(GM::StepTableFocus(g, -1, -1), 3);
}

// Tab reads the table as the player does, whatever order the cards were laid in: rows top to bottom,
// each row left to right, even when the random spread of a laid card puts a card of a row a little
// higher than its left neighbour.
TEST_F(PlayerAidsTest, TabFollowsTheCardsOnScreen) {
  // Places 0..8: (195, 203) (336, 39) (477, 203) (336, 359) (336, 203) (477, 359) (195, 359) (477, 39)
  // (195, 39); the played card lies on place 9.
  Choice({"AC", "2C", "3C", "4C", "5C", "6C", "7C", "JC", "QC"}, "KH");
  g.TableCards[0].Y += 8;  // the left card of the middle row, the lowest of its row
  g.TableCards[2].Y += 3;
  g.TableCards[7].X += 12;
  g.TableCards[8].Y += 8;
  const std::vector<int> screen = {8, 1, 7, 0, 4, 2, 6, 3, 5};
  EXPECT_THAT(GM::TableScreenOrder(g), ElementsAreArray(screen));
  std::vector<int> forward, backward;
  for (int i = GM::StepTableFocus(g, -1, 1); forward.size() < screen.size(); i = GM::StepTableFocus(g, i, 1)) {
    forward.push_back(i);
  }
  for (int i = GM::StepTableFocus(g, -1, -1); backward.size() < screen.size();
       i = GM::StepTableFocus(g, i, -1)) {
    backward.insert(backward.begin(), i);
  }
  EXPECT_THAT(forward, ElementsAreArray(screen));
  EXPECT_THAT(backward, ElementsAreArray(screen));
  EXPECT_EQ(GM::StepTableFocus(g, 5, 1), 8) << "round to the top";
}

TEST_F(PlayerAidsTest, SettlingNotesTheSingleCardARefusedSumMustLeave) {
  Choice({"3C", "4C", "7C"}, "7H");
  GM::SettleAids(g);
  EXPECT_EQ(g.Aids.SingleToTake, 0);
  g.TableCards[0].Selected = true;
  g.TableCards[1].Selected = true;
  GM::SettleAids(g);
  EXPECT_EQ(g.Aids.SingleToTake, 7);
  g.TableCards[1].Selected = false;
  GM::SettleAids(g);
  EXPECT_EQ(g.Aids.SingleToTake, 0) << "3 alone does not add up";
}

// What the status line says the table waits for, by state: the choice's running sum against the played
// card, the aces-mode ace, and why a selection is refused.
TEST_F(PlayerAidsTest, TheStatusNamesWhatTheTableWaitsFor) {
  struct StatusCase {
    const char* name;
    bool acesMode;
    std::vector<std::string_view> table;
    std::string_view played;
    std::vector<int> selected;
    GuideStatus status;
    int sum;
  };
  const std::vector<StatusCase> cases = {
      {"nothing chosen yet", true, {"2C", "3C", "5C"}, "6H", {}, GuideStatus::ChooseCards, 0},
      {"a running sum", true, {"2C", "3C", "5C"}, "6H", {1}, GuideStatus::ChooseCards, 3},
      {"more than the card", true, {"2C", "QC", "5C"}, "6H", {1}, GuideStatus::SumTooHigh, 9},
      {"a single card must go", true, {"3C", "4C", "7C"}, "7H", {0, 1}, GuideStatus::SingleMustGo, 7},
      {"the aces-mode ace", true, {"3C", "4C"}, "AH", {}, GuideStatus::AceTakesTable, 0},
      {"an ordinary ace", false, {"AC", "4C"}, "AH", {}, GuideStatus::ChooseCards, 0},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    NewGame(false, c.acesMode);
    Choice(c.table, c.played);
    for (int i : c.selected) g.TableCards[i].Selected = true;
    GM::SettleAids(g);
    EXPECT_EQ(g.Aids.Status, c.status);
    EXPECT_EQ(g.Aids.StatusSum, c.sum);
    EXPECT_EQ(g.Aids.StatusValue, Card_Module::CardValue(Code(c.played)));
  }
}

// On the user's turn: "Your turn", until H finds no card that captures; a new turn starts afresh.
TEST_F(PlayerAidsTest, TheTurnsStatusAndHsAnswer) {
  Position({{{"2C", "3C"}, {}, {}, {}}}, {"KD"}, 0, 4);
  GM::SettleAids(g);
  EXPECT_EQ(g.Aids.Status, GuideStatus::YourTurn);
  GM::InputSnapshot h;
  h.KeyPressed[GM::kKeyH] = true;
  GM::RunFrame(g, s, h);
  EXPECT_EQ(g.Aids.Status, GuideStatus::NoCapture);
  EXPECT_TRUE(g.Aids.NoCaptureNoted);
  Position({{{"2C", "3C"}, {}, {}, {}}}, {"KD"}, 1, 4);
  GM::SettleAids(g);
  EXPECT_EQ(g.Aids.Status, GuideStatus::None) << "another seat's turn";
  EXPECT_FALSE(g.Aids.NoCaptureNoted);
  Position({{{"2C", "KC"}, {}, {}, {}}}, {"KD"}, 0, 4);
  GM::RunFrame(g, s, h);
  EXPECT_EQ(g.Aids.Status, GuideStatus::YourTurn) << "the king can capture: H marks it instead";
}

TEST_F(PlayerAidsTest, HintMarksGoWhenTheirChoiceIsMade) {
  Choice({"3C", "4C"}, "7H");
  g.Aids.HintTable = GM::HintTableCards(g);
  g.Aids.FocusTable = 1;
  GM::SettleAids(g);
  EXPECT_NE(g.Aids.HintTable, 0u);
  EXPECT_EQ(g.Aids.FocusTable, 1);
  g.CaptureReady = true;
  GM::SettleAids(g);
  EXPECT_EQ(g.Aids.HintTable, 0u);
  EXPECT_EQ(g.Aids.FocusTable, -1);
}

TEST_F(PlayerAidsTest, TheCardJustPlayedIsNotedUntilANewHand) {
  Position({{{"2C"}, {"3C"}, {"4C"}, {"5C"}}}, {"KD"}, 1, 4);
  ASSERT_GE(RunUntil([&] { return g.PlayedCount == 5; }), 0);
  EXPECT_EQ(g.Aids.LastPlayedCode, Code("3C"));
  ASSERT_GE(RunUntil([&] { return g.HumanAwaited; }), 0);
  Frame(ClickHand(0));
  ASSERT_GE(RunUntil([&] { return g.PlayedCount == 8; }), 0);
  EXPECT_EQ(g.Aids.LastPlayedCode, Code("2C"));
  g.GameState = GM::Phase::EndOfMatch;
  Frame(Click(GM::kLeftButton, 400, 300));
  EXPECT_EQ(g.Aids.LastPlayedCode, kNoCard);
}

}  // namespace
}  // namespace quindora::testing
