// Table drawing: the back-to-front order, which records are drawn, face or back, and what the end of
// a match shows.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "table_fixture.h"

namespace quindora {
namespace {

using testing::FaceColour;
using testing::kBackColour;
using testing::kCardSide;
using testing::kFeltColour;
using testing::kFrameColour;
using testing::kLineColour;
using testing::kScorePageColour;
using testing::TableFixture;

class DrawOrderTest : public TableFixture {};

// One card per layer on a staircase: layer i lies 2 pixels right of and below layer i - 1, so the top
// left pixel of layer i is covered by every earlier layer and shows layer i only if it came later.
TEST_F(DrawOrderTest, LaterItemsCoverEarlierOnes) {
  struct Layer {
    const char* name;
    std::function<void(Game&, float)> place;
    std::uint16_t colour;
  };
  const std::vector<Layer> layers = {
      {"WE sweep marker",
       [](Game& g, float p) {
         g.WeSweepMarks[0] = SweepMark{static_cast<int>(p), static_cast<int>(p), 0, true, 10};
       },
       FaceColour(10)},
      {"THEY sweep marker",
       [](Game& g, float p) {
         g.TheySweepMarks[0] = SweepMark{static_cast<int>(p), static_cast<int>(p), 0, true, 11};
       },
       FaceColour(11)},
      {"we pile", [](Game& g, float p) { Place(g.WePile[0], 12, p, p), g.WePileCount = 1; }, kBackColour},
      {"they pile", [](Game& g, float p) { Place(g.TheyPile[0], 12, p, p), g.TheyPileCount = 1; },
       kBackColour},
      {"last stock card", [](Game& g, float p) { Place(g.DeckCards[39], 13, p, p); }, FaceColour(13)},
      {"table card", [](Game& g, float p) { Place(g.TableCards[0], 14, p, p), g.TableCount = 1; },
       FaceColour(14)},
      {"partner's hand", [](Game& g, float p) { Place(g.HandCards[2][0], 15, p, p); }, FaceColour(15)},
      {"seat 1's hand, face down", [](Game& g, float p) { Place(g.HandCards[1][0], 16, p, p, false); },
       kBackColour},
      {"seat 3's hand", [](Game& g, float p) { Place(g.HandCards[3][0], 17, p, p); }, FaceColour(17)},
      {"user's hand, always face up", [](Game& g, float p) { Place(g.HandCards[0][0], 18, p, p, false); },
       FaceColour(18)},
      {"top of the stock", [](Game& g, float p) { Place(g.DeckCards[0], 19, p, p); }, FaceColour(19)},
  };
  for (std::size_t i = 0; i < layers.size(); ++i) layers[i].place(game_, 100.0f + 2 * i);
  Draw();
  for (std::size_t i = 0; i < layers.size(); ++i) {
    EXPECT_EQ(At(100 + 2 * static_cast<int>(i), 100 + 2 * static_cast<int>(i)), layers[i].colour)
        << layers[i].name;
  }
}

TEST_F(DrawOrderTest, SelectedFaceUpTableCardGetsTheFrameOnTop) {
  Place(game_.TableCards[0], 20, 50, 50);
  game_.TableCards[0].Selected = true;
  Place(game_.TableCards[1], 21, 150, 50, false);
  game_.TableCards[1].Selected = true;  // face down: no frame
  game_.TableCount = 2;
  Draw();
  EXPECT_EQ(At(50, 50), kFrameColour);
  EXPECT_EQ(At(60, 60), FaceColour(20)) << "the frame is hollow";
  EXPECT_EQ(At(150, 50), kBackColour);
}

TEST_F(DrawOrderTest, SweepMarkerPlacesShowTheEntryTheirOrderNames) {
  // Place 0 shows entry 3: entry 3's code at entry 3's position.
  game_.WeSweepMarks[0].Order = 3;
  game_.WeSweepMarks[3] = SweepMark{200, 300, 0, true, 24};
  game_.WeSweepMarks[0].X = 10;  // place 0's own position is not used
  Draw();
  EXPECT_EQ(At(200, 300), FaceColour(24));
  EXPECT_EQ(At(10, 0), 0);
}

// The piles draw only their records from the twelfth on once they hold more than eleven.
TEST_F(DrawOrderTest, PileDrawsAllElevenOrOnlyTheTopOnes) {
  for (int count : {11, 12, 14}) {
    Game game = game_;
    for (int i = 0; i < 14; ++i) Place(game.WePile[i], i, 30.0f * i, 400, false);
    game.WePileCount = count;
    back_.ClearBackBuffer();
    DrawTable(game, assets_, back_, "");
    for (int i = 0; i < 14; ++i) {
      const bool drawn = i < count && (count <= 11 || i >= 11);
      EXPECT_EQ(At(30 * i, 400), drawn ? kBackColour : 0) << "record " << i << " of " << count;
    }
  }
}

struct StockCase {
  int deckPos;
  std::set<int> drawn;
};

class StockTest : public TableFixture, public ::testing::WithParamInterface<StockCase> {};

// Face-down stock cards side by side; which of them show. The last one (39) is also drawn, face up,
// as the last stock card earlier in the frame.
TEST_P(StockTest, DrawsTheNextCardsToDeal) {
  const auto x = [](int i) { return 25 * (i % 20); };
  const auto y = [](int i) { return 450 + 40 * (i / 20); };
  for (int i = 0; i < 40; ++i)
    Place(game_.DeckCards[i], i, static_cast<float>(x(i)), static_cast<float>(y(i)), false);
  game_.DeckPos = GetParam().deckPos;
  Draw();
  for (int i = 0; i < 40; ++i) {
    const bool drawn = GetParam().drawn.count(i) != 0;
    const std::uint16_t expected = drawn ? kBackColour : (i == 39 ? FaceColour(39) : 0);
    EXPECT_EQ(At(x(i), y(i)), expected) << "stock card " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(DeckPositions, StockTest,
                         ::testing::Values(StockCase{0, {0, 1, 2, 3, 4, 5, 6, 7}},
                                           StockCase{4, {3, 4, 5, 6, 7, 8, 9, 10}},
                                           StockCase{34, {33, 34, 35, 36, 37, 38, 39}}, StockCase{40, {39}}));

TEST_F(DrawOrderTest, StockIsDrawnDownToTheNextCardOnTop) {
  for (int i = 0; i <= 7; ++i) Place(game_.DeckCards[i], i, 300.0f + 2 * (7 - i), 300.0f);
  game_.DeckPos = 0;
  Draw();
  for (int i = 0; i <= 7; ++i) EXPECT_EQ(At(300 + 2 * (7 - i), 300), FaceColour(i)) << "card " << i;
}

TEST_F(DrawOrderTest, LastStockCardInFlightShowsItsFaceOnlyToTheUser) {
  for (int seat : {0, 2}) {
    Game game = game_;
    Place(game.DeckCards[39], 25, 400, 100, false);
    game.DeckCards[39].Visible = false;  // in flight it is drawn whatever its Visible
    game.DeckCards[39].Moving = true;
    game.CurrentSeat = seat;
    back_.ClearBackBuffer();
    DrawTable(game, assets_, back_, "");
    EXPECT_EQ(At(400, 100), seat == 0 ? FaceColour(25) : kBackColour) << "seat " << seat;
  }
}

TEST_F(DrawOrderTest, AtANetworkTableTheUsersCardsNotYetKnownShowTheirBacks) {
  // A player who watched a hand before sitting down holds stand-ins for cards never shown to them.
  struct Case {
    bool fromOutside;
    int code;
    std::uint16_t colour;
  };
  for (const Case c : {Case{true, 30, kBackColour}, Case{true, 25, FaceColour(25)}, Case{false, 30, FaceColour(30)}}) {
    Game game = game_;
    game.Outside.HandsFromOutside = c.fromOutside;
    Place(game.HandCards[0][0], c.code, 300, 300);
    back_.ClearBackBuffer();
    DrawTable(game, assets_, back_, "");
    EXPECT_EQ(At(310, 310), c.colour) << c.fromOutside << " " << c.code;
  }
}

TEST_F(DrawOrderTest, InvisibleRecordsAreNotDrawnWhateverTheirFace) {
  const std::vector<std::function<CardRecord&(Game&)>> records = {
      [](Game& g) -> CardRecord& { return g.TableCards[0]; },
      [](Game& g) -> CardRecord& { return g.HandCards[0][0]; },
      [](Game& g) -> CardRecord& { return g.HandCards[1][5]; },
      [](Game& g) -> CardRecord& { return g.HandCards[2][11]; },
      [](Game& g) -> CardRecord& { return g.DeckCards[0]; },
      [](Game& g) -> CardRecord& { return g.DeckCards[39]; },
      [](Game& g) -> CardRecord& { return g.WePile[0]; },
      [](Game& g) -> CardRecord& { return g.TheyPile[0]; },
  };
  for (bool faceUp : {true, false}) {
    for (const auto& record : records) {
      Game game = game_;
      game.TableCount = 1;
      game.WePileCount = game.TheyPileCount = 1;
      CardRecord& r = record(game);
      Place(r, 30, 250, 250, faceUp);
      r.Visible = false;
      r.Selected = true;
      back_.ClearBackBuffer();
      DrawTable(game, assets_, back_, "");
      EXPECT_EQ(At(250, 250), 0);
    }
  }
}

TEST_F(DrawOrderTest, CardPositionsAreRoundedHalfToEven) {
  Place(game_.TableCards[0], 31, 100.5f, 200.5f);
  Place(game_.TableCards[1], 32, 301.5f, 200.4f);
  game_.TableCount = 2;
  Draw();
  EXPECT_EQ(At(100, 200), FaceColour(31));
  EXPECT_EQ(At(99, 200), 0);
  EXPECT_EQ(At(302, 200), FaceColour(32));
  EXPECT_EQ(At(301, 200), 0);
}

TEST_F(DrawOrderTest, CardsAtTheScreenEdgeAreClipped) {
  Place(game_.HandCards[0][0], 33, 790, 590);
  Place(game_.HandCards[0][1], 34, -10, -10);
  Draw("");
  EXPECT_EQ(At(799, 599), FaceColour(33));
  EXPECT_EQ(At(0, 0), FaceColour(34));
  EXPECT_EQ(At(13, 13), FaceColour(34));
  EXPECT_EQ(At(14, 14), 0);
}

TEST_F(DrawOrderTest, ClockAndCreditLineAreWrittenEveryFrame) {
  Draw("09:41 PM");
  // From x 700 the time fits; the designator starts at x 802, past the edge, and is clipped away.
  EXPECT_EQ(ReadText(700, 572, 6, testing::kDigitBase), "09:41 ");
  EXPECT_EQ(At(799, 572), testing::kDigitBase + 1) << "the space cell reaches the edge";
  EXPECT_EQ(ReadText(5, 572, static_cast<int>(kCreditLine.size()), testing::kDeluxeBase), kCreditLine);
  // The credit line ends well before the clock begins.
  EXPECT_LT(5 + 17 * static_cast<int>(kCreditLine.size()) + 2, 700);
}

TEST_F(DrawOrderTest, EndOfMatchCoversTheTableWithTheScorePage) {
  Place(game_.HandCards[0][0], 35, 20, 20);
  Place(game_.TableCards[0], 36, 600, 300);
  game_.TableCount = 1;
  game_.GameState = "END OF MATCH";
  for (auto& font : assets_.FontHandParkerSet) font = modVBDX::clsDXBitmapFont{};  // no sheet text here
  Draw("12:00 PM");
  EXPECT_EQ(At(20, 20), kFeltColour) << "no card is visible";
  EXPECT_EQ(At(600, 300), kFeltColour);
  EXPECT_EQ(At(156, 4), kScorePageColour);
  EXPECT_EQ(At(155, 4), kFeltColour);
  EXPECT_EQ(At(222, 117), kFeltColour);
  EXPECT_EQ(At(223, 117), kLineColour);  // (ScoreX - 50, ScoreY + 23)
  EXPECT_EQ(At(366, 64), kLineColour);   // (ScorePicX + 210, ScoreY - 30)
  EXPECT_EQ(At(223, 430), kLineColour);  // (ScoreX - 50, ScoreX + 157)
  EXPECT_EQ(At(223, 273), kLineColour);  // (ScoreX - 50, ScoreX)
  EXPECT_EQ(ReadText(700, 572, 5, testing::kDigitBase), "12:00");
  EXPECT_EQ(ReadText(5, 572, 8, testing::kDeluxeBase), kCreditLine.substr(0, 8));
}

TEST(ClockText, TwelveHourDialWithDesignator) {
  EXPECT_EQ(ClockText(0, 5), "12:05 AM");
  EXPECT_EQ(ClockText(9, 30), "09:30 AM");
  EXPECT_EQ(ClockText(12, 0), "12:00 PM");
  EXPECT_EQ(ClockText(13, 7), "01:07 PM");
  EXPECT_EQ(ClockText(23, 59), "11:59 PM");
}

}  // namespace
}  // namespace quindora
