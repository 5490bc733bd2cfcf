// Dealing: the order of the runs of three, where the cards land, the four table cards and their pauses,
// and the first player of each hand.
#include <set>

#include "engine_fixture.h"
#include "game/seat0_players.h"

namespace quindora::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class DealingTest : public EngineTest {
 protected:
  // Runs the deal until `phase`, returning the seat that received each card, in order.
  std::vector<int> DealUntil(std::string_view phase) {
    std::vector<int> seats;
    std::array<int, 4> before = g.HandCount;
    for (int n = 0; n < 5000 && !InPhase(phase); ++n) {
      Frame();
      for (int seat = 0; seat < 4; ++seat) {
        if (g.HandCount[seat] > before[seat]) seats.push_back(seat);
      }
      before = g.HandCount;
    }
    return seats;
  }
};

struct DealOrderCase {
  int first;
  std::array<int, 4> order;
};

class DealOrderTest : public EngineTest, public ::testing::WithParamInterface<DealOrderCase> {};

TEST_P(DealOrderTest, StartsWithTheFirstPlayerAndGoesRound) {
  g.CurrentSeat = GetParam().first;
  GM::BuildDealOrder(g);
  EXPECT_THAT(std::vector<int>(g.DealOrder.begin(), g.DealOrder.begin() + 4),
              ElementsAreArray(GetParam().order));
}

INSTANTIATE_TEST_SUITE_P(FirstSeats, DealOrderTest,
                         ::testing::Values(DealOrderCase{0, {0, 1, 2, 3}}, DealOrderCase{1, {1, 2, 3, 0}},
                                           DealOrderCase{2, {2, 3, 0, 1}}, DealOrderCase{3, {3, 0, 1, 2}}));

TEST_F(DealingTest, FirstDealGivesRunsOfThreeFromTheFirstPlayer) {
  NewGame();
  ASSERT_TRUE(InPhase(GM::Phase::DealingCards));
  EXPECT_EQ(s.Sounds.back().sound, Sound::Shuffle);
  const int first = g.CurrentSeat;
  const std::vector<int> seats = DealUntil(GM::Phase::Deal4);
  std::vector<int> expected;
  for (int i = 0; i < 4; ++i) expected.insert(expected.end(), 3, (first + i) % 4);
  EXPECT_THAT(seats, ElementsAreArray(expected));
  EXPECT_EQ(g.DealtCount, 12);
  EXPECT_EQ(g.DeckPos, 12);

  // Side by side: card n of a hand lands n x steps right of the first, within the arrival tolerance.
  for (int seat = 0; seat < 4; ++seat) {
    for (int p = 0; p < 3; ++p) {
      const CardRecord& c = g.HandCards[seat][p];
      EXPECT_TRUE(c.Visible);
      EXPECT_EQ(c.FaceUp, seat == 0);
      EXPECT_NEAR(c.X, g.Layout.DealX(seat) + p * g.Layout.DealStepX(seat), g.Layout.ToleranceX());
      EXPECT_NEAR(c.Y, g.Layout.DealY(seat), g.Layout.ToleranceY());
    }
  }
  EXPECT_NEAR(g.HandCards[0][2].X - g.HandCards[0][0].X, 2 * 58, 2 * g.Layout.ToleranceX());
  // The dealt stock pictures are hidden; the stock shows the next seven from DeckPos.
  EXPECT_FALSE(g.DeckCards[11].Visible);
  EXPECT_TRUE(g.DeckCards[12].Visible);
  EXPECT_EQ(g.DeckCards[12].X, 13);
  EXPECT_EQ(g.DeckCards[18].X, 7);
}

TEST_F(DealingTest, EachDealCardFliesTenFrames) {
  NewGame();
  Frame();  // launches the first card
  ASSERT_TRUE(g.DeckCards[0].Moving);
  EXPECT_EQ(RunUntil([&] { return !g.DeckCards[0].Moving; }), 10);
}

