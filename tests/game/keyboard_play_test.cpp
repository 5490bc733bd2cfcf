// Play by keys, frame by frame: the focus on the hand and on the table, Enter and Space, the keys that
// work at any time, the page of keys, and keys and mouse mixed.
#include "engine_fixture.h"

namespace quindora::testing {
namespace {

using ::testing::ElementsAre;

// One frame's keys: each key went down since the last frame and is still held.
GM::InputSnapshot Keys(std::initializer_list<int> codes, int mouseX = 0, int mouseY = 0) {
  GM::InputSnapshot in;
  in.MouseX = mouseX;
  in.MouseY = mouseY;
  for (int code : codes) {
    in.KeyDown[code] = true;
    in.KeyPressed[code] = true;
  }
  return in;
}

constexpr int kMove = -1;  // a step of a sequence that moves the pointer instead of pressing a key

class KeyboardPlayTest : public EngineTest {
 protected:
  void SetUp() override { NewGame(); }

  // Runs one frame per step: a key press, or a pointer move.
  void Steps(const std::vector<int>& steps) {
    for (int step : steps) {
      if (step == kMove) {
        ++pointerX_;
        Frame(Keys({}, pointerX_, 0));
      } else {
        Frame(Keys({step}, pointerX_, 0));
      }
    }
  }

  // The hand place of seat 0 whose card took off, or -1.
  int PlayedPlace() const {
    for (int p = 0; p < 12; ++p) {
      if (g.HandCards[0][p].Moving) return p;
    }
    return -1;
  }

  // The user's capture choice: these cards on places 0, 1, 2, ..., then the played card.
  void Choice(const std::vector<std::string_view>& table, std::string_view played) {
    Position({{{}, {}, {}, {}}}, table, 1, 5);
    LayCard(Code(played), Card_Module::FindFreeSlot(g));
    g.CurrentSeat = 0;
    g.GameState = GM::Phase::WeCardsGathering;
  }

