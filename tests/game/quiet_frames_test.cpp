// The frames a game no one watches covers at once while cards fly: afterwards the game must be exactly
// as the same frames run one by one would have left it.
#include <sstream>

#include "engine_fixture.h"
#include "game/seat0_players.h"

namespace quindora::testing {
namespace {

// Everything of the game a covered frame could have touched, compared exactly (positions included).
void ExpectSameGame(const Game& a, const Game& b, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(a.GameState, b.GameState);
  EXPECT_EQ(a.SavedState, b.SavedState);
  EXPECT_TRUE(a.DeckCards == b.DeckCards);
  EXPECT_TRUE(a.HandCards == b.HandCards);
  EXPECT_TRUE(a.TableCards == b.TableCards);
  EXPECT_TRUE(a.WePile == b.WePile);
  EXPECT_TRUE(a.TheyPile == b.TheyPile);
  EXPECT_EQ(a.TableCount, b.TableCount);
  EXPECT_EQ(a.DeckPos, b.DeckPos);
  EXPECT_EQ(a.PlayedCount, b.PlayedCount);
  EXPECT_EQ(a.CurrentSeat, b.CurrentSeat);
  EXPECT_EQ(a.WeCount, b.WeCount);
  EXPECT_EQ(a.TheyCount, b.TheyCount);
  EXPECT_EQ(a.WeScore.Total, b.WeScore.Total);
  EXPECT_EQ(a.TheyScore.Total, b.TheyScore.Total);
  EXPECT_EQ(a.PauseStart, b.PauseStart);
  EXPECT_EQ(a.HumanAwaited, b.HumanAwaited);
  EXPECT_EQ(a.ClickTaken, b.ClickTaken);
  EXPECT_EQ(a.CaptureReady, b.CaptureReady);
  EXPECT_EQ(a.PickedSlot, b.PickedSlot);
  EXPECT_EQ(a.KeyLatch, b.KeyLatch);
}

struct QuietCase {
  const char* name;
  bool acesMode;
  bool slow;
  bool randomSeat0;
};

void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }

// Two copies of one game: `stepped` runs every frame, `skipping` covers the quiet ones at once.
class QuietFramesTest : public ::testing::TestWithParam<QuietCase> {
 protected:
  struct Run {
    Game g;
    FakeServices s{5};
    GM::ComputerSeat0 computer;
    GM::RandomSeat0 clicker{41};

    void Frame(bool randomSeat0) {
      GM::InputSnapshot in;
      if (g.GameState == GM::Phase::EndOfMatch) {
        in.MouseButton[GM::kLeftButton] = true;  // the click that deals the next hand
        in.ButtonPressed[GM::kLeftButton] = true;
      } else if (randomSeat0) {
        clicker.Act(in);
      } else {
        computer.Act(g, in);
      }
      GM::RunFrame(g, s, in);
      s.Now += kFrameMs;
      if (g.GameState == GM::Phase::Paused) s.Now = std::max(s.Now, g.PauseStart + g.PauseLength + 1);
    }
  };

  static void Start(Run& r, const QuietCase& c) {
    r.g.AcesMode = c.acesMode;
    r.g.Headless = true;
    ComputeTableLayout(r.g.Layout, "Royal", "800x600", c.slow);
    r.g.CardHeight = CardHeightFor("Royal");
    Card_Module::InitTargetScore(r.g);
    GM::StartHand(r.g, r.s);
  }
};

TEST_P(QuietFramesTest, CoveredFramesLeaveTheGameAsFrameByFrame) {
  const QuietCase& c = GetParam();
  Run stepped;
  Run skipping;
  Start(stepped, c);
  Start(skipping, c);
  int skips = 0;
  int hands = 0;
  for (int frame = 0; hands < 3 && frame < 100000; ++frame) {
    // Now and then a small limit, which must be kept to.
    const std::uint64_t limit = frame % 7 == 0 ? 2 : 100000;
    const std::uint64_t quiet = GM::SkipQuietFrames(skipping.g, limit);
    ASSERT_LE(quiet, limit);
    if (quiet > 0) {
      ++skips;
      skipping.s.Now += quiet * kFrameMs;
      skipping.clicker.Skip(quiet);
      for (std::uint64_t n = 0; n < quiet; ++n) stepped.Frame(c.randomSeat0);
      ExpectSameGame(stepped.g, skipping.g, "after " + std::to_string(quiet) + " covered frames");
      ASSERT_EQ(stepped.s.Now, skipping.s.Now);
      ASSERT_EQ(stepped.s.RndCalls, skipping.s.RndCalls);
      if (HasFailure()) return;
    }
    if (stepped.g.GameState == GM::Phase::EndOfMatch) ++hands;
    stepped.Frame(c.randomSeat0);
    skipping.Frame(c.randomSeat0);
    ExpectSameGame(stepped.g, skipping.g, "after frame " + std::to_string(frame));
    ASSERT_EQ(stepped.s.Sounds, skipping.s.Sounds);
    if (HasFailure()) return;
  }
  EXPECT_EQ(hands, 3) << "the hands did not end";
  EXPECT_GT(skips, 100);
}

INSTANTIATE_TEST_SUITE_P(Seats, QuietFramesTest,
                         ::testing::Values(QuietCase{"ComputerQuindora", true, false, false},
                                           QuietCase{"ComputerVelmoSlow", false, true, false},
                                           QuietCase{"RandomQuindora", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class QuietFramesEdgeTest : public EngineTest {};

// A game on the screen draws every frame: nothing is ever covered, and nothing changes.
TEST_F(QuietFramesEdgeTest, AWatchedGameNeverSkipsAFrame) {
  NewGame();
  ASSERT_GE(RunUntil([&] { return GM::AnyCardMoving(g); }), 0);
  const Game before = g;
  EXPECT_EQ(GM::SkipQuietFrames(g, 1000), 0u);
  ExpectSameGame(before, g, "watched");
  g.Headless = true;
  EXPECT_GT(GM::SkipQuietFrames(g, 1000), 0u);
}

// Frames whose input can act are never covered: the score page's click, the user's turn while a
// card still flies (a resting hand card can be picked), and a game paused with P.
TEST_F(QuietFramesEdgeTest, FramesWhereInputCanActAreLeftToRun) {
  NewGame();
  g.Headless = true;
  ASSERT_GE(RunUntil([&] { return GM::AnyCardMoving(g); }), 0);
  Game paused = g;
  paused.Paused = true;
  EXPECT_EQ(GM::SkipQuietFrames(paused, 1000), 0u);

  Position({{{"5C", "6D"}, {"2H"}, {"3S"}, {"KS"}}}, {"4C"}, 0, 12);
  g.Headless = true;
  g.HandCards[1][0].Moving = true;  // a card still in flight from an earlier turn
  g.HandCards[1][0].DirX = 1;
  g.HandCards[1][0].StepX = 1;
  g.HandCards[1][0].TargetX = g.HandCards[1][0].X + 500;
  g.HandCards[1][0].TargetY = g.HandCards[1][0].Y;
  ASSERT_TRUE(GM::UserTurnOpen(g));
  EXPECT_EQ(GM::SkipQuietFrames(g, 1000), 0u);
}

}  // namespace
}  // namespace quindora::testing
