// The hand's phase graph: turns, pauses, captures and sweeps, the remainders and the end of a hand.
#include <limits>

#include "engine_fixture.h"

namespace quindora::testing {
namespace {

using ::testing::ElementsAre;

class PhaseTest : public EngineTest {
 protected:
  // Each test starts from a fresh game, then lays out its own position or sets the phase and
  // counters directly.
  void SetUp() override { NewGame(); }

  // The phases the game passes through until `done`, each listed once when it begins.
  std::vector<std::string> PhasesUntil(const std::function<bool()>& done, int limit = 5000) {
    // Seeding the list with the current phase keeps the starting phase in the result even when
    // `done` already holds, so no frame runs.
    std::vector<std::string> seen{g.GameState};
    for (int n = 0; n < limit && !done(); ++n) {
      Frame();
      // Only a change from the last entry is recorded, so a phase lasting many frames appears
      // once, while a phase entered again later, as NormalPlay after Paused, appears again. After
      // `limit` frames the list is returned even if `done` never became true.
      if (g.GameState != seen.back()) seen.push_back(g.GameState);
    }
    return seen;
  }
};

// Tick values for `s.Now` at the pause's start and at the single step that follows, and whether a
// 700-tick pause is over by then.
struct PauseCase {
  std::uint64_t start;
  std::uint64_t now;
  bool ends;
};

class PauseClock : public PhaseTest, public ::testing::WithParamInterface<PauseCase> {};

// Elapsed time is now - start on the 64-bit tick count: no overflow near the top of the range,
// and a clock that went back cannot hold the game forever.
TEST_P(PauseClock, EndsOnlyAfterTheWholeLength) {
  // The pause saves the phase it interrupts, so a phase is set first and then checked in
  // SavedState.
  g.GameState = GM::Phase::NormalPlay;
  s.Now = GetParam().start;
  GM::PauseFor(g, s, 700);
  EXPECT_EQ(g.SavedState, GM::Phase::NormalPlay);
  s.Now = GetParam().now;
  // A single step decides. With start 1000, now 1700 gives exactly 700 elapsed and the pause
  // holds, while 1701 ends it. With start 5000 and now 10, the unsigned difference wraps to a huge
  // value and the pause ends.
  GM::PhaseStep(g, s);
  EXPECT_EQ(g.GameState == GM::Phase::NormalPlay, GetParam().ends);
  EXPECT_EQ(g.PauseEnded, GetParam().ends);
}

// kTop - 100 to kTop is only 100 ticks elapsed at the very top of the range, so that pause must
// still hold.
constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
INSTANTIATE_TEST_SUITE_P(
    Clocks, PauseClock,
    ::testing::Values(PauseCase{1000, 1000, false}, PauseCase{1000, 1700, false}, PauseCase{1000, 1701, true},
                      PauseCase{0x7FFFFFFF, 0x7FFFFFFFull + 701, true},  // past the old 32-bit sign
                      PauseCase{0xFFFFFF00, 0xFFFFFF00ull + 701, true},  // past the old 32-bit wrap
                      PauseCase{kTop - 100, kTop, false}, PauseCase{5000, 10, true}));

TEST_F(PhaseTest, AfterPlayStartsDealsAndTheRemainders) {
  struct Case {
    int played;
    int lastCapturer;
    std::string_view phase;
  };
  // In these cases, 11 played cards keep normal play and 12 or 24 start a deal. At 36 the
  // remainders go to our side for last capturers 0 and 2, and to theirs for 1 and 3.
  for (const Case& c : {Case{11, 0, GM::Phase::NormalPlay}, Case{12, 0, GM::Phase::DealingCards},
                        Case{24, 1, GM::Phase::DealingCards}, Case{36, 0, GM::Phase::OurRemainders},
                        Case{36, 2, GM::Phase::OurRemainders}, Case{36, 1, GM::Phase::TheirRemainders},
                        Case{36, 3, GM::Phase::TheirRemainders}}) {
    g.GameState = GM::Phase::NormalPlay;
    g.PlayedCount = c.played;
    g.LastCapturer = c.lastCapturer;
    GM::AfterPlay(g);
    EXPECT_EQ(g.GameState, c.phase) << c.played << " " << c.lastCapturer;
  }
}

TEST_F(PhaseTest, HandSlotOfChoiceCountsOccupiedPlaces) {
  // Only places 1 and 4 of seat 2 hold a card, so the 0th and 1st card map to those places.
  for (auto& c : g.HandCards[2]) c.Visible = false;
  g.HandCards[2][1].Visible = true;
  g.HandCards[2][4].Visible = true;
  EXPECT_EQ(GM::HandSlotOfChoice(g, 0, 2), 1);
  EXPECT_EQ(GM::HandSlotOfChoice(g, 1, 2), 4);
  EXPECT_EQ(GM::HandSlotOfChoice(g, 2, 2), 0);  // no such card: place 0
}

TEST_F(PhaseTest, PlayWithoutCaptureIsFollowedByAPauseAndTheNextSeat) {
  // Seat 1 plays 3C onto a lone KD, which captures nothing, so the card ends on the table and its
  // hand place is hidden and back home.
  Position({{{"2C"}, {"3C"}, {"4C"}, {"6C"}}}, {"KD"}, 1, 4);
  EXPECT_THAT(PhasesUntil([&] { return g.CurrentSeat == 2; }),
              ElementsAre(GM::Phase::NormalPlay, GM::Phase::Paused, GM::Phase::NormalPlay));
  EXPECT_EQ(g.PlayedCount, 5);
  EXPECT_THAT(TableCodes(), ElementsAre(Code("KD"), Code("3C")));
  EXPECT_EQ(g.HandCount[1], 0);
  EXPECT_FALSE(g.HandCards[1][0].Visible);
  EXPECT_EQ(g.HandCards[1][0].X, g.HandCards[1][0].HomeX);
}

TEST_F(PhaseTest, UserIsAwaitedAndNothingElseMoves) {
  // Seat 0 is the user: with no click, 200 frames change neither the phase, the seat nor the
  // played count.
  Position({{{"2C"}, {"3C"}, {"4C"}, {"6C"}}}, {"KD"}, 0, 4);
  for (int n = 0; n < 200; ++n) Frame();
  EXPECT_TRUE(InPhase(GM::Phase::NormalPlay));
  EXPECT_EQ(g.CurrentSeat, 0);
  EXPECT_EQ(g.PlayedCount, 4);
  EXPECT_FALSE(GM::AnyCardMoving(g));
}

TEST_F(PhaseTest, ComputerCaptureGathersThenFliesToThePile) {
  // 3D + 4D make the 7C, so those three go to the pile in that order and KD stays.
  Position({{{}, {"7C"}, {}, {}}}, {"3D", "KD", "4D"}, 1, 4);
  const auto phases = PhasesUntil([&] { return g.PlayedCount == 5 && InPhase(GM::Phase::NormalPlay); });
  EXPECT_THAT(phases, ElementsAre(GM::Phase::NormalPlay, GM::Phase::Paused, GM::Phase::TheyCardsGathering,
                                  GM::Phase::TheyCards, GM::Phase::NormalPlay));
  EXPECT_EQ(g.LastCapturer, 1);
  EXPECT_THAT(std::vector<int>(g.TheyCodes.begin(), g.TheyCodes.begin() + g.TheyCount),
              ElementsAre(Code("3D"), Code("4D"), Code("7C")));
  EXPECT_THAT(TableCodes(), ElementsAre(Code("KD")));
  EXPECT_EQ(g.TheyScore.CoinsCount, 2);
  EXPECT_EQ(g.TheyScore.Sweeps, 0);
}

TEST_F(PhaseTest, PartnersSweepUsesTheXeriPhases) {
  // The partner's 7 takes the whole table, 3 + 4, which counts as a sweep and passes through the
  // Xeri phases.
  Position({{{}, {}, {"7C"}, {}}}, {"3D", "4D"}, 2, 4);
  const auto phases = PhasesUntil([&] { return g.PlayedCount == 5 && InPhase(GM::Phase::NormalPlay); });
  EXPECT_THAT(phases, ElementsAre(GM::Phase::NormalPlay, GM::Phase::Paused, GM::Phase::WeXeriGathering,
                                  GM::Phase::WeXeri, GM::Phase::NormalPlay));
  EXPECT_EQ(g.WeScore.Sweeps, 1);
  EXPECT_EQ(g.WeCount, 3);
  EXPECT_TRUE(g.WeSweepMarks[0].Visible);
  EXPECT_EQ(g.TableCount, 0);
}

TEST_F(PhaseTest, PartnersAceTakingTheTableIsNoSweep) {
  // The same table taken by the ace goes through the plain capture phases and leaves no sweep
  // mark.
  Position({{{}, {}, {"AC"}, {}}}, {"3D", "4D"}, 2, 4);
  const auto phases = PhasesUntil([&] { return g.PlayedCount == 5 && InPhase(GM::Phase::NormalPlay); });
  EXPECT_THAT(phases, ElementsAre(GM::Phase::NormalPlay, GM::Phase::Paused, GM::Phase::WeCardsGathering,
                                  GM::Phase::WeCards, GM::Phase::NormalPlay));
  EXPECT_EQ(g.WeScore.Sweeps, 0);
  EXPECT_EQ(g.WeMarkCount, 0);
  EXPECT_EQ(g.WeCount, 3);
}

TEST_F(PhaseTest, CaptureWithTheLastCardIsNoSweepAndEndsTheHandAtOnce) {
  // At 35 played cards seat 3 plays the last card. Clearing the table then is no sweep, and the
  // remainders phase passes straight to the end of the hand.
  Position({{{}, {}, {}, {"7C"}}}, {"3D", "4D"}, 3, 35);
  const auto phases = PhasesUntil([&] { return InPhase(GM::Phase::EndOfMatch); });
  EXPECT_THAT(phases, ElementsAre(GM::Phase::NormalPlay, GM::Phase::Paused, GM::Phase::TheyCardsGathering,
                                  GM::Phase::TheyCards, GM::Phase::TheirRemainders, GM::Phase::EndOfMatch));
  EXPECT_EQ(g.TheyScore.Sweeps, 0);
  EXPECT_EQ(g.TheyCount, 3);
  EXPECT_EQ(g.HandNo, 1);  // EndHand ran once
}

TEST_F(PhaseTest, EmptyTableRemaindersTakeOneFrame) {
  // With 36 played and an empty table, nothing is left to fly, so one frame ends the hand.
  Position({{{}, {}, {}, {}}}, {}, 1, 36);
  g.LastCapturer = 2;
  g.GameState = GM::Phase::OurRemainders;
  Frame();
  EXPECT_TRUE(InPhase(GM::Phase::EndOfMatch));
  EXPECT_EQ(g.HandNo, 1);
}

TEST_F(PhaseTest, RemaindersGoToTheLastCapturer) {
  // QC takes nothing, so 3D, 4D and QC go to seat 1's side as last capturer, and the hand's total
  // reaches the match score.
  Position({{{}, {}, {}, {"QC"}}}, {"3D", "4D"}, 3, 35);
  g.LastCapturer = 1;
  const auto phases = PhasesUntil([&] { return InPhase(GM::Phase::EndOfMatch); });
  EXPECT_THAT(phases, ElementsAre(GM::Phase::NormalPlay, GM::Phase::Paused, GM::Phase::TheirRemainders,
                                  GM::Phase::EndOfMatch));
  EXPECT_THAT(std::vector<int>(g.TheyCodes.begin(), g.TheyCodes.begin() + g.TheyCount),
              ElementsAre(Code("3D"), Code("4D"), Code("QC")));
  EXPECT_EQ(g.TableCount, 0);
  EXPECT_EQ(g.MatchThey, g.TheyScore.Total);
}

TEST_F(PhaseTest, NobodyCapturedMeansOurRemainders) {
  Position({{{}, {}, {}, {"QC"}}}, {"3D", "4D"}, 3, 35);
  g.LastCapturer = 0;
  PhasesUntil([&] { return InPhase(GM::Phase::EndOfMatch); });
  EXPECT_EQ(g.WeCount, 3);
}

// The capture is the 12th card played. With DealtCount 12 and DeckPos 16, the next deal starts
// right after the pile flight, with no normal play between.
TEST_F(PhaseTest, CaptureOnTheTwelfthCardDealsRightAfterThePileFlight) {
  Position({{{}, {"7C"}, {}, {}}}, {"7D", "KD"}, 1, 11);
  g.DeckPos = 16;
  g.DealtCount = 12;
  const auto phases = PhasesUntil([&] { return g.DealtCount == 13; });
  EXPECT_THAT(phases, ElementsAre(GM::Phase::NormalPlay, GM::Phase::Paused, GM::Phase::TheyCardsGathering,
                                  GM::Phase::TheyCards, GM::Phase::DealingCards));
}

}  // namespace
}  // namespace quindora::testing