TEST_F(DealingTest, FourTableCardsEachFollowedByAPauseOf400Ms) {
  NewGame(false, true, 11);
  const int first = g.CurrentSeat;
  DealUntil(GM::Phase::Deal4);
  for (int k = 0; k < 4; ++k) {
    ASSERT_GE(RunUntil([&] { return InPhase(GM::Phase::Paused); }), 0);
    EXPECT_EQ(g.TableCount, k + 1);
    EXPECT_EQ(g.PauseLength, 400u);
    EXPECT_EQ(g.SavedState, k < 3 ? GM::Phase::Deal4 : GM::Phase::NormalPlay);
    // Laid on place k of the empty table, shifted by at most 11 and 7 pixels.
    const CardRecord& c = g.TableCards[k];
    EXPECT_EQ(c.Slot, k);
    EXPECT_TRUE(c.FaceUp);
    EXPECT_GE(c.X, g.TableSlots[k].X - g.Layout.ToleranceX());
    EXPECT_LE(c.X, g.TableSlots[k].X + 11 + g.Layout.ToleranceX());
    EXPECT_GE(c.Y, g.TableSlots[k].Y - g.Layout.ToleranceY());
    EXPECT_LE(c.Y, g.TableSlots[k].Y + 7 + g.Layout.ToleranceY());
    // The wait measures the tick count, not frames.
    const std::uint64_t start = g.PauseStart;
    s.Now = start + 400;
    GM::RunFrame(g, s, {});
    EXPECT_TRUE(InPhase(GM::Phase::Paused));
    s.Now = start + 401;
    GM::RunFrame(g, s, {});
    EXPECT_FALSE(InPhase(GM::Phase::Paused));
  }
  EXPECT_EQ(g.CurrentSeat, (first + 3) % 4);
  EXPECT_THAT(TableCodes(), ElementsAre(g.DeckOrder[12], g.DeckOrder[13], g.DeckOrder[14], g.DeckOrder[15]));
  for (int v = 1; v <= 13; ++v) {
    int n = 0;
    for (int i = 12; i < 16; ++i) n += Card_Module::CardValue(g.DeckOrder[i]) == v;
    EXPECT_EQ(g.ValueSeen[v], n) << "value " << v;
  }
  // The first turn lands on the first player.
  Frame();
  EXPECT_EQ(g.CurrentSeat, first);
  EXPECT_EQ(g.HumanAwaited, first == 0);
  if (first != 0) {
    EXPECT_TRUE(AnyMovingHand(first));
  }
}

TEST_F(DealingTest, TheTwelfthCardStartsADealThatPutsNoCardsOnTheTable) {
  NewGame();
  Position({{{}, {"3C"}, {}, {}}}, {"KD"}, 1, 11);
  g.DeckPos = 16;  // the first deal and the four table cards are out
  g.DealtCount = 12;
  ASSERT_GE(RunUntil([&] { return g.PlayedCount == 12; }), 0);
  EXPECT_EQ(g.SavedState, GM::Phase::DealingCards);
  ASSERT_GE(RunUntil([&] { return InPhase(GM::Phase::NormalPlay); }), 0);
  EXPECT_EQ(g.DealtCount, 24);
  EXPECT_EQ(g.DeckPos, 28);
  EXPECT_EQ(g.TableCount, 2);
  for (int seat = 0; seat < 4; ++seat) EXPECT_EQ(g.HandCount[seat], 3);
}

TEST_F(DealingTest, FirstPlayerIsDrawnOnceThenMovesOnOneSeatPerHand) {
  std::set<int> firsts;
  for (std::uint64_t seed = 1; seed <= 24; ++seed) {
    NewGame(false, true, seed);
    firsts.insert(g.CurrentSeat);
  }
  EXPECT_EQ(firsts.size(), 4u);

  NewGame(false, true, 5);
  GM::ComputerSeat0 seat0;
  int first = g.CurrentSeat;
  for (int hand = 0; hand < 3; ++hand) {
    for (int n = 0; n < 20000 && !InPhase(GM::Phase::EndOfMatch); ++n) {
      GM::InputSnapshot in;
      seat0.Act(g, in);
      Frame(in);
    }
    ASSERT_TRUE(InPhase(GM::Phase::EndOfMatch));
    EXPECT_EQ(g.CurrentSeat, (first + 3) % 4) << "the hand ends with the seat before the first player";
    Frame(Click(GM::kLeftButton, 400, 300));
    ASSERT_TRUE(InPhase(GM::Phase::DealingCards));
    EXPECT_EQ(g.CurrentSeat, (first + 1) % 4);
    first = g.CurrentSeat;
  }
}

TEST_F(DealingTest, TheNewStockShowsNoFacesFromTheLastHand) {
  NewGame();
  for (auto& c : g.DeckCards) c.FaceUp = true;
  g.GameState = GM::Phase::EndOfMatch;
  Frame(Click(GM::kLeftButton, 1, 1));
  ASSERT_TRUE(InPhase(GM::Phase::DealingCards));
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(g.DeckCards[i].FaceUp) << i;
  for (int i = 0; i < 7; ++i) {
    EXPECT_TRUE(g.DeckCards[i].Visible);
    EXPECT_EQ(g.DeckCards[i].X, 13 - i);
    EXPECT_EQ(g.DeckCards[i].Y, 5);
  }
}

}  // namespace
}  // namespace quindora::testing
