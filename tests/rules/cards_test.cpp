// Tests of the card tables, the shuffle, the starting seat, the per-hand reset and the table places.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "fake_services.h"
#include "rules/card_module.h"
#include "table_fixture.h"

namespace quindora {
namespace {

using namespace Card_Module;
using testing::Code;
using testing::FakeServices;

// Checks the card lookup tables and pack membership, the deal order Shuffle produces, the starting
// seat from FirstSeat, the per-hand reset, the seen-value counters, and the table places and sweep
// markers set by InitTableLayout. Randomness comes from FakeServices, either its seeded generator
// or a scripted Rnd value. Its message list records each "Error in Shuffle" report, and RndCalls
// shows whether a call drew at all. The TablePlaces fixture seeds three layout rows and fills
// slots and cards with junk before InitTableLayout, so each test sees only what that call wrote.
struct CardRow {
  int code;
  const char* file;
  int value;
  int prime;
  int suit;
};

// Codes follow the fixture's rank*4+suit order, but the suit number here differs: AD (code 1) has
// suit 3 and 2H (code 6) has suit 1. Eights, nines and tens carry value 15 and prime 0. Codes 52
// and up, and -1, give an empty file and zeros.
TEST(CardTables, FileValuePrimeAndSuitOfEachKind) {
  const CardRow rows[] = {
      {0, "AC.BMP", 1, 16, 0},  {1, "AD.BMP", 1, 16, 3},   {6, "2H.BMP", 2, 12, 1},
      {11, "3S.BMP", 3, 13, 2}, {12, "4C.BMP", 4, 14, 0},  {17, "5D.BMP", 5, 15, 3},
      {22, "6H.BMP", 6, 18, 1}, {25, "7D.BMP", 7, 21, 3},  {28, "8C.BMP", 15, 0, 0},
      {33, "9D.BMP", 15, 0, 3}, {36, "10C.BMP", 15, 0, 0}, {39, "10S.BMP", 15, 0, 2},
      {42, "JH.BMP", 8, 10, 1}, {45, "QD.BMP", 9, 10, 3},  {51, "KS.BMP", 10, 10, 2},
      {52, "", 0, 0, 0},        {54, "", 0, 0, 0},         {55, "", 0, 0, 0},
      {-1, "", 0, 0, 0},        {400, "", 0, 0, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(CardFile(r.code), r.file);
    EXPECT_EQ(CardValue(r.code), r.value);
    EXPECT_EQ(CardPrime(r.code), r.prime);
    EXPECT_EQ(CardSuit(r.code), r.suit);
  }
}

// The pack is codes 0 to 27 and 40 to 51, so the entry after code 27 is code 40. The scan from -1
// to 59 also confirms that nothing outside 0 to 51 counts. The seven of coins is 7D, so diamonds
// are the coins suit.
TEST(CardTables, ThePackIsFortyCardsWithoutEightsNinesAndTens) {
  std::vector<int> pack;
  for (int c = -1; c < 60; ++c) {
    if (InPack(c)) pack.push_back(c);
  }
  ASSERT_EQ(pack.size(), 40u);
  EXPECT_EQ(pack.front(), 0);
  EXPECT_EQ(pack[27], 27);
  EXPECT_EQ(pack[28], 40);
  EXPECT_EQ(pack.back(), 51);
  EXPECT_EQ(Code("7D"), kSevenOfCoins);
  EXPECT_EQ(CardSuit(kSevenOfCoins), kCoinsSuit);
}

// Gives the pack in ascending order, to compare with a sorted deal.
std::vector<int> PackCodes() {
  std::vector<int> pack;
  for (int c = 0; c < 52; ++c) {
    if (InPack(c)) pack.push_back(c);
  }
  return pack;
}

// For each of 300 seeds the first 40 DeckOrder entries must be a permutation of the pack, mirrored
// one for one in DeckCards. Positions 40 to 52 must hold kNoCard, and a working generator must
// raise no message.
TEST(Shuffle, DealsEachPackCodeExactlyOnceOverManySeeds) {
  const std::vector<int> pack = PackCodes();
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    Game g;
    FakeServices s(seed);
    Shuffle(g, s);
    std::vector<int> order(g.DeckOrder.begin(), g.DeckOrder.begin() + 40);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(g.DeckCards[i].Code, g.DeckOrder[i]);
    std::sort(order.begin(), order.end());
    ASSERT_EQ(order, pack);
    for (int i = 40; i < 53; ++i) ASSERT_EQ(g.DeckOrder[i], kNoCard);
    ASSERT_TRUE(s.Messages.empty());
  }
}

TEST(Shuffle, DifferentSeedsGiveDifferentOrders) {
  Game a, b;
  FakeServices sa(1), sb(2);
  Shuffle(a, sa);
  Shuffle(b, sb);
  EXPECT_NE(a.DeckOrder, b.DeckOrder);
}

// A generator that stops giving new codes must neither hang the deal nor leave holes in the stock.
TEST(Shuffle, ABrokenGeneratorReportsEveryHoleAndStillYieldsThePack) {
  struct Case {
    const char* name;
    double value;
    int messages;
  };
  const Case cases[] = {
      {"always zero: only the ace of clubs is drawn", 0.0, 39},
      {"always one: never a valid draw", 1.0, 40},
      {"negative", -0.5, 40},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    FakeServices s;
    s.ScriptedRnd = [v = c.value] { return v; };
    Shuffle(g, s);
    EXPECT_EQ(s.Messages.size(), static_cast<size_t>(c.messages));
    EXPECT_THAT(s.Messages, ::testing::Each(::testing::StrEq("Error in Shuffle")));
    std::vector<int> order(g.DeckOrder.begin(), g.DeckOrder.begin() + 40);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(g.DeckCards[i].Code, g.DeckOrder[i]);
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, PackCodes());
  }
}

// With a draw of 0.99 the first hand starts at seat 3 and sets FirstDealDone. Later calls must not
// draw, which RndCalls proves, and they return the seat two places on: seat 1 gives 3, seat 3
// gives 1.
TEST(FirstSeat, TheFirstHandDrawsASeatAndLaterHandsMoveOn) {
  Game g;
  FakeServices s;
  s.ScriptedRnd = [] { return 0.99; };
  EXPECT_EQ(FirstSeat(g, s), 3);
  EXPECT_TRUE(g.FirstDealDone);
  const long draws = s.RndCalls;
  const int expected[4] = {2, 3, 0, 1};
  for (int seat = 0; seat < 4; ++seat) {
    g.CurrentSeat = seat;
    EXPECT_EQ(FirstSeat(g, s), expected[seat]) << "after seat " << seat;
  }
  EXPECT_EQ(s.RndCalls, draws);
}

// The expected seats fit the whole part of four times the draw: 0.2499 gives 0, 0.25 gives 1 and
// 0.999999 gives 3.
TEST(FirstSeat, TheFirstDrawCoversEverySeat) {
  const double draws[] = {0.0, 0.2499, 0.25, 0.5, 0.75, 0.999999};
  const int seats[] = {0, 0, 1, 2, 3, 3};
  for (int i = 0; i < 6; ++i) {
    Game g;
    FakeServices s;
    s.ScriptedRnd = [d = draws[i]] { return d; };
    EXPECT_EQ(FirstSeat(g, s), seats[i]) << draws[i];
  }
}

// Every count is dirtied first, so a zero afterwards shows ResetHand wrote it. Only ValueSeen
// entries 1 to 13 are checked.
TEST(ResetHand, ClearsPilesHandsTableCodesAndSeenValues) {
  Game g;
  g.WeCount = 7;
  g.TheyCount = 9;
  g.HandCount = {3, 2, 1, 3};
  g.TableCodeCount = 4;
  g.LastCapturer = 3;
  g.WePileCount = 5;
  g.TheyPileCount = 6;
  g.WeMarkCount = 2;
  g.TheyMarkCount = 1;
  g.ValueSeen.fill(4);
  ResetHand(g);
  EXPECT_EQ(g.WeCount, 0);
  EXPECT_EQ(g.TheyCount, 0);
  EXPECT_THAT(g.HandCount, ::testing::Each(0));
  EXPECT_EQ(g.TableCodeCount, 0);
  EXPECT_EQ(g.LastCapturer, 0);
  EXPECT_EQ(g.WePileCount + g.TheyPileCount, 0);
  EXPECT_EQ(g.WeMarkCount + g.TheyMarkCount, 0);
  for (int v = 1; v <= 13; ++v) EXPECT_EQ(g.ValueSeen[v], 0) << v;
}

class TablePlaces : public ::testing::Test {
 protected:
  void SetUp() override {
    g.Layout.Row[15] = 45;   // pile place of side WE
    g.Layout.Row[16] = 635;  // pile place of side THEY
    g.Layout.Row[17] = 240;
    // Junk coordinates and Used marks, plus card slots of -5, show which fields InitTableLayout
    // overwrites.
    for (auto& s : g.TableSlots) s = {7, 7, true};
    for (auto& c : g.TableCards) c.Slot = -5;
    InitTableLayout(g);
  }
  Game g;
};

// Places 0 to 12 get screen positions; places 13 to 30 are zeroed. No place is left used, and each
// of the first 30 card records is given the place of its own index.
TEST_F(TablePlaces, ThirteenPlacesScaledToTheScreen) {
  const int expected[13][2] = {{195, 203}, {336, 39},  {477, 203}, {336, 359}, {336, 203},
                               {477, 359}, {195, 359}, {477, 39},  {195, 39},  {375, 164},
                               {297, 242}, {375, 242}, {297, 164}};
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(g.TableSlots[i].X, expected[i][0]) << i;
    EXPECT_EQ(g.TableSlots[i].Y, expected[i][1]) << i;
  }
  for (int i = 13; i < 31; ++i) {
    EXPECT_EQ(g.TableSlots[i].X, 0) << i;
    EXPECT_EQ(g.TableSlots[i].Y, 0) << i;
  }
  for (int i = 0; i < 31; ++i) EXPECT_FALSE(g.TableSlots[i].Used) << i;
  for (int i = 0; i < 30; ++i) EXPECT_EQ(g.TableCards[i].Slot, i);
}

