// Drawing the player's aids: nothing at all until one is used, then the focus ring, the hint's marks,
// the guides and the page of keys where they belong.
#include "render/play_aids.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "table_fixture.h"

namespace quindora {
namespace {

using testing::FaceColour;
using testing::kCardSide;
using testing::kDeluxeBase;
using testing::kDigitBase;
using testing::kFeltColour;
using testing::Picture;
using testing::TableFixture;

constexpr std::uint16_t kFocusColour = 0x7400;
constexpr std::uint16_t kPlayedColour = 0x7500;
constexpr std::uint16_t kHintColour = 0x7600;
constexpr std::uint16_t kTurnColour = 0x7700;
constexpr int kFocusMargin = 6;
constexpr int kPlayedMargin = 2;

class PlayAidsTest : public TableFixture {
 protected:
  PlayAidsTest() {
    LoadAidPictures(assets_);
    // Deal places of the four seats, as on the 800 x 600 table.
    TableLayout& l = game_.Layout;
    l.Row[10] = 600;  // ScreenH
    for (int seat = 0; seat < 4; ++seat) {
      static constexpr int kX[] = {5, 610, 610, 140};
      static constexpr int kY[] = {420, 420, 5, 5};
      l.Row[TableLayout::kDealXRow[seat]] = static_cast<std::int16_t>(kX[seat]);
      l.Row[TableLayout::kDealYRow[seat]] = static_cast<std::int16_t>(kY[seat]);
    }
    // A table in play: three hand cards, two table cards (one selected), the played card last.
    for (int p = 0; p < 3; ++p) Place(game_.HandCards[0][p], 4 + p, 5.0f + 58 * p, 420);
    Place(game_.TableCards[0], 10, 200, 200);
    Place(game_.TableCards[1], 11, 300, 200);
    game_.TableCards[1].Selected = true;
    Place(game_.TableCards[2], 26, 400, 200);
    game_.TableCount = 3;
    game_.CurrentSeat = 0;
    game_.MatchWe = 12;
    game_.MatchThey = 7;
  }

  // Each frame starts from the felt, as the game loop draws it before the table.
  void Draw(std::string_view clock = "10:30 AM") {
    modVBDX::BltClipped(assets_.BackgroundSurface, back_, modVBDX::WholeSurface, 0, 0, false);
    TableFixture::Draw(clock);
  }

  static void LoadAidPictures(Assets& assets) {
    assets.Aids.FocusFrame =
        Picture(kCardSide + 2 * kFocusMargin, kCardSide + 2 * kFocusMargin, kFocusColour, true);
    assets.Aids.PlayedFrame =
        Picture(kCardSide + 2 * kPlayedMargin, kCardSide + 2 * kPlayedMargin, kPlayedColour, true);
    assets.Aids.HintMark = Picture(6, 6, kHintColour);
    assets.Aids.TurnMark = Picture(4, 4, kTurnColour);
  }

  std::vector<std::uint16_t> Pixels() const {
    std::vector<std::uint16_t> out;
    for (int y = 0; y < 600; ++y) {
      for (int x = 0; x < 800; ++x) out.push_back(At(x, y));
    }
    return out;
  }