  int pointerX_ = 0;
};

struct HandCase {
  const char* name;
  std::vector<int> steps;
  int played;  // hand place that takes off, -1 for none
};

class HandKeysTest : public KeyboardPlayTest, public ::testing::WithParamInterface<HandCase> {};

TEST_P(HandKeysTest, PlayTheFocusedCard) {
  const HandCase& c = GetParam();
  Position({{{"2C", "3C", "4C"}, {}, {}, {}}}, {"KD"}, 0, 4);
  Frame();
  Steps(c.steps);
  EXPECT_EQ(PlayedPlace(), c.played) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, HandKeysTest,
    ::testing::Values(
        HandCase{"a first Enter only shows the focus", {GM::kKeyEnter}, -1},
        HandCase{"Enter twice plays the first card", {GM::kKeyEnter, GM::kKeyEnter}, 0},
        HandCase{"Right shows, then moves", {GM::kKeyRight, GM::kKeyRight, GM::kKeySpace}, 1},
        HandCase{"Right stops at the last card",
                 {GM::kKeyRight, GM::kKeyRight, GM::kKeyRight, GM::kKeyRight, GM::kKeyRight, GM::kKeyEnter},
                 2},
        HandCase{"Left stops at the first card",
                 {GM::kKeyRight, GM::kKeyRight, GM::kKeyLeft, GM::kKeyLeft, GM::kKeyLeft, GM::kKeyPadEnter},
                 0},
        HandCase{"a number picks its card", {GM::kKey1 + 2, GM::kKeyEnter}, 2},
        HandCase{"numbers move the focus", {GM::kKey1 + 2, GM::kKey1 + 1, GM::kKeySpace}, 1},
        HandCase{"a fourth card does not exist", {GM::kKey1 + 3, GM::kKeyEnter}, -1},
        HandCase{
            "moving the pointer hides the focus", {GM::kKeyRight, GM::kKeyRight, kMove, GM::kKeyEnter}, -1},
        HandCase{"after the pointer moved, the focus shows where it was",
                 {GM::kKeyRight, GM::kKeyRight, kMove, GM::kKeyEnter, GM::kKeyEnter},
                 1},
        HandCase{"H and G play nothing", {GM::kKeyRight, GM::kKeyH, GM::kKeyG}, -1}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(KeyboardPlayTest, HandKeysWaitForTheUsersTurn) {
  Position({{{"2C"}, {"3C"}, {"4C"}, {"5C"}}}, {"KD"}, 1, 4);
  Steps({GM::kKeyEnter, GM::kKeyEnter});
  EXPECT_FALSE(g.ClickTaken) << "seat 1 is on turn";
  EXPECT_FALSE(g.Aids.FocusShown);

  Position({{{"2C"}, {}, {}, {}}}, {"KD"}, 0, 4);
  Frame(Keys({GM::kKeyPause}));
  Steps({GM::kKeyEnter, GM::kKeyEnter});
  EXPECT_FALSE(g.ClickTaken) << "paused with P";
  Frame(Keys({GM::kKeyPause}));
  Steps({GM::kKeyEnter, GM::kKeyEnter});
  EXPECT_EQ(PlayedPlace(), 0);
}

TEST_F(KeyboardPlayTest, AltEnterSwitchesTheScreenAndPlaysNothing) {
  Position({{{"2C"}, {}, {}, {}}}, {"KD"}, 0, 4);
  Steps({GM::kKeyEnter});
  GM::InputSnapshot in = Keys({GM::kKeyEnter});
  in.KeyDown[GM::kKeyLeftAlt] = true;
  EXPECT_EQ(GM::RunFrame(g, s, in), GM::FrameRequest::ToggleFullScreen);
  EXPECT_EQ(PlayedPlace(), -1);
}

struct RequestCase {
  std::vector<int> keys;
  GM::FrameRequest expected;
};

TEST_F(KeyboardPlayTest, KeysForThePlatformComeBackAsRequestsOncePerPress) {
  const std::vector<RequestCase> cases = {
      {{GM::kKeyF11}, GM::FrameRequest::ToggleFullScreen},
      {{GM::kKeyRightAlt, GM::kKeyPadEnter}, GM::FrameRequest::ToggleFullScreen},
      {{GM::kKeyM}, GM::FrameRequest::ToggleSound},
      {{GM::kKeyM, GM::kKeyF11}, GM::FrameRequest::ToggleSound | GM::FrameRequest::ToggleFullScreen},
      {{GM::kKeyEnter}, GM::FrameRequest::None},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.keys.front());
    GM::InputSnapshot in;
    for (int key : c.keys) in.KeyPressed[key] = true;
    EXPECT_EQ(GM::RunFrame(g, s, in), c.expected);
    // Still held on the next frame: no second request.
    GM::InputSnapshot held;
    for (int key : c.keys) held.KeyDown[key] = true;
    EXPECT_EQ(GM::RunFrame(g, s, held), GM::FrameRequest::None);
  }
}

TEST_F(KeyboardPlayTest, TapsShorterThanAFrameCount) {
  GM::InputSnapshot tap;
  tap.KeyPressed[GM::kKeyPause] = true;  // down and up again between two frames
  Frame(tap);
  EXPECT_TRUE(g.Paused);
  Frame(tap);
  EXPECT_FALSE(g.Paused);
  GM::InputSnapshot escape;
  escape.KeyPressed[GM::kKeyEscape] = true;
  EXPECT_EQ(GM::RunFrame(g, s, escape), GM::FrameRequest::Exit);
}

TEST_F(KeyboardPlayTest, GTogglesTheGuides) {
  Steps({GM::kKeyG});
  EXPECT_TRUE(g.Aids.Guides);
  Frame(Keys({}));
  Frame(Keys({}));
  EXPECT_TRUE(g.Aids.Guides);
  Steps({GM::kKeyG});
  EXPECT_FALSE(g.Aids.Guides);
}

// The platform switches the sound on M; the game keeps the state, for the guides' mark.
TEST_F(KeyboardPlayTest, MKeepsTheSoundStateInTheGame) {
  Steps({GM::kKeyM});
  EXPECT_TRUE(g.Aids.SoundOff);
  Frame(Keys({}));
  EXPECT_TRUE(g.Aids.SoundOff) << "held or not, one press";
  Steps({GM::kKeyM});
  EXPECT_FALSE(g.Aids.SoundOff);
}

TEST_F(KeyboardPlayTest, ASumIsTakenByKeys) {
  // Places 0, 1, 2: the 2 left of the played 7, the 3 above it, the 5 right of it.
  Choice({"2C", "3C", "5C"}, "7H");
  Steps({GM::kKeySpace});
  EXPECT_THAT(Selected(), ElementsAre()) << "the first key only shows the focus";
  EXPECT_EQ(g.Aids.FocusTable, 1) << "on the topmost card";
  Steps({GM::kKeyLeft, GM::kKeySpace, GM::kKeyRight});
  EXPECT_THAT(Selected(), ElementsAre(0));
  EXPECT_EQ(g.Aids.FocusTable, 2);
  Steps({GM::kKeySpace});
  EXPECT_THAT(Captured(), ElementsAre(0, 2));
}

TEST_F(KeyboardPlayTest, SpaceDeselectsAndTabGoesRound) {
  Choice({"2C", "3C", "5C"}, "7H");
  // On screen: the 3 on top, then the 2 and the 5 left and right of the played card.
  Steps({GM::kKeyTab, GM::kKeyTab, GM::kKeySpace});
  EXPECT_THAT(Selected(), ElementsAre(0));
  Steps({GM::kKeySpace});
  EXPECT_THAT(Selected(), ElementsAre());
  GM::InputSnapshot back = Keys({GM::kKeyTab});
  back.KeyDown[GM::kKeyLeftShift] = true;
  Frame(back);
  EXPECT_EQ(g.Aids.FocusTable, 1);
  Steps({GM::kKeyTab, GM::kKeyTab, GM::kKeyTab});
  EXPECT_EQ(g.Aids.FocusTable, 1) << "Tab goes round";
}

TEST_F(KeyboardPlayTest, ARefusedSumNamesTheSingleCardAndTheSingleIsTakenByKeys) {
  Choice({"3C", "4C", "7C"}, "7H");
  Steps({GM::kKeyTab, GM::kKeySpace, GM::kKeyTab, GM::kKeySpace});
  EXPECT_THAT(Selected(), ElementsAre(0, 1));
  EXPECT_EQ(g.CaptureCount, 0);
  EXPECT_EQ(g.Aids.SingleToTake, 7);
  Steps({GM::kKeySpace, GM::kKeyTab});
  EXPECT_EQ(g.Aids.SingleToTake, 0) << "4 alone does not add up";
  Steps({GM::kKeyUp, GM::kKeySpace, GM::kKeyRight, GM::kKeyRight, GM::kKeySpace});
  EXPECT_THAT(Captured(), ElementsAre(2)) << "the 3 and the 4 deselected, the 7 taken";
}

TEST_F(KeyboardPlayTest, TheAcesModeAceTakesTheTableOnTheFirstKey) {
  Choice({"3C", "KD"}, "AH");
  Steps({GM::kKeyEnter});
  EXPECT_THAT(Captured(), ElementsAre(0, 1, 2));
}

TEST_F(KeyboardPlayTest, MouseAndKeysMix) {
  Choice({"2C", "3C", "5C"}, "7H");
  const CardRecord& five = g.TableCards[2];
  Frame(Click(GM::kLeftButton, static_cast<int>(five.X) + 40, static_cast<int>(five.Y) + 40));
  Frame();
  EXPECT_THAT(Selected(), ElementsAre(2));
  Frame(Keys({GM::kKeySpace}, 0, 0));  // the pointer went back to (0, 0): the focus shows first
  Frame(Keys({GM::kKeyLeft}, 0, 0));   // from the 3 on top to the 2
  Frame(Keys({GM::kKeySpace}, 0, 0));
  EXPECT_THAT(Captured(), ElementsAre(0, 2));
}

TEST_F(KeyboardPlayTest, EnterOnTheScorePageDealsOneHand) {
  g.GameState = GM::Phase::EndOfMatch;
  const int before = ShuffleSounds();
  Frame(Keys({GM::kKeyEnter}));
  EXPECT_TRUE(InPhase(GM::Phase::DealingCards));
  EXPECT_EQ(ShuffleSounds(), before + 1);
  GM::InputSnapshot held;
  held.KeyDown[GM::kKeyEnter] = true;
  for (int n = 0; n < 5; ++n) Frame(held);
  GM::InputSnapshot again;  // released and pressed again between two frames, while the cards are dealt
  again.KeyPressed[GM::kKeyEnter] = true;
  Frame(again);
  EXPECT_EQ(ShuffleSounds(), before + 1) << "still the same deal";
  EXPECT_EQ(g.PlayedCount, 0);
  EXPECT_TRUE(InPhase(GM::Phase::DealingCards));
}

TEST_F(KeyboardPlayTest, ThePageOfKeysHoldsTheGameAndAnyPressClosesIt) {
  Frame();  // the first deal card takes off
  ASSERT_TRUE(g.DeckCards[0].Moving);
  Frame(Keys({GM::kKeyF1}));
  EXPECT_TRUE(g.Aids.HelpShown);
  const float x = g.DeckCards[0].X;
  for (int n = 0; n < 20; ++n) Frame();
  EXPECT_EQ(g.DeckCards[0].X, x) << "the game stands still under the page";
  Frame(Keys({GM::kKeyG}));
  EXPECT_FALSE(g.Aids.HelpShown);
  EXPECT_FALSE(g.Aids.Guides) << "the key that closes the page does nothing else";
  Frame();
  EXPECT_NE(g.DeckCards[0].X, x);

  Position({{{"2C"}, {}, {}, {}}}, {"KD"}, 0, 4);
  Frame(Keys({GM::kKeyF1}));
  Frame(ClickHand(0));
  EXPECT_FALSE(g.Aids.HelpShown);
  EXPECT_FALSE(g.ClickTaken) << "the click that closes the page plays nothing";
}

// While the page of keys shows, Escape is one of the keys that go back to the game; held on, it does
// not leave the game too. Elsewhere it leaves at once, as ever.
TEST_F(KeyboardPlayTest, EscapeClosesThePageOfKeysAndLeavesOnlyFromTheTable) {
  GM::InputSnapshot held;
  held.KeyDown[GM::kKeyEscape] = true;
  GM::InputSnapshot again = held;  // released and pressed again between two frames
  again.KeyPressed[GM::kKeyEscape] = true;

  Frame(Keys({GM::kKeyF1}));
  ASSERT_TRUE(g.Aids.HelpShown);
  EXPECT_EQ(GM::RunFrame(g, s, Keys({GM::kKeyEscape})), GM::FrameRequest::None);
  EXPECT_FALSE(g.Aids.HelpShown);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(GM::RunFrame(g, s, held), GM::FrameRequest::None) << "still held";
  EXPECT_EQ(GM::RunFrame(g, s, again), GM::FrameRequest::Exit) << "a new press while held";

  Frame(Keys({GM::kKeyF1}));
  EXPECT_EQ(GM::RunFrame(g, s, Keys({GM::kKeyEscape})), GM::FrameRequest::None);
  Frame();  // released
  EXPECT_EQ(GM::RunFrame(g, s, held), GM::FrameRequest::Exit) << "pressed again on the table";

  g.GameState = GM::Phase::EndOfMatch;
  EXPECT_EQ(GM::RunFrame(g, s, Keys({GM::kKeyEscape})), GM::FrameRequest::Exit) << "on the score page";
}

TEST_F(KeyboardPlayTest, TheHintMarksStayUntilTheChoiceIsMade) {
  Position({{{"7H", "2C", "KD"}, {}, {}, {}}}, {"3C", "4C", "6D"}, 0, 4);
  Frame();
  Steps({GM::kKeyH});
  EXPECT_EQ(g.Aids.HintHand, 0b101);
  Frame();
  Frame();
  EXPECT_EQ(g.Aids.HintHand, 0b101);
  Steps({GM::kKeyH});
  EXPECT_EQ(g.Aids.HintHand, 0) << "a second H takes the marks away";
  Steps({GM::kKeyH, GM::kKeyEnter, GM::kKeyEnter});
  EXPECT_EQ(PlayedPlace(), 0);
  EXPECT_EQ(g.Aids.HintHand, 0) << "the card is chosen";

  ASSERT_GE(RunUntil([&] { return GM::CaptureChoiceOpen(g); }), 0);
  Steps({GM::kKeyH});
  EXPECT_EQ(g.Aids.HintTable, 0b011u) << "3 + 4 make the 7";
  // The focus shows since the hand was played by keys: the first Space already selects.
  Steps({GM::kKeySpace, GM::kKeyTab, GM::kKeySpace});
  EXPECT_THAT(Captured(), ElementsAre(0, 1));
  EXPECT_EQ(g.Aids.HintTable, 0u);
}

}  // namespace
}  // namespace quindora::testing