// FindFreeSlot returns the lowest unused place. After the 13 laid-out places it returns 13, which
// sits at the origin. A freed place 4 is found first, and with every place used it falls back to
// 0, which AddToTable also uses for cards past the last place.
TEST_F(TablePlaces, AFourteenthCardLiesAtTheOrigin) {
  for (int n = 0; n < 13; ++n) {
    const int s = FindFreeSlot(g);
    EXPECT_EQ(s, n);
    g.TableSlots[s].Used = true;
  }
  const int s = FindFreeSlot(g);
  EXPECT_EQ(s, 13);
  EXPECT_EQ(g.TableSlots[s].X, 0);
  EXPECT_EQ(g.TableSlots[s].Y, 0);
  g.TableSlots[4].Used = false;
  EXPECT_EQ(FindFreeSlot(g), 4);
  for (auto& slot : g.TableSlots) slot.Used = true;
  EXPECT_EQ(FindFreeSlot(g), 0);
}

// Each side has 16 markers, all hidden. Markers 0 to 4 sit at y 200 in x order 45,60,30,75,15
// around the WE pile row of 45; 5 to 9 sit at y 220 and 10 to 14 at y 180. Their markers are the
// same fan shifted from 45 to 635.
TEST_F(TablePlaces, SweepMarkersFanOutAboveEachPile) {
  struct Mark {
    int k, x, y, order;
  };
  const Mark we[] = {{0, 45, 200, 14}, {1, 60, 200, 12}, {2, 30, 200, 10}, {3, 75, 200, 11}, {4, 15, 200, 13},
                     {5, 45, 220, 4},  {9, 15, 220, 3},  {10, 45, 180, 9}, {14, 15, 180, 8}};
  for (const auto& m : we) {
    EXPECT_EQ(g.WeSweepMarks[m.k].X, m.x) << m.k;
    EXPECT_EQ(g.WeSweepMarks[m.k].Y, m.y) << m.k;
    EXPECT_EQ(g.WeSweepMarks[m.k].Order, m.order) << m.k;
    EXPECT_EQ(g.TheySweepMarks[m.k].X, m.x - 45 + 635) << m.k;
    EXPECT_EQ(g.TheySweepMarks[m.k].Y, m.y) << m.k;
    EXPECT_EQ(g.TheySweepMarks[m.k].Order, m.order) << m.k;
  }
  for (int k = 0; k < 16; ++k) {
    EXPECT_FALSE(g.WeSweepMarks[k].Visible);
    EXPECT_FALSE(g.TheySweepMarks[k].Visible);
  }
}

// Counts go by capture value, so the two kings land in entry 10 and the jack in 8. The 10S carries
// value 15 and changes no counter checked here, while kNoCard is counted in entry 0.
TEST(NoteCardSeen, CountsByCaptureValue) {
  Game g;
  NoteCardSeen(g, Code("AH"));
  NoteCardSeen(g, Code("KC"));
  NoteCardSeen(g, Code("KD"));
  NoteCardSeen(g, Code("JS"));
  NoteCardSeen(g, Code("10S"));  // not in the pack: value 15 lies past the counters
  NoteCardSeen(g, kNoCard);
  EXPECT_EQ(g.ValueSeen[1], 1);
  EXPECT_EQ(g.ValueSeen[10], 2);
  EXPECT_EQ(g.ValueSeen[8], 1);
  EXPECT_EQ(g.ValueSeen[0], 1);
}

TEST(InitTargetScore, IsTwenty) {
  Game g;
  g.TargetScore = 3;
  // The previous value of 3 is overwritten, so the result does not depend on what was there.
  InitTargetScore(g);
  EXPECT_EQ(g.TargetScore, 20);
}

}  // namespace
}  // namespace quindora