  int CountColour(std::uint16_t colour) const {
    int n = 0;
    for (std::uint16_t p : Pixels()) n += p == colour;
    return n;
  }
};

// With the aids' values as the game keeps them while no new key or option is used (the focus settled
// but hidden, the card just played and a refused sum noted, guides off), the table comes out exactly as
// it does without any aid picture at all, in every phase.
TEST_F(PlayAidsTest, NothingIsDrawnUntilAnAidIsUsed) {
  for (const char* phase : {"NORMAL PLAY", "WE ARE GETTING CARDS - GOTHERING", "PAUSED", "END OF MATCH"}) {
    SCOPED_TRACE(phase);
    game_.GameState = phase;
    game_.SavedState = "NORMAL PLAY";
    game_.Aids.FocusHand = 1;
    game_.Aids.FocusTable = 0;
    game_.Aids.LastPlayedCode = 26;
    game_.Aids.PlayedSeen = 5;
    game_.Aids.SingleToTake = 7;
    for (bool paused : {false, true}) {
      game_.Paused = paused;
      Draw();
      const std::vector<std::uint16_t> withAids = Pixels();
      Assets& assets = assets_;
      assets.Aids = AidPictures{};
      Draw();
      EXPECT_EQ(Pixels(), withAids);
      LoadAidPictures(assets);
    }
  }
}

TEST_F(PlayAidsTest, TheFocusRingLiesRoundTheFocusedCardOnlyWhileShown) {
  game_.Aids.FocusHand = 1;
  Draw();
  EXPECT_EQ(CountColour(kFocusColour), 0);
  game_.Aids.FocusShown = true;
  Draw();
  EXPECT_EQ(At(63 - kFocusMargin, 420 - kFocusMargin), kFocusColour);
  EXPECT_EQ(At(63, 420), FaceColour(5)) << "the ring leaves the card itself clear";
  game_.Aids.FocusHand = -1;
  game_.Aids.FocusTable = 1;
  Draw();
  EXPECT_EQ(At(300 - kFocusMargin, 200 + 10), kFocusColour);
  EXPECT_EQ(At(63 - kFocusMargin, 420 - kFocusMargin), kFeltColour);
}

TEST_F(PlayAidsTest, HintMarksLieOnTheMarkedCardsOnly) {
  game_.Aids.HintHand = 0b101;
  game_.Aids.HintTable = 0b10;
  Draw();
  // The mark sits 5 pixels in from the card's left edge and 5 up from its bottom edge.
  const auto marked = [&](float x, float y) {
    return At(static_cast<int>(x) + 5, static_cast<int>(y) + kCardSide - 6 - 5) == kHintColour;
  };
  EXPECT_TRUE(marked(5, 420));
  EXPECT_FALSE(marked(63, 420));
  EXPECT_TRUE(marked(121, 420));
  EXPECT_FALSE(marked(200, 200));
  EXPECT_TRUE(marked(300, 200));
  EXPECT_EQ(CountColour(kHintColour), 3 * 36);
}

TEST_F(PlayAidsTest, GuidesShowTurnPlayedCardScoreAndReason) {
  game_.Aids.Guides = true;
  game_.Aids.LastPlayedCode = 26;
  game_.CurrentSeat = 2;
  Draw();
  EXPECT_EQ(At(400 - kPlayedMargin, 200 + 10), kPlayedColour) << "the card just played is outlined";
  EXPECT_EQ(CountColour(kPlayedColour), 4 * (kCardSide + 2 * kPlayedMargin - 1));
  EXPECT_EQ(At(620, 160), kTurnColour) << "below the partner's hand";
  EXPECT_EQ(CountColour(kTurnColour), 16);
  EXPECT_EQ(ReadText(729, 8, 2, kDeluxeBase), "WE");
  EXPECT_EQ(ReadText(729, 33, 4, kDeluxeBase), "  12");
  EXPECT_EQ(ReadText(729, 66, 4, kDeluxeBase), "THEY");
  EXPECT_EQ(ReadText(729, 91, 4, kDeluxeBase), "   7");
  EXPECT_EQ(ReadText(225, 533, 1, kDeluxeBase), "?") << "no reason without a refused sum";

  game_.Aids.SingleToTake = 7;
  game_.Aids.Status = GuideStatus::SingleMustGo;
  game_.CurrentSeat = 0;
  Draw();
  EXPECT_EQ(ReadText(225, 533, 22, kDeluxeBase), "Single 7 must be taken");
  EXPECT_EQ(At(15, 420 - 4 - 1), kTurnColour) << "above the user's hand";
}

// The guides' status line: each state's text in one row centred on the strip between the lower hands,
// worded for the keys once they are in use.
TEST_F(PlayAidsTest, TheStatusLineSaysWhatTheTableWaitsFor) {
  struct Case {
    GuideStatus status;
    int sum, value;
    bool keys;
    std::string text;
  };
  const Case cases[] = {
      {GuideStatus::YourTurn, 0, 0, false, "Your turn"},
      {GuideStatus::NoCapture, 0, 0, false, "No card can capture"},
      {GuideStatus::ChooseCards, 5, 6, false, "Choose cards: 5 of 6"},
      {GuideStatus::ChooseCards, 10, 10, true, "Choose cards: 10 of 10"},
      {GuideStatus::AceTakesTable, 0, 1, false, "Click: ace takes all"},
      {GuideStatus::AceTakesTable, 0, 1, true, "Space: ace takes all"},
      {GuideStatus::SumTooHigh, 12, 6, false, "12 is more than 6"},
  };
  game_.Aids.Guides = true;
  for (const Case& c : cases) {
    game_.Aids.Status = c.status;
    game_.Aids.StatusSum = c.sum;
    game_.Aids.StatusValue = c.value;
    game_.Aids.FocusShown = c.keys;
    Draw();
    const int n = static_cast<int>(c.text.size());
    EXPECT_EQ(ReadText((214 + 610 - n * 17) / 2, 533, n, kDeluxeBase), c.text);
  }
}

// A refused selection stays refused whatever else is clicked: the guides say how to take a card out of
// it, on the bottom line in the credit line's place, for the mouse or for the keys, until it is settled.
TEST_F(PlayAidsTest, ARefusedSelectionSaysHowToPutACardBack) {
  struct Case {
    GuideStatus status;
    bool keys;
    bool paused;
    std::string bottomLine;  // what the bottom line reads from its left end
  };
  const Case cases[] = {
      {GuideStatus::SumTooHigh, false, false, "Right-click to put back"},
      {GuideStatus::SumTooHigh, true, false, "Space puts a card back"},
      {GuideStatus::SingleMustGo, false, false, "Right-click to put back"},
      {GuideStatus::SingleMustGo, true, false, "Space puts a card back"},
      {GuideStatus::ChooseCards, false, false, "Quindora 2.0 - good luck!"},
      {GuideStatus::SumTooHigh, false, true, "Quindora 2.0 - good luck!"},  // paused: the table says so
  };
  game_.Aids.Guides = true;
  game_.Aids.StatusSum = 3;
  game_.Aids.StatusValue = 2;
  for (const Case& c : cases) {
    game_.Aids.Status = c.status;
    game_.Aids.SingleToTake = c.status == GuideStatus::SingleMustGo ? 2 : 0;
    game_.Aids.FocusShown = c.keys;
    game_.Paused = c.paused;
    Draw();
    const bool advice = c.bottomLine[0] != 'Q';
    const int n = static_cast<int>(c.bottomLine.size());
    EXPECT_EQ(ReadText(5, advice ? 573 : 572, n, kDeluxeBase), c.bottomLine)
        << static_cast<int>(c.status) << (c.keys ? " keys" : " mouse");
  }
  game_.Aids.Guides = false;
  game_.Aids.Status = GuideStatus::SumTooHigh;
  game_.Paused = false;
  Draw();
  EXPECT_EQ(ReadText(5, 572, 8, kDeluxeBase), "Quindora") << "without the guides";
}

// With the guides off the status line says nothing (the table is exactly as without it), but for H's
// answer that no card captures; the sound-off mark stands on the bottom line with the guides, paused too.
TEST_F(PlayAidsTest, WithoutTheGuidesOnlyHsAnswerShows) {
  Draw();
  const std::vector<std::uint16_t> plain = Pixels();
  for (GuideStatus status : {GuideStatus::YourTurn, GuideStatus::ChooseCards, GuideStatus::AceTakesTable,
                             GuideStatus::SumTooHigh}) {
    game_.Aids.Status = status;
    game_.Aids.StatusSum = 3;
    game_.Aids.StatusValue = 6;
    game_.Aids.SoundOff = true;
    Draw();
    EXPECT_EQ(Pixels(), plain) << static_cast<int>(status);
  }
  game_.Aids.Status = GuideStatus::NoCapture;
  Draw();
  EXPECT_EQ(ReadText((214 + 610 - 19 * 17) / 2, 533, 19, kDeluxeBase), "No card can capture");
  EXPECT_NE(ReadText(454, 572, 9, kDeluxeBase), "Sound off");

  game_.Aids.Guides = true;
  Draw();
  EXPECT_EQ(ReadText(454, 572, 9, kDeluxeBase), "Sound off");
  game_.Paused = true;
  Draw();
  EXPECT_EQ(ReadText(361, 533, 6, kDeluxeBase), "PAUSED");
  EXPECT_EQ(ReadText(454, 572, 9, kDeluxeBase), "Sound off") << "a place of its own, paused or not";
}

TEST_F(PlayAidsTest, NoTurnMarkWhileDealingAndNoGuidesOnTheScorePage) {
  game_.Aids.Guides = true;
  for (const char* phase : {"DEALING CARDS", "DEAL 4", "END OF MATCH"}) {
    game_.GameState = phase;
    Draw();
    EXPECT_EQ(CountColour(kTurnColour), 0) << phase;
  }
  game_.GameState = "PAUSED";
  game_.SavedState = "DEAL 4";
  Draw();
  EXPECT_EQ(CountColour(kTurnColour), 0) << "a wait between two table cards of the deal";
  game_.GameState = "END OF MATCH";
  Draw();
  EXPECT_NE(ReadText(729, 8, 2, kDeluxeBase), "WE");
}

// While paused the guides' status line says so, in place of what the table waits for.
TEST_F(PlayAidsTest, PauseSignOnlyWithTheGuides) {
  game_.Paused = true;
  game_.Aids.Status = GuideStatus::YourTurn;
  Draw();
  EXPECT_NE(ReadText(361, 533, 6, kDeluxeBase), "PAUSED");
  game_.Aids.Guides = true;
  Draw();
  EXPECT_EQ(ReadText(361, 533, 6, kDeluxeBase), "PAUSED");
  EXPECT_EQ(ReadText(5, 572, 8, kDeluxeBase), "Quindora") << "the credit line stays";
}

TEST_F(PlayAidsTest, ThePageOfKeysCoversTheTableButNotTheClock) {
  game_.Aids.HelpShown = true;
  game_.Paused = true;
  game_.Aids.Guides = true;
  Draw("10:30 AM");
  EXPECT_EQ(At(205, 205), kFeltColour) << "no card shows under the page";
  EXPECT_EQ(ReadText(400 - 34, 30, 4, kDeluxeBase), "KEYS");
  EXPECT_EQ(ReadText(60, 80, 6, kDeluxeBase), "Escape");
  EXPECT_EQ(ReadText(700, 572, 5, kDigitBase), "10:30");
  EXPECT_NE(ReadText(361, 533, 6, kDeluxeBase), "PAUSED") << "the page says it all";
}

// Every key name on the page ends well before its meaning begins: at least two glyphs of felt between.
TEST_F(PlayAidsTest, ThePageOfKeysKeepsAGapBetweenItsColumns) {
  game_.Aids.HelpShown = true;
  Draw();
  int rows = 0;
  for (int y = 80; y < 520; y += 30) {
    if (At(60, y) == kFeltColour) break;
    ++rows;
    int x = 60;
    while (At(x + 19, y) != kFeltColour) x += 17;  // a glyph follows, past the cell of the last one
    const int keyEnd = x + 19;
    int meaning = keyEnd;
    while (meaning < 800 && At(meaning, y) == kFeltColour) ++meaning;
    SCOPED_TRACE(ReadText(60, y, (keyEnd - 60) / 17, kDeluxeBase));
    EXPECT_LT(meaning, 800) << "a meaning follows";
    EXPECT_GE(meaning - keyEnd, 2 * 17);
    EXPECT_LE(meaning + 23 * 17, 800) << "the longest meaning fits on the page";
  }
  EXPECT_EQ(rows, 14);
}

TEST(StatusRows, BreakAtSpacesToFitTheStrip) {
  const std::pair<std::string_view, std::vector<std::string>> cases[] = {
      {"", {}},
      {"Your turn", {"Your turn"}},
      {"Click a table card: the ace takes the table", {"Click a table card:", "the ace takes the table"}},
      {"No capture: play any card", {"No capture:", "play any card"}},
      // An unbroken word is cut where the row ends; what two rows cannot hold is shortened.
      {"an-unbroken-word-longer-than-a-row", {"an-unbroken-word-longer", "-than-a-row"}},
      {"Waiting for the player who holds the seat across the table",
       {"Waiting for the player", "who holds the seat a..."}},
      // Characters, not bytes: 22 Greek letters and a word fit one row each, not split by their bytes.
      {"\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1 \xCE\xB2\xCE\xB2",
       {"\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1\xCE\xB1 \xCE\xB2\xCE\xB2"}},
      // Counted in characters, not bytes: 26 Greek letters break into rows of 5 and 20.
      {"ααααα ββββββββββββββββββββ", {"ααααα", "ββββββββββββββββββββ"}},
  };
  for (const auto& [text, rows] : cases) EXPECT_EQ(StatusRows(text), rows) << text;
}

TEST(SingleCardReason, NamesTheRank) {
  EXPECT_EQ(SingleCardReason(7), "Single 7 must be taken");
  EXPECT_EQ(SingleCardReason(8), "Single J must be taken");
  EXPECT_EQ(SingleCardReason(10), "Single K must be taken");
}

}  // namespace
}  // namespace quindora
