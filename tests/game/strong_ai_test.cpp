// Tests of the stronger computer level: it reads only what its seat sees, repeats itself for a seed, plays
// legal captures, spreads its thinking over frames, and hands its choice to the phase machine.
#include "game/strong_ai.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>

#include "seat_view_fixture.h"

namespace quindora::testing {
namespace {

using VELMO_AI::SeatView;
using VELMO_AI::StrongBudget;

TEST(StrongAi, ChoosesAlikeInGamesThatLookAlikeToItsSeat) {
  int otherwiseDifferent = 0;
  for (const Game& g : MixedPositions()) {
    const int seat = g.CurrentSeat;
    const Game h = UnseenDealtAgain(g, seat, 100 + g.PlayedCount);
    ASSERT_EQ(VELMO_AI::ViewOf(g, seat), VELMO_AI::ViewOf(h, seat));
    ASSERT_TRUE(RecordDealsTheHands(g));
    ASSERT_TRUE(RecordDealsTheHands(h)) << "the deal record still tells where the hidden cards were";
    if (g.HandCodes != h.HandCodes || g.DeckOrder != h.DeckOrder) ++otherwiseDifferent;
    SCOPED_TRACE("played " + std::to_string(g.PlayedCount) + ", seat " + std::to_string(seat));
    EXPECT_EQ(StrongChoiceIn(g, seat, 21), StrongChoiceIn(h, seat, 21));
  }
  EXPECT_GT(otherwiseDifferent, 100) << "the unseen cards were hardly moved";
}

TEST(StrongAi, ASeedRepeatsTheChoiceAndFramesDoNotChangeIt) {
  const StrongBudget budget;
  int frames = 0;
  for (const Game& position : Positions(true, 1, 8)) {
    const int seat = position.CurrentSeat;
    Game g = position;
    g.SideLevel = {AiLevel::Strong, AiLevel::Strong};
    g.AiSeed = 5;
    const SeatView view = VELMO_AI::ViewOf(g, seat);
    const auto atOnce = VELMO_AI::ChooseStrong(view, VELMO_AI::ChoiceSeed(g.AiSeed, view));
    const auto again = VELMO_AI::ChooseStrong(view, VELMO_AI::ChoiceSeed(g.AiSeed, view));
    EXPECT_EQ(atOnce.Card, again.Card);
    EXPECT_EQ(atOnce.Capture.Size, again.Capture.Size);

    const VELMO_AI::StrongSearch search(view, 0);
    std::optional<int> k;
    int steps = 0;
    while (!k) {
      k = VELMO_AI::ChooseMoveStep(g, seat);
      ++steps;
      ASSERT_LE(steps, budget.Samples) << "the choice never ends";
    }
    EXPECT_FALSE(g.Thinking.Active);
    EXPECT_EQ(*k, atOnce.Card);
    EXPECT_EQ(g.CaptureCount, atOnce.Capture.Size);
    EXPECT_TRUE(std::equal(g.CaptureList.begin(), g.CaptureList.begin() + g.CaptureCount,
                           atOnce.Capture.Cards.begin()));
    // A choice between several pairs is shared out over frames; a single pair needs no thought.
    const int expectedSteps =
        search.PairCount() > 1 ? (budget.Samples + budget.SamplesPerStep - 1) / budget.SamplesPerStep : 1;
    EXPECT_EQ(steps, expectedSteps) << search.PairCount() << " pairs";
    frames += steps;
  }
  EXPECT_GT(frames, 36) << "no choice was spread over frames";
}

TEST(StrongAi, EveryChoiceIsALegalPlayByTheRules) {
  for (const Game& position : MixedPositions()) {
    const int seat = position.CurrentSeat;
    const Played p = StrongChoiceIn(position, seat, 9);
    SCOPED_TRACE("played " + std::to_string(position.PlayedCount) + ", seat " + std::to_string(seat));
    // The card comes from the seat's hand ...
    const auto hand = position.HandCodes[seat];
    ASSERT_NE(std::find(hand.begin(), hand.begin() + position.HandCount[seat], p.card),
              hand.begin() + position.HandCount[seat]);
    // ... and the capture is one the rules allow the user for the same card on the same table.
    Game t = position;
    AddToTable(t, p.card);
    const int others = t.TableCount - 1;
    if (t.AcesMode && Card_Module::CardValue(p.card) == 1) {
      EXPECT_TRUE(p.aceTakesAll);
      std::vector<int> all(others);
      std::iota(all.begin(), all.end(), 0);
      EXPECT_EQ(p.capture, all);
    } else if (p.capture.empty()) {
      EXPECT_EQ(Card_Module::CanCapture(t), 0) << "a card that can capture is laid down";
    } else {
      EXPECT_FALSE(p.aceTakesAll);
      for (int i : p.capture) {
        ASSERT_LT(i, others);
        t.TableCards[i].Selected = true;
      }
      EXPECT_TRUE(Card_Module::SelectionIsLegal(t));
    }
  }
}

// The phase machine asks the stronger player once per frame; the table is drawn in between, and the
// card it finally plays is the one it would choose at once.
class StrongTurnTest : public EngineTest {};

TEST_F(StrongTurnTest, ThinksOverSeveralFramesThenPlaysItsChoice) {
  NewGame();
  Position({{{"2C"}, {"7D", "3S", "KC"}, {"4H"}, {"5S"}}}, {"3C", "4D", "7C"}, 1, 4);
  g.SideLevel = {AiLevel::Normal, AiLevel::Strong};
  g.AiSeed = 11;
  Game atOnce = g;
  atOnce.CurrentSeat = 1;
  const int expected = atOnce.HandCodes[1][VELMO_AI::ChooseMove(atOnce, 1)];

  int thinkingFrames = 0;
  while (!AnyMovingHand(1)) {
    Frame();
    if (g.Thinking.Active) {
      ++thinkingFrames;
      EXPECT_EQ(g.CurrentSeat, 1) << "the turn stays with the thinking seat";
    }
    ASSERT_LT(thinkingFrames, 100);
  }
  const StrongBudget budget;
  EXPECT_EQ(thinkingFrames, (budget.Samples + budget.SamplesPerStep - 1) / budget.SamplesPerStep - 1);
  EXPECT_EQ(g.HandCards[1][g.AiSlot].Code, expected);
}

TEST_F(StrongTurnTest, TheNormalLevelPlaysInTheFrameItsTurnStarts) {
  NewGame();
  Position({{{"2C"}, {"7D", "3S", "KC"}, {"4H"}, {"5S"}}}, {"3C", "4D", "7C"}, 1, 4);
  Frame();
  EXPECT_TRUE(AnyMovingHand(1));
  EXPECT_FALSE(g.Thinking.Active);
}

// ---- Whole hands with stronger seats: every card in one place at every frame, every hand ends ----

struct StrongSoakCase {
  const char* name;
  bool acesMode;
  AiLevel we;
  AiLevel they;
  int hands = 12;
};

class StrongSoakTest : public EngineTest, public ::testing::WithParamInterface<StrongSoakCase> {};

TEST_P(StrongSoakTest, EveryHandEndsWithTheWholePackAccountedFor) {
  const StrongSoakCase& c = GetParam();
  NewGame(false, c.acesMode, 31);
  g.SideLevel = {c.we, c.they};
  g.AiSeed = 17;
  GM::ComputerSeat0 seat0;
  for (int hand = 0; hand < c.hands; ++hand) {
    int frames = 0;
    while (!InPhase(GM::Phase::EndOfMatch)) {
      GM::InputSnapshot in;
      seat0.Act(g, in);
      Frame(in);
      if (InPhase(GM::Phase::Paused)) s.Now = std::max(s.Now, g.PauseStart + g.PauseLength + 1);
      ASSERT_EQ(PackFault(g), "") << "hand " << hand << " frame " << frames << " in " << g.GameState;
      ASSERT_LT(++frames, 20000) << "hand " << hand << " stuck in " << g.GameState;
    }
    EXPECT_EQ(g.PlayedCount, 36);
    EXPECT_EQ(g.WeCount + g.TheyCount, kPackSize);
    EXPECT_FALSE(g.Thinking.Active);
    Frame(Click(GM::kLeftButton, 400, 300));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, StrongSoakTest,
    ::testing::Values(StrongSoakCase{"StrongWeQuindora", true, AiLevel::Strong, AiLevel::Normal},
                      StrongSoakCase{"StrongTheyVelmo", false, AiLevel::Normal, AiLevel::Strong},
                      StrongSoakCase{"AllStrongVelmo", false, AiLevel::Strong, AiLevel::Strong},
                      // The expert thinks longest: fewer hands.
                      StrongSoakCase{"ExpertWeQuindora", true, AiLevel::Expert, AiLevel::Strong, 4},
                      StrongSoakCase{"ExpertTheyVelmo", false, AiLevel::Normal, AiLevel::Expert, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The stronger level wins more: seeded hands against the normal level, each side strong in turn ----

struct StrengthCase {
  const char* name;
  bool acesMode;
};

class StrengthTest : public EngineTest, public ::testing::WithParamInterface<StrengthCase> {
 protected:
  // Points of the strong and of the normal side over `hands` hands, the strong side on `strongSide`
  // (0: seats 0 and 2, 1: seats 1 and 3).
  std::array<int, 2> PlayHands(int strongSide, int hands, std::uint64_t seed) {
    NewGame(false, GetParam().acesMode, seed);
    g.SideLevel = {strongSide == 0 ? AiLevel::Strong : AiLevel::Normal,
                   strongSide == 1 ? AiLevel::Strong : AiLevel::Normal};
    g.AiSeed = seed * 7 + 1;
    GM::ComputerSeat0 seat0;
    std::array<int, 2> points{};
    for (int hand = 0; hand < hands; ++hand) {
      while (!InPhase(GM::Phase::EndOfMatch)) {
        GM::InputSnapshot in;
        seat0.Act(g, in);
        Frame(in);
        if (InPhase(GM::Phase::Paused)) s.Now = std::max(s.Now, g.PauseStart + g.PauseLength + 1);
      }
      const int we = g.WeScore.Total, they = g.TheyScore.Total;
      points[0] += strongSide == 0 ? we : they;
      points[1] += strongSide == 0 ? they : we;
      Frame(Click(GM::kLeftButton, 400, 300));
    }
    return points;
  }
};

// A few dozen seeded hands are enough to tell the levels apart by a wide margin: over these the
// stronger side scores at least a fifth more points than the normal side (over hundreds of hands, about
// 1.6 times as many). Each side plays strong half of the time, so the seats' own luck evens out.
TEST_P(StrengthTest, TheStrongerLevelOutscoresTheNormalLevel) {
  std::array<int, 2> total{};
  for (int strongSide = 0; strongSide < 2; ++strongSide) {
    const std::array<int, 2> points = PlayHands(strongSide, 24, 40 + strongSide);
    total[0] += points[0];
    total[1] += points[1];
  }
  RecordProperty("strong_points", total[0]);
  RecordProperty("normal_points", total[1]);
  EXPECT_GE(total[0] * 5, total[1] * 6) << "strong " << total[0] << " points, normal " << total[1];
}

INSTANTIATE_TEST_SUITE_P(Modes, StrengthTest,
                         ::testing::Values(StrengthCase{"Quindora", true}, StrengthCase{"Velmo", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quindora::testing
