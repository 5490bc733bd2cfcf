// Tests of the computer players' move choice: listed captures, safety, scores and the card finally played.
#include "game/velmo_ai.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "../rules/table_fixture.h"
#include "rules/card_module.h"

namespace quindora {
namespace {

using namespace VELMO_AI;
using quindora::testing::Code;
using quindora::testing::LayTable;

// Turns card names into their codes, keeping the list's order; an empty list gives an empty
// vector.
std::vector<int> Codes(const std::vector<std::string_view>& names) {
  std::vector<int> codes;
  for (auto n : names) codes.push_back(Code(n));
  return codes;
}

// Only the first Size entries of Cards are in use, and they hold indices into the table, not card
// codes.
std::vector<int> CardsOf(const CaptureChoice& ch) { return {ch.Cards.begin(), ch.Cards.begin() + ch.Size}; }

// Gathers every listed choice as index lists so that a whole evaluation is compared in one
// EXPECT_EQ; a card that can take nothing shows as one empty choice, {{}}.
std::vector<std::vector<int>> ChoicesOf(const CandidateEval& c) {
  std::vector<std::vector<int>> all;
  for (int k = 0; k < c.ChoiceCount; ++k) all.push_back(CardsOf(c.Choices[k]));
  return all;
}

// The table indices that the decision left in g for the rules to gather.
std::vector<int> Captured(const Game& g) {
  return {g.CaptureList.begin(), g.CaptureList.begin() + g.CaptureCount};
}

// The full evaluation of one hand card, as the decision makes it.
CandidateEval Evaluate(const Game& g, const std::vector<int>& hand, int i) {
  CandidateEval c;
  EvaluateCard(g, hand, i, c);
  // Scoring needs the choices EvaluateCard has just listed, and takes the card's code, hand[i],
  // not its index.
  ScoreChoices(g, hand[i], c);
  return c;
}

using Choices = std::vector<std::vector<int>>;

TEST(ListCaptures, OffersSumsInOrderOnlyWhenNoSingleCardMatches) {
  struct Case {
    const char* name;
    std::vector<std::string_view> table;
    const char* card;
    bool aces;
    Choices expected;
  };
  // Expected lists hold table indices. For 7D over A,2,3,4 the triple 1+2+4 at indices 0,1,3 comes
  // before the pair 3+4 at 2,3, and for KD the four cards make 1+2+3+4 = 10.
  const Case cases[] = {
      {"a single five hides two and three", {"2C", "3C", "5S"}, "5D", false, {{2}}},
      {"every single match is offered", {"5C", "2C", "3C", "5S"}, "5D", false, {{0}, {3}}},
      {"triples before pairs", {"AC", "2C", "3C", "4C"}, "7D", false, {{0, 1, 3}, {2, 3}}},
      {"a quadruple", {"AC", "2C", "3C", "4C"}, "KD", false, {{0, 1, 2, 3}}},
      {"four-card sums need four table cards", {"AC", "2C", "4C"}, "KD", false, {{}}},
      {"nothing to take: laid down", {"2C", "KS"}, "5D", false, {{}}},
      {"empty table: laid down", {}, "5D", false, {{}}},
      {"aces mode: the ace takes all", {"2C", "AS", "KD"}, "AD", true, {{0, 1, 2}}},
      {"standard mode: the ace takes an ace", {"2C", "AS", "KD"}, "AD", false, {{1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    g.AcesMode = c.aces;
    LayTable(g, c.table);
    CandidateEval e;
    ListCaptures(g, Code(c.card), e);
    EXPECT_EQ(ChoicesOf(e), c.expected);
  }
}

TEST(ListCaptures, AChoiceCountsSevensOfCoinsSweepsAndPrimes) {
  Game g;
  LayTable(g, {"7D", "3C"});
  CandidateEval e;
  ListCaptures(g, Code("KS"), e);  // 7 + 3: the whole table, the seven of coins among it
  ASSERT_EQ(e.ChoiceCount, 1);
  EXPECT_EQ(e.Choices[0].Size, 2);
  // One for the seven of coins and one for the sweep, since the capture clears the whole table.
  EXPECT_EQ(e.Choices[0].Bonus, 2);
  // The sum counts the played card as well: 21 and 13 for the two taken, 10 for the king.
  EXPECT_EQ(e.Choices[0].PrimeSum, 21 + 13 + 10);
  EXPECT_FALSE(e.Choices[0].AceTakesAll);

  // e is reused; ListCaptures refills it, as the count of one shows.
  g.AcesMode = true;
  ListCaptures(g, Code("AS"), e);  // the ace's take-all is no sweep
  ASSERT_EQ(e.ChoiceCount, 1);
  EXPECT_TRUE(e.Choices[0].AceTakesAll);
  // Only the seven of coins counts here, as the ace's take-all is no sweep; its own prime adds 16
  // in place of the king's 10.
  EXPECT_EQ(e.Choices[0].Bonus, 1);
  EXPECT_EQ(e.Choices[0].PrimeSum, 21 + 13 + 16);
}

TEST(ListCaptures, ManySumsStopAtTwentyOneChoices) {
  Game g;
  // 36 small cards: thousands of ways to make ten.
  for (int i = 0; i < 36; ++i) quindora::testing::AddToTable(g, (i % 12));  // aces, twos and threes
  CandidateEval e;
  ListCaptures(g, Code("KD"), e);
  // Each kept choice has four cards because three of these small cards make at most 3 + 3 + 3 = 9,
  // short of the king's ten.
  ASSERT_EQ(e.ChoiceCount, kMaxChoices);
  for (int k = 0; k < e.ChoiceCount; ++k) {
    EXPECT_EQ(e.Choices[k].Size, 4) << k;
    int sum = 0;
    for (int idx : CardsOf(e.Choices[k])) sum += Card_Module::CardValue(g.TableCards[idx].Code);
    EXPECT_EQ(sum, 10) << k;
  }
  EXPECT_EQ(CardsOf(e.Choices[0]), (std::vector<int>{0, 8, 9, 10}));  // 1 + 3 + 3 + 3, the first in order

  // The decision over such a table still hands over one of the kept choices.
  g.HandCodes[2] = {Code("KD"), Code("QS"), Code("JH")};
  g.HandCount[2] = 3;
  const int k = ChooseMove(g, 2);
  EXPECT_GE(k, 0);
  EXPECT_LT(k, 3);
  EXPECT_GE(g.CaptureCount, 2);
  EXPECT_LE(g.CaptureCount, 4);
}

TEST(TableIsSafe, NoSingleCardCanSweepWhatIsLeft) {
  struct Case {
    const char* name;
    std::vector<std::string_view> table;
    int seenValue, seenCount;
    bool safe;
  };
  // A table summing to ten or less is unsafe while a card of that value may still come: 3 + 4 = 7
  // with three sevens seen leaves one, with four leaves none, and K + A = 11 can never be taken at
  // once.
  const Case cases[] = {
      {"empty", {}, 0, 0, true},
      {"a lone five with three fives seen", {"5C"}, 5, 3, false},
      {"a lone five with four fives seen", {"5C"}, 5, 4, true},
      {"a sum above ten", {"KC", "AC"}, 0, 0, true},
      {"a sum of seven while sevens remain", {"3C", "4C"}, 7, 3, false},
      {"a sum of seven, every seven seen", {"3C", "4C"}, 7, 4, true},
      {"exactly ten", {"3C", "7C"}, 10, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    // Cases with no seen value write a zero count at index 0, which leaves the counts unchanged.
    g.ValueSeen[c.seenValue] = c.seenCount;
    EXPECT_EQ(TableIsSafe(g, Codes(c.table)), c.safe);
  }
}

TEST(RemainingTable, DropsTheTakenCardsOrAddsTheLaidCard) {
  Game g;
  LayTable(g, {"AC", "2C", "3C", "4C"});
  CandidateEval e;
  ListCaptures(g, Code("6D"), e);  // 2 + 4, then 1 + 2 + 3
  std::array<int, 37> out{};
  ASSERT_EQ(ChoicesOf(e), (Choices{{0, 1, 2}, {1, 3}}));
  // The second choice takes 2C and 4C at indices 1 and 3, leaving AC and 3C in table order.
  int n = RemainingTable(g, e.Choices[1], Code("6D"), out);
  EXPECT_EQ(std::vector<int>(out.begin(), out.begin() + n), Codes({"AC", "3C"}));
  ListCaptures(g, Code("KD"), e);  // 1 + 2 + 3 + 4
  n = RemainingTable(g, e.Choices[0], Code("KD"), out);
  EXPECT_EQ(n, 0);
  // Over A + K = 11 the six matches nothing, so its one empty choice lays it down and it is
  // appended after the table cards.
  LayTable(g, {"AC", "KS"});
  ListCaptures(g, Code("6D"), e);
  n = RemainingTable(g, e.Choices[0], Code("6D"), out);
  EXPECT_EQ(std::vector<int>(out.begin(), out.begin() + n), Codes({"AC", "KS", "6D"}));
}

TEST(Helpers, CoinsKnownValuesAndCardsOut) {
  EXPECT_TRUE(IsCoins(Code("7D")));
  EXPECT_TRUE(IsCoins(Code("KD")));
  EXPECT_FALSE(IsCoins(Code("7H")));
  EXPECT_FALSE(IsCoins(Code("10D")));
  EXPECT_TRUE(IsSevenOfCoins(Code("7D")));
  EXPECT_FALSE(IsSevenOfCoins(Code("7C")));
  // Ace 1, jack 8 and king 10 give 19.
  EXPECT_EQ(SumOfValues(Codes({"AC", "JD", "KS"})), 19);

  Game g;
  g.ValueSeen[7] = 2;
  // The two sevens already seen plus the two sevens in the list make four; the 3D does not count.
  EXPECT_EQ(KnownOfValue(g, Codes({"7C", "7H", "3D"}), 7), 4);

  LayTable(g, {"2D", "3C", "KD"});
  CaptureChoice ch;
  ch.Size = 2;
  ch.Cards[0] = 0;
  ch.Cards[1] = 2;
  // Indices 0 and 2 are 2D and KD, both coins; the 3C at index 1 is not in the choice.
  EXPECT_EQ(CoinsTaken(g, ch), 2);

  // A card counts as out once it lies in a pile within its count or on the table.
  EXPECT_FALSE(CardIsOut(g, "7D.BMP"));
  g.TheyPile[0].Code = Code("7D");
  EXPECT_FALSE(CardIsOut(g, "7D.BMP"));  // past the pile's count
  g.TheyPileCount = 1;
  EXPECT_TRUE(CardIsOut(g, "7D.BMP"));
  g.TheyPileCount = 0;
  LayTable(g, {"2D", "7D"});
  EXPECT_TRUE(CardIsOut(g, "7D.BMP"));
}

TEST(Decide, TakesTheSweep) {
  Game g;
  LayTable(g, {"3C"});
  const std::vector<int> hand = Codes({"KC", "3H", "5S"});
  const CandidateEval three = Evaluate(g, hand, 1);
  ASSERT_EQ(three.ChoiceCount, 1);
  EXPECT_TRUE(three.Choices[0].IsSafe);
  EXPECT_EQ(three.Choices[0].Bonus, 1);
  // Twenty is added for the one bonus, and 26 is the prime sum of the two threes, 13 each.
  EXPECT_FLOAT_EQ(three.Choices[0].Score, (2 + 50 + 20 + 26 / 100.0f) * 10);
  // Decide returns the hand index and leaves the chosen table indices in g.
  EXPECT_EQ(Decide(g, hand), 1);
  EXPECT_EQ(Captured(g), (std::vector<int>{0}));
  EXPECT_FALSE(g.AceTakesAll);
}

TEST(Decide, LaysDownTheMostGladlyDroppedCardTiesToTheLowestIndex) {
  struct Case {
    const char* name;
    std::vector<std::string_view> hand;
    int expected;
  };
  const Case cases[] = {
      {"the seven of coins is kept back; the king has the lowest prime", {"7D", "KC", "4H"}, 1},
      {"two kings in hand are better known than a queen; the first king goes", {"QS", "KC", "KH"}, 1},
      {"equal cards: the first", {"4C", "4H"}, 0},
      {"coins are kept longer", {"4D", "4H"}, 1},
      {"the seven of coins is the very last card laid", {"7D", "7C"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    // With an empty table no card captures, so Decide only lays down and CaptureCount stays 0.
    EXPECT_EQ(Decide(g, Codes(c.hand)), c.expected);
    EXPECT_EQ(g.CaptureCount, 0);
  }
}

TEST(Decide, ASevenWaitsWhileTheSevenOfCoinsIsInPlay) {
  Game g;
  // With three sevens seen and the seven of coins in no pile, the 7C is held back and the 6 goes.
  g.ValueSeen[7] = 3;
  const std::vector<int> hand = Codes({"7C", "6C"});
  EXPECT_EQ(Decide(g, hand), 1);
  // Once the seven of coins sits in a pile within its count, the seven no longer waits.
  g.WePile[0].Code = Code("7D");
  g.WePileCount = 1;
  EXPECT_EQ(Decide(g, hand), 0);
  const CandidateEval seven = Evaluate(g, hand, 0);
  EXPECT_DOUBLE_EQ(seven.Keep, 4 - 1.0);  // four sevens known, prime 21 / 21
}

TEST(Decide, AcesModeTakesTheWholeTableWithoutASweep) {
  Game g;
  g.AcesMode = true;
  // ChooseMove works on seat 1's hand, so both the seat and its hand are set.
  g.CurrentSeat = 1;
  LayTable(g, {"5D", "KC"});
  g.HandCodes[1] = {Code("2H"), Code("AS")};
  g.HandCount[1] = 2;
  const CandidateEval ace = Evaluate(g, Codes({"2H", "AS"}), 1);
  ASSERT_EQ(ace.ChoiceCount, 1);
  EXPECT_FLOAT_EQ(ace.Choices[0].Score, (50 + (15 + 10 + 16) / 100.0f) * 10);  // no size, coins or sweep
  EXPECT_EQ(ChooseMove(g, 1), 1);
  // The ace takes both table cards, indices 0 and 1.
  EXPECT_EQ(Captured(g), (std::vector<int>{0, 1}));
  EXPECT_TRUE(g.AceTakesAll);

  // Played, the rules gather it as a plain capture.
  quindora::testing::AddToTable(g, Code("AS"));
  g.PlayedCount = 5;
  // The rules gather the capture that ChooseMove left in g; the state text and the cleared sweep
  // flag show it counted as no sweep.
  Card_Module::CheckCapture(g);
  EXPECT_EQ(g.GameState, "THEY ARE GETTING CARDS - GOTHERING");
  EXPECT_FALSE(g.TheyScore.SweepFlag[0]);
}

TEST(Decide, TheAceStillCountsASevenOfCoinsTaken) {
  Game g;
  g.AcesMode = true;
  LayTable(g, {"7D", "3C"});
  const CandidateEval ace = Evaluate(g, Codes({"AS"}), 0);
  // The seven of coins still adds its 20 even though the ace's take-all is no sweep.
  EXPECT_FLOAT_EQ(ace.Choices[0].Score, (50 + 20 + (21 + 13 + 16) / 100.0f) * 10);
}

TEST(Decide, ASafeLayDownBeatsACaptureThatLeavesASweep) {
  Game g;
  LayTable(g, {"2C", "KD"});
  // Taking the 2 leaves a lone king, which the next king sweeps; laying the queen leaves 21 in all.
  EXPECT_EQ(Decide(g, Codes({"2H", "QS"})), 1);
  EXPECT_EQ(g.CaptureCount, 0);
  // With a safe capture on offer, the capture wins.
  g.ValueSeen[10] = 4;
  EXPECT_EQ(Decide(g, Codes({"2H", "QS"})), 0);
  EXPECT_EQ(Captured(g), (std::vector<int>{0}));
}

TEST(Decide, EqualChoicesOfOneCardGoToTheFirst) {
  Game g;
  LayTable(g, {"5C", "2S", "5H"});
  // The fives at indices 0 and 2 score alike, and the first is kept.
  EXPECT_EQ(Decide(g, Codes({"5D"})), 0);
  EXPECT_EQ(Captured(g), (std::vector<int>{0}));
}

TEST(Decide, CoinsTakenCountOnlyInAcesMode) {
  Game g;
  LayTable(g, {"3D", "3C", "KS", "QS"});
  const std::vector<int> hand = Codes({"3H"});
  CandidateEval e = Evaluate(g, hand, 0);
  ASSERT_EQ(e.ChoiceCount, 2);
  EXPECT_FLOAT_EQ(e.Choices[0].Score, e.Choices[1].Score);
  g.AcesMode = true;
  e = Evaluate(g, hand, 0);
  // Only in aces mode does choice 0, which takes the 3D, outscore choice 1 with the 3C, by exactly
  // 10.
  EXPECT_FLOAT_EQ(e.Choices[0].Score - e.Choices[1].Score, 10);
  EXPECT_EQ(Decide(g, hand), 0);
  EXPECT_EQ(Captured(g), (std::vector<int>{0}));
}

TEST(ChooseMove, WorksForEverySeatAndAnEmptyHand) {
  for (int seat = 0; seat < 4; ++seat) {
    Game g;
    LayTable(g, {"4C"});
    g.HandCodes[seat] = {Code("KC"), Code("4D")};
    g.HandCount[seat] = 2;
    // On each of the four seats the 4D, hand index 1, takes the 4C.
    EXPECT_EQ(ChooseMove(g, seat), 1) << seat;
    EXPECT_EQ(Captured(g), (std::vector<int>{0}));
  }
  Game g;
  // A stale capture count is cleared when the hand is empty, and the move is index 0.
  g.CaptureCount = 3;
  EXPECT_EQ(ChooseMove(g, 2), 0);
  EXPECT_EQ(g.CaptureCount, 0);
  // Seat 7, outside the four seats looped over, also gives 0.
  EXPECT_EQ(ChooseMove(g, 7), 0);
}

}  // namespace
}  // namespace quindora
