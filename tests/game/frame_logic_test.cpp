// One frame's input handling: Escape, the pause key, and which clicks count in which phase.
#include "engine_fixture.h"

namespace quindora::testing {
namespace {

class FrameLogicTest : public EngineTest {
 protected:
  void SetUp() override { NewGame(); }

  static GM::InputSnapshot Key(int code) {
    GM::InputSnapshot in;
    in.KeyDown[code] = true;
    return in;
  }
};

TEST_F(FrameLogicTest, EscapeAsksToLeaveBeforeAnythingElse) {
  Position({{{"2C"}, {}, {}, {}}}, {}, 0, 0);
  GM::InputSnapshot in = ClickHand(0);
  in.KeyDown[GM::kKeyEscape] = true;
  in.KeyDown[GM::kKeyPause] = true;
  EXPECT_EQ(GM::RunFrame(g, s, in), GM::FrameRequest::Exit);
  EXPECT_FALSE(g.Paused);
  EXPECT_FALSE(g.ClickTaken);
  EXPECT_FALSE(GM::AnyCardMoving(g));
}

TEST_F(FrameLogicTest, HeldPauseKeyTogglesOnce) {
  Frame(Key(GM::kKeyPause));
  EXPECT_TRUE(g.Paused);
  for (int n = 0; n < 5; ++n) Frame(Key(GM::kKeyPause));
  EXPECT_TRUE(g.Paused);
  Frame();
  EXPECT_TRUE(g.Paused);
  Frame(Key(GM::kKeyPause));
  EXPECT_FALSE(g.Paused);
}

TEST_F(FrameLogicTest, WhilePausedFlightsStandStillAndARunOutWaitEndsOnResuming) {
  Frame();  // the first deal card takes off
  ASSERT_TRUE(g.DeckCards[0].Moving);
  Frame(Key(GM::kKeyPause));
  const float x = g.DeckCards[0].X;
  const float y = g.DeckCards[0].Y;
  for (int n = 0; n < 50; ++n) Frame();
  EXPECT_EQ(g.DeckCards[0].X, x);
  EXPECT_EQ(g.DeckCards[0].Y, y);

  Frame(Key(GM::kKeyPause));
  g.DeckCards[0].Moving = false;
  g.GameState = GM::Phase::NormalPlay;
  GM::PauseFor(g, s, 700);
  Frame();
  Frame(Key(GM::kKeyPause));
  ASSERT_TRUE(g.Paused);
  s.Now += 5000;
  Frame();
  EXPECT_TRUE(InPhase(GM::Phase::Paused));
  Frame(Key(GM::kKeyPause));
  EXPECT_TRUE(InPhase(GM::Phase::NormalPlay));
}

TEST_F(FrameLogicTest, HandClicksCountOnlyOnTheUsersTurn) {
  // During the deal.
  Frame(Click(GM::kLeftButton, 30, 500));
  EXPECT_FALSE(g.ClickTaken);

  // During another seat's turn.
  Position({{{"2C"}, {"3C"}, {}, {}}}, {"KD"}, 1, 4);
  Frame(ClickHand(0));
  EXPECT_FALSE(g.ClickTaken);
  EXPECT_FALSE(g.HandCards[0][0].Moving);

  // During a timed wait, even with the user next.
  Position({{{"2C"}, {}, {}, {}}}, {"KD"}, 0, 4);
  GM::PauseFor(g, s, 700);
  Frame(ClickHand(0));
  EXPECT_FALSE(g.ClickTaken);

  // Paused with P, on the user's own turn.
  Position({{{"2C"}, {}, {}, {}}}, {"KD"}, 0, 4);
  Frame(Key(GM::kKeyPause));
  Frame(ClickHand(0));
  EXPECT_FALSE(g.ClickTaken);
  Frame(Key(GM::kKeyPause));

  // After resuming the card can be played; the pick and its launch share one frame.
  Frame(ClickHand(0));
  EXPECT_TRUE(g.ClickTaken);
  EXPECT_TRUE(g.HandCards[0][0].Moving);
  // A second click in the same turn picks nothing more.
  Frame(ClickHand(0));
  EXPECT_EQ(g.PickedSlot, -1);
}

TEST_F(FrameLogicTest, HeldClickOnTheScorePageDealsExactlyOneHand) {
  g.GameState = GM::Phase::EndOfMatch;
  const int before = ShuffleSounds();
  for (int n = 0; n < 10; ++n) Frame(Click(GM::kLeftButton, 400, 300));
  EXPECT_EQ(ShuffleSounds(), before + 1);
  EXPECT_TRUE(InPhase(GM::Phase::DealingCards));
  // The right button does not deal.
  g.GameState = GM::Phase::EndOfMatch;
  Frame(Click(GM::kRightButton, 400, 300));
  EXPECT_TRUE(InPhase(GM::Phase::EndOfMatch));
}

TEST_F(FrameLogicTest, CaptureClicksWaitForTheUsersOpenChoice) {
  Position({{{}, {}, {}, {}}}, {"2C", "5C"}, 1, 5);
  LayCard(Code("7H"), 2);
  g.GameState = GM::Phase::WeCardsGathering;
  const CardRecord& two = g.TableCards[0];
  const GM::InputSnapshot onTwo =
      Click(GM::kLeftButton, static_cast<int>(two.X) + 30, static_cast<int>(two.Y) + 30);

  g.CurrentSeat = 2;  // the partner's capture: not the user's to choose
  GM::FrameInput(g, s, onTwo);
  EXPECT_FALSE(g.TableCards[0].Selected);

  g.CurrentSeat = 0;
  g.TableCards[1].Moving = true;  // a card still flies
  GM::FrameInput(g, s, onTwo);
  EXPECT_FALSE(g.TableCards[0].Selected);
  g.TableCards[1].Moving = false;

  g.Paused = true;  // the choice goes on while paused
  GM::FrameInput(g, s, onTwo);
  EXPECT_TRUE(g.TableCards[0].Selected);

  GM::InputSnapshot both = onTwo;
  both.MouseButton[GM::kRightButton] = true;  // select, then deselect, in one frame
  g.TableCards[0].Selected = false;
  GM::FrameInput(g, s, both);
  EXPECT_FALSE(g.TableCards[0].Selected);
}

}  // namespace
}  // namespace quindora::testing
