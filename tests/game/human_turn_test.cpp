// The user's turn: picking a hand card among overlapping ones, and choosing a capture with left and
// right clicks, covered cards included.
#include "engine_fixture.h"

namespace quindora::testing {
namespace {

using ::testing::ElementsAre;

class HumanTurnTest : public EngineTest {
 protected:
  void SetUp() override { NewGame(); }

  // The user plays hand place 0 onto the position's table and the capture choice opens.
  void PlayIntoChoice() {
    Frame(ClickHand(0));
    ASSERT_GE(RunUntil([&] { return GM::IsUserChoicePhase(g.GameState); }), 0) << g.GameState;
  }

  void ClickCard(int index, int button = GM::kLeftButton) {
    const CardRecord& c = g.TableCards[index];
    Frame(Click(button, static_cast<int>(c.X) + c.Width / 2, static_cast<int>(c.Y) + c.Height / 2));
  }

  // A capture choice set up directly: these cards on these places, the played card last.
  void Choice(const std::vector<std::pair<std::string_view, int>>& cards, std::string_view played,
              int playedSlot) {
    Position({{{}, {}, {}, {}}}, {}, 1, 5);
    for (auto [name, slot] : cards) LayCard(Code(name), slot);
    LayCard(Code(played), playedSlot);
    g.CurrentSeat = 0;
    g.GameState = GM::Phase::WeCardsGathering;
  }
};

struct HitCase {
  int x;
  int y;
  int place;
};

class HandHitTest : public HumanTurnTest, public ::testing::WithParamInterface<HitCase> {};

// Places 0, 1, 2 of the Royal deck lie at x 5, 63 and 121, 91 wide: the higher place wins where
// they overlap, and the edges themselves are outside.
TEST_P(HandHitTest, HigherPlaceWinsAndEdgesAreOutside) {
  Position({{{"2C", "3C", "4C"}, {}, {}, {}}}, {}, 0, 0);
  const HitCase& c = GetParam();
  EXPECT_EQ(GM::HandHit(g, c.x, c.y), c.place);
  EXPECT_EQ(g.ClickTaken, c.place >= 0);
  EXPECT_EQ(g.HumanPlayed, c.place >= 0);
}

INSTANTIATE_TEST_SUITE_P(Points, HandHitTest,
                         ::testing::Values(HitCase{30, 500, 0}, HitCase{80, 500, 1}, HitCase{130, 500, 2},
                                           HitCase{63, 500, 0}, HitCase{5, 500, -1}, HitCase{211, 500, 2},
                                           HitCase{212, 500, -1}, HitCase{30, 420, -1}, HitCase{30, 570, 0},
                                           HitCase{30, 571, -1}));

TEST_F(HumanTurnTest, HandHitSkipsEmptyAndMovingPlaces) {
  Position({{{"2C", "3C", "4C"}, {}, {}, {}}}, {}, 0, 0);
  g.HandCards[0][1].Visible = false;
  g.HandCards[0][2].Moving = true;
  EXPECT_EQ(GM::HandHit(g, 130, 500), -1);  // place 1 is empty and place 2 moves
  EXPECT_EQ(GM::HandHit(g, 80, 500), 0);
}

TEST_F(HumanTurnTest, SingleCardOfTheSameValueMustBeTaken) {
  Position({{{"7H"}, {}, {}, {}}}, {"3C", "4C", "7C"}, 0, 4);
  PlayIntoChoice();
  ClickCard(0);
  ClickCard(1);
  EXPECT_FALSE(g.CaptureReady) << "3 + 4 while a 7 lies on the table";
  EXPECT_THAT(Selected(), ElementsAre(0, 1));
  ClickCard(0, GM::kRightButton);
  ClickCard(1, GM::kRightButton);
  ClickCard(2);
  EXPECT_THAT(Captured(), ElementsAre(2));
  EXPECT_TRUE(g.TableCards[2].Taken);
  EXPECT_FALSE(g.TableCards[0].Taken);
}

TEST_F(HumanTurnTest, SumCompletesAtTheClickThatMakesIt) {
  Position({{{"7H"}, {}, {}, {}}}, {"2C", "5C", "KD"}, 0, 4);
  PlayIntoChoice();
  ClickCard(0);
  EXPECT_FALSE(g.CaptureReady);
  ClickCard(1);
  EXPECT_THAT(Captured(), ElementsAre(0, 1));
  EXPECT_THAT(Selected(), ElementsAre());
}

TEST_F(HumanTurnTest, RightClickOnAWrongCardCanCompleteTheCapture) {
  Position({{{"7H"}, {}, {}, {}}}, {"2C", "3C", "5C"}, 0, 4);
  PlayIntoChoice();
  ClickCard(0);
  ClickCard(1);
  ClickCard(2);  // 2 + 3 + 5 = 10
  EXPECT_FALSE(g.CaptureReady);
  ClickCard(1, GM::kRightButton);  // leaves 2 + 5
  EXPECT_THAT(Captured(), ElementsAre(0, 2));
}

TEST_F(HumanTurnTest, UsersSweepIsRecognisedWhenTheGatheringLands) {
  Position({{{"7H"}, {}, {}, {}}}, {"3D", "4D"}, 0, 4);
  PlayIntoChoice();
  ClickCard(0);
  ClickCard(1);
  std::vector<std::string> phases{g.GameState};
  for (int n = 0; n < 500 && !InPhase(GM::Phase::NormalPlay); ++n) {
    Frame();
    if (g.GameState != phases.back()) phases.push_back(g.GameState);
  }
  EXPECT_THAT(phases, ElementsAre(GM::Phase::WeCardsGathering, GM::Phase::WeXeri, GM::Phase::NormalPlay));
  EXPECT_EQ(g.WeScore.Sweeps, 1);
  EXPECT_EQ(g.WeSweepMarks[0].Code, Code("7H"));
  EXPECT_EQ(g.WeCount, 3);
  EXPECT_EQ(g.LastCapturer, 0);
}

TEST_F(HumanTurnTest, AceTakesTheWholeTableOnAnyClick) {
  Position({{{"AH"}, {}, {}, {}}}, {"3D", "4D"}, 0, 4);
  PlayIntoChoice();
  Frame(Click(GM::kRightButton, 700, 20));  // nowhere near a card
  EXPECT_THAT(Captured(), ElementsAre(0, 1, 2));
  ASSERT_GE(RunUntil([&] { return InPhase(GM::Phase::NormalPlay); }), 0);
  EXPECT_EQ(g.WeScore.Sweeps, 0) << "the ace takes the table without a sweep";
  EXPECT_EQ(g.WeCount, 3);
}

TEST_F(HumanTurnTest, StandardModeAceNeedsAnAce) {
  NewGame(false, false);
  Position({{{"AH"}, {}, {}, {}}}, {"4D"}, 0, 4);
  Frame(ClickHand(0));
  ASSERT_GE(RunUntil([&] { return g.PlayedCount == 5 && InPhase(GM::Phase::NormalPlay); }), 0);
  EXPECT_EQ(g.TableCount, 2);
  EXPECT_EQ(g.WeCount, 0);
}

TEST_F(HumanTurnTest, ClicksPassOverCardsTheyCannotChangeToReachAStack) {
  // Places from 13 on all lie at (0, 0): 5C under 2C under 3C. The single 5 must be taken.
  Choice({{"5C", 13}, {"2C", 14}, {"3C", 15}}, "5H", 0);
  GM::CaptureClick(g, GM::kLeftButton, 40, 40, true);
  EXPECT_THAT(Selected(), ElementsAre(2));
  GM::CaptureClick(g, GM::kLeftButton, 40, 40, true);  // the top card is selected already: the next one
  EXPECT_THAT(Selected(), ElementsAre(1, 2));
  GM::CaptureClick(g, GM::kLeftButton, 40, 40, true);
  EXPECT_THAT(Selected(), ElementsAre(0, 1, 2));
  GM::CaptureClick(g, GM::kRightButton, 40, 40, true);
  EXPECT_THAT(Selected(), ElementsAre(0, 1));
  GM::CaptureClick(g, GM::kRightButton, 40, 40, true);
  EXPECT_TRUE(g.CaptureReady);
  EXPECT_THAT(Captured(), ElementsAre(0));
}

TEST_F(HumanTurnTest, AButtonHeldForManyFramesChangesOneCardOfAStack) {
  // 5C under 2C under 3C at the same corner; the single 5 must be taken, so no pair completes.
  Choice({{"5C", 13}, {"2C", 14}, {"3C", 15}}, "5H", 0);
  const auto press = [&](int button) {
    Frame(Click(button, 40, 40));
    for (int n = 0; n < 8; ++n) Frame(Hold(button, 40, 40));
    Frame();  // released
  };
  press(GM::kLeftButton);
  EXPECT_THAT(Selected(), ElementsAre(2)) << "one long click selects the top card only";
  press(GM::kLeftButton);
  EXPECT_THAT(Selected(), ElementsAre(1, 2)) << "a second click reaches the card beneath";
  press(GM::kRightButton);
  EXPECT_THAT(Selected(), ElementsAre(1)) << "one long right click deselects one card";
  EXPECT_FALSE(g.CaptureReady);
}

TEST_F(HumanTurnTest, AClickShorterThanAFrameCountsOnce) {
  Choice({{"5C", 13}, {"2C", 14}, {"3C", 15}}, "5H", 0);
  GM::InputSnapshot tap;  // went down and up again between two frames
  tap.MouseX = 40;
  tap.MouseY = 40;
  tap.ButtonPressed[GM::kLeftButton] = true;
  Frame(tap);
  EXPECT_THAT(Selected(), ElementsAre(2));
  Frame(tap);
  EXPECT_THAT(Selected(), ElementsAre(1, 2));
}

TEST_F(HumanTurnTest, ClicksReachTheCardUnderPlacesNineToTwelve) {
  // Thirteen cards on places 0..12 in order; the 5 on place 4 is wholly covered by places 9..12.
  const std::vector<std::string_view> names = {"AC", "2C", "3C", "4C", "5C", "6C", "7C",
                                               "JC", "QC", "KC", "AD", "2D", "3D"};
  std::vector<std::pair<std::string_view, int>> cards;
  for (int i = 0; i < static_cast<int>(names.size()); ++i) cards.push_back({names[i], i});
  Choice(cards, "5H", 13);
  const CardRecord& four = g.TableCards[4];
  for (int x = static_cast<int>(four.X) + 1; x < four.X + four.Width; ++x) {
    for (int y = static_cast<int>(four.Y) + 1; y < four.Y + four.Height; ++y) {
      bool covered = false;
      for (int i = 9; i <= 12; ++i) {
        const CardRecord& c = g.TableCards[i];
        covered = covered || (c.X < x && x < c.X + c.Width && c.Y < y && y < c.Y + c.Height);
      }
      ASSERT_TRUE(covered) << x << "," << y;
    }
  }
  const int cx = static_cast<int>(four.X) + four.Width / 2;
  const int cy = static_cast<int>(four.Y) + four.Height / 2;
  for (int n = 0; n < 5; ++n) GM::CaptureClick(g, GM::kLeftButton, cx, cy, true);
  EXPECT_THAT(Selected(), ElementsAre(4, 9, 10, 11, 12));
  for (int n = 0; n < 4 && !g.CaptureReady; ++n) GM::CaptureClick(g, GM::kRightButton, cx, cy, true);
  EXPECT_TRUE(g.CaptureReady);
  EXPECT_THAT(Captured(), ElementsAre(4));
}

TEST_F(HumanTurnTest, WithoutOverlapAClickThatChangesNothingStillDoesNothing) {
  Choice({{"2C", 0}, {"3C", 2}}, "7H", 3);
  const CardRecord& two = g.TableCards[0];
  const int x = static_cast<int>(two.X) + 40;
  const int y = static_cast<int>(two.Y) + 40;
  GM::CaptureClick(g, GM::kRightButton, x, y, true);
  EXPECT_THAT(Selected(), ElementsAre());
  GM::CaptureClick(g, GM::kLeftButton, x, y, true);
  GM::CaptureClick(g, GM::kLeftButton, x, y, true);
  EXPECT_THAT(Selected(), ElementsAre(0));
  GM::CaptureClick(g, GM::kLeftButton, 790, 590, true);
  EXPECT_THAT(Selected(), ElementsAre(0));
  EXPECT_FALSE(g.CaptureReady);
}

TEST_F(HumanTurnTest, ThePlayedCardItselfIsNeverSelected) {
  // The played card lies on top of the only candidate; clicks go through it.
  Choice({{"7C", 13}}, "7H", 14);
  GM::CaptureClick(g, GM::kRightButton, 40, 40, true);
  EXPECT_FALSE(g.TableCards[1].Selected);
  GM::CaptureClick(g, GM::kLeftButton, 40, 40, true);
  EXPECT_THAT(Captured(), ElementsAre(0));
}

}  // namespace
}  // namespace quindora::testing
