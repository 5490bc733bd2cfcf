// The points of a hand from the captured piles, the rows of the score page and the end of a match.
#include <algorithm>
#include <array>

#include "rules/card_module.h"

namespace quindora::Card_Module {
namespace {

constexpr int kHistoryRows = 5;  // rows the score page has room for

struct PileSummary {
  int Count = 0;
  int Coins = 0;
  bool SevenOfCoins = false;
  int PrimeTotal = 0;
};

PileSummary Summarise(const std::array<int, 53>& codes, int count) {
  PileSummary p;
  p.Count = count;
  std::array<int, 4> bestPrime{};  // by suit number; a missing suit adds 0
  const int n = std::clamp(count, 0, static_cast<int>(codes.size()));
  for (int i = 0; i < n; ++i) {
    const int code = codes[i];
    if (!InPack(code)) continue;
    if (code == kSevenOfCoins) p.SevenOfCoins = true;
    const int suit = CardSuit(code);
    if (suit == kCoinsSuit) ++p.Coins;
    bestPrime[suit] = std::max(bestPrime[suit], CardPrime(code));
  }
  for (int prime : bestPrime) p.PrimeTotal += prime;
  return p;
}

// 1 for the side strictly ahead; a tie gives the point to nobody.
int PointIfAhead(int mine, int theirs) { return mine > theirs ? 1 : 0; }

void Score(TeamScore& t, const PileSummary& mine, const PileSummary& theirs) {
  t.SevenOfCoins = mine.SevenOfCoins ? 1 : 0;
  t.CoinsCount = mine.Coins;
  t.CoinsPoint = PointIfAhead(mine.Coins, theirs.Coins);
  t.CardsPoint = PointIfAhead(mine.Count, theirs.Count);
  t.PrimeTotal = mine.PrimeTotal;
  t.PrimePoint = PointIfAhead(mine.PrimeTotal, theirs.PrimeTotal);
  t.Total = t.CardsPoint + t.PrimePoint + t.CoinsPoint + t.SevenOfCoins + t.Sweeps;
}

}  // namespace

void CountSweeps(Game& g) {
  // The flag lives until the next turn starts and scoring runs once inside that window.
  for (TeamScore* t : {&g.WeScore, &g.TheyScore}) {
    if (t->SweepFlag[0]) t->Sweeps += 1;
  }
}

void ScorePiles(Game& g) {
  const PileSummary we = Summarise(g.WeCodes, g.WeCount);
  const PileSummary they = Summarise(g.TheyCodes, g.TheyCount);
  Score(g.WeScore, we, they);
  Score(g.TheyScore, they, we);
}

void ScoreHand(Game& g) {
  CountSweeps(g);
  ScorePiles(g);
}

void EndHand(Game& g, Services& s) {
  if (g.HandNo >= kHistoryRows || g.HandNo < 0) {
    // The page is full: its first row carries the match score so far.
    g.HistWe[0] = g.MatchWe;
    g.HistThey[0] = g.MatchThey;
    g.HandNo = 1;
  }
  g.HistWe[g.HandNo] = g.WeScore.Total;
  g.HistThey[g.HandNo] = g.TheyScore.Total;
  g.HandNo += 1;
  g.MatchWe += g.WeScore.Total;
  g.MatchThey += g.TheyScore.Total;
  g.ResultText = "";
  if (g.MatchWe > g.TargetScore && g.MatchThey < g.MatchWe) {
    g.ResultText = "We Won!";
    s.PlaySound(Sound::WinGame, false);
    g.MatchOver = true;
  } else if (g.MatchThey > g.TargetScore && g.MatchWe < g.MatchThey) {
    g.ResultText = "We lost!";
    s.PlaySound(Sound::LoseGame, false);
    g.MatchOver = true;
  } else if (g.MatchThey > g.TargetScore) {
    // Both sides past the target and level: play on until one leads.
    s.PlaySound(Sound::Sign1, false);
    g.MatchTied = true;
  } else {
    s.PlaySound(Sound::Sign1, false);
  }
}

void PrepareMatchForDeal(Game& g) {
  if (g.MatchOver) {
    g.MatchOver = false;
    g.HandNo = 0;
    g.MatchWe = 0;
    g.MatchThey = 0;
    g.TargetScore = 20;
  }
  if (g.MatchTied) {
    g.MatchTied = false;
    g.HandNo = 0;
  }
}

}  // namespace quindora::Card_Module
