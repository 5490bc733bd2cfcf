// Tests of hand scoring (cards, coins, seven of coins, prime, sweeps) and of the end of a match.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "fake_services.h"
#include "rules/card_module.h"
#include "table_fixture.h"

namespace quindora {
namespace {

using namespace Card_Module;
using testing::Code;
using testing::FakeServices;

// Checks ScoreHand, which turns the two captured piles into points per side, and EndHand and
// PrepareMatchForDeal, which add hand totals into the match, keep history rows and decide, tie or
// restart the match. SetPiles fills WeCodes and TheyCodes from card names, and ExpectScore
// compares every scored field of one side. Scoring is recomputed from the piles on each call, but
// sweep counts build up across calls within a hand. The only outside effect of EndHand checked
// here is the one sound it plays through FakeServices.
void SetPiles(Game& g, const std::vector<std::string_view>& we, const std::vector<std::string_view>& they) {
  g.WeCount = 0;
  for (auto n : we) g.WeCodes[g.WeCount++] = Code(n);
  g.TheyCount = 0;
  for (auto n : they) g.TheyCodes[g.TheyCount++] = Code(n);
}

struct Expected {
  int cardsPoint, coinsCount, coinsPoint, seven, primeTotal, primePoint, total;
};

void ExpectScore(const TeamScore& t, const Expected& e) {
  EXPECT_EQ(t.CardsPoint, e.cardsPoint);
  EXPECT_EQ(t.CoinsCount, e.coinsCount);
  EXPECT_EQ(t.CoinsPoint, e.coinsPoint);
  EXPECT_EQ(t.SevenOfCoins, e.seven);
  EXPECT_EQ(t.PrimeTotal, e.primeTotal);
  EXPECT_EQ(t.PrimePoint, e.primePoint);
  EXPECT_EQ(t.Total, e.total);
}

// The sevens row traces as follows. The prime is 21*3 = 63 against 12*4 = 48, so we get the prime
// point. They hold four cards to our three and take the cards point. The coins are 1 each, a tie
// that gives nobody a point. We hold 7D for the seven, so the totals are 2 against 1. In the suit
// row only the best card per suit counts: 6C (18) plus KD (10) makes 28, not the sum of all clubs.
TEST(ScoreHand, AwardsEachPointToTheSideStrictlyAhead) {
  struct Case {
    const char* name;
    std::vector<std::string_view> we, they;
    Expected weScore, theyScore;
  };
  const Case cases[] = {
      {"nothing captured", {}, {}, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
      {"three suits of sevens beat four twos; coins tied",
       {"7D", "7C", "7H"},
       {"2C", "2D", "2H", "2S"},
       {0, 1, 0, 1, 63, 1, 2},
       {1, 1, 0, 0, 48, 0, 1}},
      {"equal primes and equal cards give nobody a point",
       {"7C", "AD"},
       {"AH", "7S"},
       {0, 1, 1, 0, 37, 0, 1},
       {0, 0, 0, 0, 37, 0, 0}},
      {"the best card of a suit counts, not the sum",
       {"6C", "5C", "4C", "3C", "KD"},
       {"AC"},
       {1, 1, 1, 0, 28, 1, 3},
       {0, 0, 0, 0, 16, 0, 0}},
      {"five coins each: no coins point",
       {"AD", "2D", "3D", "4D", "5D", "KC"},
       {"6D", "7D", "JD", "QD", "KD", "KH"},
       {0, 5, 0, 0, 26, 0, 0},
       {0, 5, 0, 1, 31, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    SetPiles(g, c.we, c.they);
    ScoreHand(g);
    {
      SCOPED_TRACE("we");
      ExpectScore(g.WeScore, c.weScore);
    }
    {
      SCOPED_TRACE("they");
      ExpectScore(g.TheyScore, c.theyScore);
    }
  }
}

TEST(ScoreHand, HalfThePackEachSplitBySuit) {
  Game g;
  g.WeCount = g.TheyCount = 0;
  for (int code = 0; code < 52; ++code) {
    if (!InPack(code)) continue;
    // In the fixture's code order, code % 4 of 0 or 1 is clubs or diamonds, so we hold every coin
    // and the seven. Each side's best card in both its suits is a seven, which gives equal primes
    // of 21+21.
    const bool clubsOrCoins = code % 4 == 0 || code % 4 == 1;
    if (clubsOrCoins) {
      g.WeCodes[g.WeCount++] = code;
    } else {
      g.TheyCodes[g.TheyCount++] = code;
    }
  }
  ScoreHand(g);
  ExpectScore(g.WeScore, {0, 10, 1, 1, 42, 0, 2});  // 20 cards each, equal primes of 42
  ExpectScore(g.TheyScore, {0, 0, 0, 0, 42, 0, 0});
}

// A raised flag adds one sweep per hand. Rescoring after StartTurn lowers the flags and adds
// nothing, and only a newly raised flag makes it two.
TEST(ScoreHand, EachSweepCountsOnceAndAddsToTheTotal) {
  Game g;
  SetPiles(g, {"3C", "3D"}, {});
  g.WeScore.SweepFlag[0] = true;
  ScoreHand(g);
  EXPECT_EQ(g.WeScore.Sweeps, 1);
  StartTurn(g);
  ScoreHand(g);  // a later gathering in the same hand
  EXPECT_EQ(g.WeScore.Sweeps, 1);
  g.WeScore.SweepFlag[0] = true;
  ScoreHand(g);
  EXPECT_EQ(g.WeScore.Sweeps, 2);
  EXPECT_EQ(g.TheyScore.Sweeps, 0);
  // cards 1 + prime 1 + coins 1 + two sweeps
  EXPECT_EQ(g.WeScore.Total, 5);
}

TEST(ScoreHand, RecomputesFromThePilesEachTime) {
  Game g;
  SetPiles(g, {"7D"}, {});
  ScoreHand(g);
  // 7D alone against an empty pile wins cards, coins, the seven and the prime: 4 points. Moving it
  // to their pile must drop our total to 0.
  EXPECT_EQ(g.WeScore.Total, 4);
  SetPiles(g, {}, {"7D", "2C"});
  ScoreHand(g);
  EXPECT_EQ(g.WeScore.Total, 0);
  EXPECT_EQ(g.TheyScore.Total, 4);
}

struct EndCase {
  const char* name;
  int matchWe, matchThey;  // before the hand
  int handWe, handThey;
  const char* result;
  Sound sound;
  bool over, tied;
};

// Hand totals add into the match. A side wins above 20 only while it leads, so "20 does not win",
// and sides level past 20 play on with MatchTied set. Every outcome plays exactly one sound.
TEST(EndHand, DecidesTheMatchAboveTwentyForTheSideAhead) {
  const EndCase cases[] = {
      {"21 against 19 wins", 15, 19, 6, 0, "We Won!", Sound::WinGame, true, false},
      {"20 does not win", 18, 18, 2, 0, "", Sound::Sign1, false, false},
      {"they reach 21 and lead", 19, 17, 0, 4, "We lost!", Sound::LoseGame, true, false},
      {"both past 20 and level play on", 20, 19, 2, 3, "", Sound::Sign1, false, true},
      {"both past 20, we lead", 20, 19, 3, 3, "We Won!", Sound::WinGame, true, false},
      {"both past 20, they lead", 20, 19, 5, 7, "We lost!", Sound::LoseGame, true, false},
      {"both at 21 play on", 17, 17, 4, 4, "", Sound::Sign1, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    FakeServices s;
    g.MatchWe = c.matchWe;
    g.MatchThey = c.matchThey;
    g.WeScore.Total = c.handWe;
    g.TheyScore.Total = c.handThey;
    // A stale text shows that EndHand clears ResultText when the match goes on.
    g.ResultText = "stale";
    EndHand(g, s);
    EXPECT_EQ(g.MatchWe, c.matchWe + c.handWe);
    EXPECT_EQ(g.MatchThey, c.matchThey + c.handThey);
    EXPECT_EQ(g.ResultText, c.result);
    ASSERT_EQ(s.Sounds.size(), 1u);
    EXPECT_EQ(s.Sounds[0], (FakeServices::Played{c.sound, false}));
    EXPECT_EQ(g.MatchOver, c.over);
    EXPECT_EQ(g.MatchTied, c.tied);
  }
}

// Five hands fill history rows 0 to 4. The sixth folds the match so far (10 to 8) into row 0, puts
// itself in row 1 and sets HandNo to 2.
TEST(EndHand, TheSixthHandGoesToRowOneAfterTheMatchScore) {
  Game g;
  FakeServices s;
  const int totals[6][2] = {{1, 2}, {3, 0}, {2, 2}, {0, 1}, {4, 3}, {2, 5}};
  for (int h = 0; h < 5; ++h) {
    g.WeScore.Total = totals[h][0];
    g.TheyScore.Total = totals[h][1];
    EndHand(g, s);
    EXPECT_EQ(g.HandNo, h + 1);
    EXPECT_EQ(g.HistWe[h], totals[h][0]);
    EXPECT_EQ(g.HistThey[h], totals[h][1]);
  }
  EXPECT_EQ(g.MatchWe, 10);
  EXPECT_EQ(g.MatchThey, 8);
  g.WeScore.Total = totals[5][0];
  g.TheyScore.Total = totals[5][1];
  EndHand(g, s);
  EXPECT_EQ(g.HandNo, 2);
  EXPECT_EQ(g.HistWe[0], 10);
  EXPECT_EQ(g.HistThey[0], 8);
  EXPECT_EQ(g.HistWe[1], 2);
  EXPECT_EQ(g.HistThey[1], 5);
  EXPECT_EQ(g.MatchWe, 12);
  EXPECT_EQ(g.MatchThey, 13);
}

// A decided match restarts at zero with HandNo 0 and TargetScore 20. A tied one clears the flag
// and HandNo but keeps 22 each (20+2). A match with neither flag is left unchanged.
TEST(PrepareMatchForDeal, ADecidedMatchStartsAfreshAndATiedOneKeepsItsScores) {
  Game g;
  FakeServices s;
  g.MatchWe = 15;
  g.HandNo = 3;
  g.WeScore.Total = 6;
  EndHand(g, s);
  ASSERT_TRUE(g.MatchOver);
  g.TargetScore = 99;
  PrepareMatchForDeal(g);
  EXPECT_FALSE(g.MatchOver);
  EXPECT_EQ(g.HandNo, 0);
  EXPECT_EQ(g.MatchWe, 0);
  EXPECT_EQ(g.MatchThey, 0);
  EXPECT_EQ(g.TargetScore, 20);

  g.MatchWe = 20;
  g.MatchThey = 20;
  g.WeScore.Total = 2;
  g.TheyScore.Total = 2;
  EndHand(g, s);
  ASSERT_TRUE(g.MatchTied);
  PrepareMatchForDeal(g);
  EXPECT_FALSE(g.MatchTied);
  EXPECT_EQ(g.HandNo, 0);
  EXPECT_EQ(g.MatchWe, 22);
  EXPECT_EQ(g.MatchThey, 22);

  g.HandNo = 2;
  PrepareMatchForDeal(g);  // a match under way is left alone
  EXPECT_EQ(g.HandNo, 2);
  EXPECT_EQ(g.MatchWe, 22);
}

}  // namespace
}  // namespace quindora
