// Card flights: frame counts, arrival on one axis, gathering, pile and sweep flights, the table's
// bookkeeping after a capture.
#include <cmath>

#include "engine_fixture.h"

namespace quindora::testing {
namespace {

using ::testing::ElementsAre;

class CardMotionTest : public EngineTest {};

// A flight from (100,100) to (100,300) has dx 0 and dy 200, so DirX is 0, DirY is 1 and StepY is
// 200 / 10 = 20 pixels per frame.
TEST_F(CardMotionTest, ATargetOnTheSameLineMovesOnOneAxisOnly) {
  NewGame();
  g.GameState = GM::Phase::NormalPlay;
  CardRecord c;
  c.X = 100;
  c.Y = 100;
  GM::StartMotion(g, c, 100, 300);
  EXPECT_EQ(c.DirX, 0);
  EXPECT_EQ(c.DirY, 1);
  EXPECT_FLOAT_EQ(c.StepX, 0);
  EXPECT_FLOAT_EQ(c.StepY, 20);  // 200 pixels in 10 frames
  int frames = 0;
  // The cap of 100 frames ends the loop even if the card never stops, so a failure shows up in the
  // expectations and the test does not hang.
  while (c.Moving && frames < 100) {
    GM::StepCard(g, s, c);
    ++frames;
  }
  EXPECT_EQ(c.X, 100);
  EXPECT_EQ(frames, 10);
  // Not snapped: the card rests where its last step left it, within the tolerance.
  EXPECT_LE(std::fabs(c.Y - 300), g.Layout.ToleranceY());
}

// One speed case: whether slow animation is on, and the frames a played card should take to land.
struct PlayedFrames {
  bool slow;
  int frames;
};

class PlayedCardFrames : public EngineTest, public ::testing::WithParamInterface<PlayedFrames> {};

TEST_P(PlayedCardFrames, UsersAndComputersCardsTakeTheSameFrames) {
  NewGame(GetParam().slow);
  Position({{{"2C", "3C", "4C"}, {"5C"}, {"6C"}, {"7C"}}}, {"KD"}, 0, 0);
  Frame(ClickHand(0));  // picked and launched in the same frame
  ASSERT_TRUE(g.HandCards[0][0].Moving);
  // RunUntil counts the frames until the condition holds, starting with the launch frame after the
  // click.
  const int userFrames = RunUntil([&] { return g.PlayedCount == 1; });
  EXPECT_EQ(userFrames, GetParam().frames);

  // Waits until seat 1 has launched a card, so its count also starts at a launch and the two
  // counts can be compared.
  ASSERT_GE(RunUntil([&] { return g.CurrentSeat == 1 && AnyMovingHand(1); }), 0);
  const int seatFrames = RunUntil([&] { return g.PlayedCount == 2; });
  EXPECT_EQ(seatFrames, GetParam().frames);
}

// Slow animation doubles the flight from 10 frames to 20, for the user's card and the computer's
// alike.
INSTANTIATE_TEST_SUITE_P(Speeds, PlayedCardFrames,
                         ::testing::Values(PlayedFrames{false, 10}, PlayedFrames{true, 20}));

TEST_F(CardMotionTest, LaunchesWaitWhileACardFlies) {
  NewGame();
  g.GameState = GM::Phase::NormalPlay;
  // Marking a deck card as moving is enough to hold off both LaunchCard and PlayCard. Neither card
  // starts, and no sound is queued.
  g.DeckCards[5].Moving = true;
  CardRecord c;
  const auto sounds = s.Sounds.size();
  GM::LaunchCard(g, s, c, 300, 300);
  GM::PlayCard(g, s, g.HandCards[0][0]);
  EXPECT_FALSE(c.Moving);
  EXPECT_FALSE(g.HandCards[0][0].Moving);
  EXPECT_EQ(s.Sounds.size(), sounds);
}

TEST_F(CardMotionTest, FlipAndSignSoundsFollowTheGenerator) {
  NewGame();
  g.GameState = GM::Phase::NormalPlay;
  const Sound flips[] = {Sound::CardFlip, Sound::CardFlip2, Sound::CardFlip3};
  for (int k = 0; k < 3; ++k) {
    // (k + 0.5) / 3 gives 1/6, 1/2 and 5/6, the middle of each third of [0,1), so the k-th call
    // picks the k-th of the three sounds.
    s.ScriptedRnd = [k] { return (k + 0.5) / 3; };
    CardRecord c;
    GM::LaunchCard(g, s, c, 300, 300);
    EXPECT_EQ(s.Sounds.back().sound, flips[k]);
  }
  const Sound signs[] = {Sound::Sign1, Sound::Sign2, Sound::Sign3};
  for (int k = 0; k < 3; ++k) {
    s.ScriptedRnd = [k] { return (k + 0.5) / 3; };
    // The table is empty here, so nothing flies and only the sign sound is checked.
    GM::SendToPile(g, s, 45, 240);  // an empty table: only the sound
    EXPECT_EQ(s.Sounds.back().sound, signs[k]);
  }
}

TEST_F(CardMotionTest, PlayedCardTakesTheFirstFreePlaceWithItsSpread) {
  NewGame();
  Position({{{"2C"}, {}, {}, {}}}, {"KD", "QD"}, 0, 0);
  // A random value of 0.999 gives the largest spread: Int(16 * 0.999) = 15 and Int(12 * 0.999) =
  // 11. KD and QD fill slots 0 and 1, so slot 2 is the first free one.
  s.ScriptedRnd = [] { return 0.999; };
  GM::PlayCard(g, s, g.HandCards[0][0]);
  const CardRecord& c = g.HandCards[0][0];
  EXPECT_EQ(c.Slot, 2);
  EXPECT_TRUE(g.TableSlots[2].Used);
  EXPECT_EQ(c.TargetX, g.TableSlots[2].X + 15);  // Int(16 * Rnd)
  EXPECT_EQ(c.TargetY, g.TableSlots[2].Y + 11);  // Int(12 * Rnd)
}

// A capture of 3C and 4C by a 7C played onto a table that also holds KD.
class CaptureFlights : public CardMotionTest {
 protected:
  void SetUp() override {
    NewGame();
    Position({{{}, {}, {}, {}}}, {"3C", "KD", "4C", "7C"}, 1, 5);
    // Entries 0, 2 and 3 (3C, 4C and the played 7C) are taken, and KD at entry 1 stays. Entry 0 is
    // also selected, to check that gathering clears the selection.
    g.TableCards[0].Taken = true;
    g.TableCards[2].Taken = true;
    g.TableCards[0].Selected = true;
    g.TableCards[3].Taken = true;  // the played card
  }
};

TEST_F(CaptureFlights, GatheringSendsTheTakenCardsOntoThePlayedCard) {
  g.GameState = GM::Phase::TheyCardsGathering;
  GM::StartGathering(g, s);
  const CardRecord& played = g.TableCards[3];
  for (int i : {0, 2}) {
    const CardRecord& c = g.TableCards[i];
    EXPECT_TRUE(c.Moving);
    EXPECT_TRUE(c.FaceUp);
    EXPECT_FALSE(c.Selected);
    // Each taken card aims at the played card's corner plus less than 8 pixels on each axis.
    EXPECT_GE(c.TargetX, played.X);
    EXPECT_LT(c.TargetX, played.X + 8);
    EXPECT_GE(c.TargetY, played.Y);
    EXPECT_LT(c.TargetY, played.Y + 8);
  }
  EXPECT_FALSE(g.TableCards[1].Moving);
  EXPECT_FALSE(g.TableCards[3].Moving);
  // Twenty frames: the judged card is the first moving one, the rest stop with it.
  int frames = 0;
  while (GM::AnyCardMoving(g) && frames < 100) {
    GM::StepGathering(g, s);
    ++frames;
  }
  // The flight runs 18 to 20 frames: the flight of the judged card sets the length.
  EXPECT_LE(frames, 20);
  EXPECT_GE(frames, 18);
  EXPECT_TRUE(InPhase(GM::Phase::TheyCards));
}

TEST_F(CaptureFlights, PileFlightLandsFaceDownAndTheTableCloses) {
  g.GameState = GM::Phase::TheyCards;
  GM::SendToPile(g, s, g.Layout.TheyPileX(), g.Layout.TheyPileY());
  for (int i : {0, 2, 3}) {
    EXPECT_TRUE(g.TableCards[i].Moving);
    EXPECT_FALSE(g.TableCards[i].FaceUp);
    // The three cards land spread over an 8-pixel band at the pile.
    EXPECT_GE(g.TableCards[i].TargetX, 635);
    EXPECT_LT(g.TableCards[i].TargetX, 643);
  }
  EXPECT_FALSE(g.TableCards[1].Moving);
  const int kdSlot = g.TableCards[1].Slot;
  int frames = 0;
  while (GM::AnyCardMoving(g) && frames < 100) {
    GM::StepTableCards(g, s);
    ++frames;
  }
  EXPECT_TRUE(InPhase(GM::Phase::NormalPlay));
  EXPECT_EQ(g.TheyCount, 3);
  // Their codes are recorded in table order: 3C, 4C, 7C.
  EXPECT_THAT(std::vector<int>(g.TheyCodes.begin(), g.TheyCodes.begin() + 3),
              ElementsAre(Code("3C"), Code("4C"), Code("7C")));
  EXPECT_EQ(g.TheyPileCount, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(g.TheyPile[i].Visible);
    EXPECT_FALSE(g.TheyPile[i].FaceUp);
  }
  EXPECT_THAT(TableCodes(), ElementsAre(Code("KD")));
  EXPECT_EQ(g.TableCount, 1);
  // KD keeps its own slot, and no other slot is left marked used.
  EXPECT_TRUE(g.TableSlots[kdSlot].Used);
  EXPECT_EQ(
      std::count_if(g.TableSlots.begin(), g.TableSlots.end(), [](const TableSlot& t) { return t.Used; }), 1);
  EXPECT_EQ(g.TheyScore.CoinsCount, 0);  // ScoreHand ran over the new pile
  EXPECT_EQ(g.TheyScore.CardsPoint, 1);
}

// A sweep: 5D takes the lone 5C. Its card lands on the side's next marker place, face up.
class SweepFlights : public CardMotionTest {
 protected:
  // Gives `seat` the one card `card`, puts the lone `tableCard` on the table, and plays until six
  // cards have been played and play is back in its normal phase.
  void Sweep(int seat, std::string_view card, std::string_view tableCard) {
    std::array<std::vector<std::string_view>, 4> hands;
    hands[seat] = {card};
    Position(hands, {tableCard}, seat, 5);
    ASSERT_GE(RunUntil([&] { return g.PlayedCount == 6 && InPhase(GM::Phase::NormalPlay); }), 0);
  }
};

TEST_F(SweepFlights, TheFirstSweepTakesMarkerZeroAndTheSecondMarkerOne) {
  NewGame(false, false);
  Sweep(1, "5D", "5C");
  EXPECT_EQ(g.TheyScore.Sweeps, 1);
  EXPECT_EQ(g.TheyMarkCount, 1);
  const SweepMark& first = g.TheySweepMarks[0];
  EXPECT_TRUE(first.Visible);
  EXPECT_EQ(first.Code, Code("5D"));
  EXPECT_NEAR(first.CurX, first.X, g.Layout.ToleranceX());
  EXPECT_NEAR(first.CurY, first.Y, g.Layout.ToleranceY());
  // Both cards count for the side; only the captured one is shown, face down, on the pile.
  EXPECT_EQ(g.TheyCount, 2);
  ASSERT_EQ(g.TheyPileCount, 2);
  // The played card is counted and stored on the pile but hidden there, because its marker shows
  // it face up.
  EXPECT_FALSE(g.TheyPile[0].Visible);
  EXPECT_EQ(g.TheyPile[0].Code, Code("5D"));
  EXPECT_TRUE(g.TheyPile[1].Visible);
  EXPECT_FALSE(g.TheyPile[1].FaceUp);
  EXPECT_NEAR(g.TheyPile[1].X, g.Layout.TheyPileX(), g.Layout.ToleranceX());

  // Seat 3 also belongs to They, so the second sweep takes They's next marker, and the first
  // marker keeps 5D.
  Sweep(3, "6D", "6C");
  EXPECT_EQ(g.TheyMarkCount, 2);
  EXPECT_EQ(g.TheySweepMarks[1].Code, Code("6D"));
  EXPECT_TRUE(g.TheySweepMarks[1].Visible);
  EXPECT_EQ(g.TheySweepMarks[0].Code, Code("5D"));
}

TEST_F(CardMotionTest, SweepFlightSwapsThePlayedCardIntoTheFirstTakenPlace) {
  NewGame();
  Position({{{}, {}, {}, {}}}, {"KD", "2C", "3C", "5S"}, 1, 5);
  for (int i : {1, 2, 3}) g.TableCards[i].Taken = true;
  g.TableCards[0].Taken = false;
  g.GameState = GM::Phase::WeXeri;
  // The played 5S at entry 3 swaps with 2C at entry 1, the first taken entry. 5S then flies face
  // up to We's first marker, and 2C flies face down to We's pile. KD was not taken and stays
  // still.
  GM::SweepFlight(g, s, true);
  EXPECT_EQ(g.TableCards[1].Code, Code("5S"));
  EXPECT_TRUE(g.TableCards[1].FaceUp);
  EXPECT_EQ(g.TableCards[1].TargetX, g.WeSweepMarks[0].X);
  EXPECT_EQ(g.TableCards[1].TargetY, g.WeSweepMarks[0].Y);
  EXPECT_EQ(g.TableCards[3].Code, Code("2C"));
  EXPECT_FALSE(g.TableCards[3].FaceUp);
  EXPECT_EQ(g.TableCards[3].TargetX, g.Layout.WePileX());
  EXPECT_FALSE(g.TableCards[0].Moving);
}

TEST_F(CardMotionTest, AppendedCardForgetsTheFlagsOfTheEntryItReuses) {
  NewGame();
  Position({{{}, {}, {}, {}}}, {}, 1, 0);
  g.TableCards[0].Taken = true;
  g.TableCards[0].Selected = true;
  // LayCard reuses entry 0, so the Taken and Selected flags left from earlier must be cleared. It
  // also counts one 4 in ValueSeen.
  LayCard(Code("4S"), 6);
  EXPECT_FALSE(g.TableCards[0].Taken);
  EXPECT_FALSE(g.TableCards[0].Selected);
  EXPECT_TRUE(g.TableCards[0].Visible);
  EXPECT_EQ(g.TableCards[0].Slot, 6);
  EXPECT_TRUE(g.TableSlots[6].Used);
  EXPECT_EQ(g.ValueSeen[4], 1);
  EXPECT_THAT(TableCodes(), ElementsAre(Code("4S")));
}

TEST_F(CardMotionTest, RemaindersTakeEveryTableCard) {
  NewGame();
  Position({{{}, {}, {}, {}}}, {"KD", "2C", "3C"}, 1, 36);
  // Mark every card, count them to the We side, then clear them: all three cards count, and the
  // table and its code list end up empty.
  GM::MarkAllTaken(g);
  GM::CaptureToPile(g, GM::Side::We);
  GM::ClearTakenFromTable(g);
  EXPECT_EQ(g.WeCount, 3);
  EXPECT_EQ(g.TableCount, 0);
  EXPECT_EQ(g.TableCodeCount, 0);
}

}  // namespace
}  // namespace quindora::testing
