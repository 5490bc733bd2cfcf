// The computer players: a one-move evaluation of every (hand card, capture) pair, the first best one played.
#include "game/velmo_ai.h"

#include <algorithm>

#include "game/expert_ai.h"
#include "game/strong_ai.h"
#include "rules/card_module.h"

namespace quindora::VELMO_AI {
namespace {

using Card_Module::CardPrime;
using Card_Module::CardSuit;
using Card_Module::CardValue;

int Seen(const Game& g, int value) {
  return value >= 0 && value < static_cast<int>(g.ValueSeen.size()) ? g.ValueSeen[value] : 0;
}

// Appends a choice taking `cards` (table indexes, ascending); false when the list is full.
bool AppendChoice(const Game& g, CandidateEval& c, std::span<const int> cards, bool aceTakesAll) {
  if (c.ChoiceCount >= kMaxChoices) return false;
  CaptureChoice& ch = c.Choices[c.ChoiceCount++];
  ch.IsSafe = false;
  ch.AceTakesAll = aceTakesAll;
  ch.Size = static_cast<int>(cards.size());
  ch.Bonus = 0;
  ch.PrimeSum = 0;
  ch.Score = 0;
  for (int k = 0; k < ch.Size; ++k) {
    ch.Cards[k] = static_cast<std::int16_t>(cards[k]);
    if (g.TableCards[cards[k]].Code == Card_Module::kSevenOfCoins) ch.Bonus += 1;
  }
  return true;
}

// Sums of four, three and two table cards, in that order, each with the outermost index slowest.
// Values are at least 1, so a partial sum that leaves no room for the remaining cards is skipped.
void ListSums(const Game& g, int v, CandidateEval& c) {
  const int m = g.TableCount;
  std::array<int, 36> val;  // only the first m are read
  for (int i = 0; i < m; ++i) val[i] = CardValue(g.TableCards[i].Code);
  if (m >= 4) {
    for (int i = 0; i < m; ++i) {
      for (int j = i + 1; j < m; ++j) {
        const int sij = val[i] + val[j];
        if (sij + 2 > v) continue;
        for (int k = j + 1; k < m; ++k) {
          const int sijk = sij + val[k];
          if (sijk + 1 > v) continue;
          for (int l = k + 1; l < m; ++l) {
            if (sijk + val[l] != v) continue;
            const int cards[4] = {i, j, k, l};
            if (!AppendChoice(g, c, cards, false)) return;
          }
        }
      }
    }
  }
  if (m > 2) {
    for (int i = 0; i < m; ++i) {
      for (int j = i + 1; j < m; ++j) {
        const int sij = val[i] + val[j];
        if (sij + 1 > v) continue;
        for (int k = j + 1; k < m; ++k) {
          if (sij + val[k] != v) continue;
          const int cards[3] = {i, j, k};
          if (!AppendChoice(g, c, cards, false)) return;
        }
      }
    }
  }
  for (int i = 0; i < m; ++i) {
    for (int j = i + 1; j < m; ++j) {
      if (val[i] + val[j] != v) continue;
      const int cards[2] = {i, j};
      if (!AppendChoice(g, c, cards, false)) return;
    }
  }
}

}  // namespace

bool IsSevenOfCoins(int code) { return code == Card_Module::kSevenOfCoins; }

bool IsCoins(int code) { return Card_Module::InPack(code) && CardSuit(code) == Card_Module::kCoinsSuit; }

int SumOfValues(std::span<const int> codes) {
  int s = 0;
  for (int code : codes) s += CardValue(code);
  return s;
}

int KnownOfValue(const Game& g, std::span<const int> hand, int value) {
  int known = Seen(g, value);
  for (int code : hand) {
    if (CardValue(code) == value) ++known;
  }
  return known;
}

int CoinsTaken(const Game& g, const CaptureChoice& choice) {
  int coins = 0;
  for (int k = 0; k < choice.Size; ++k) {
    if (IsCoins(g.TableCards[choice.Cards[k]].Code)) ++coins;
  }
  return coins;
}

// CardIsOut(g, "7D.BMP") by the card's code: the only code whose picture is "7D.BMP" is the seven of
// coins', so no picture name need be compared.
bool SevenOfCoinsIsOut(const Game& g) {
  auto lies = [](const auto& cards, int count) {
    const int n = std::clamp(count, 0, static_cast<int>(cards.size()));
    for (int i = 0; i < n; ++i) {
      if (cards[i].Code == Card_Module::kSevenOfCoins) return true;
    }
    return false;
  };
  return lies(g.WePile, g.WePileCount) || lies(g.TheyPile, g.TheyPileCount) ||
         lies(g.TableCards, g.TableCount);
}

bool CardIsOut(const Game& g, std::string_view file) {
  auto lies = [file](const auto& cards, int count) {
    const int n = std::clamp(count, 0, static_cast<int>(cards.size()));
    for (int i = 0; i < n; ++i) {
      if (Card_Module::CardFile(cards[i].Code) == file) return true;
    }
    return false;
  };
  return lies(g.WePile, g.WePileCount) || lies(g.TheyPile, g.TheyPileCount) ||
         lies(g.TableCards, g.TableCount);
}

int RemainingTable(const Game& g, const CaptureChoice& choice, int code, std::array<int, 37>& out) {
  int n = 0;
  int next = 0;  // the choice's indexes are ascending, so one pass skips them
  const int m = std::min<int>(g.TableCount, 36);
  for (int i = 0; i < m; ++i) {
    if (next < choice.Size && choice.Cards[next] == i) {
      ++next;
      continue;
    }
    out[n++] = g.TableCards[i].Code;
  }
  if (choice.Size == 0) out[n++] = code;
  return n;
}

bool TableIsSafe(const Game& g, std::span<const int> table) {
  if (table.empty()) return true;
  if (table.size() == 1) return Seen(g, CardValue(table[0])) >= 4;
  const int s = SumOfValues(table);
  return s > 10 || Seen(g, s) >= 4;
}

void ListCaptures(const Game& g, int code, CandidateEval& c) {
  c.ChoiceCount = 0;
  const int m = std::clamp(g.TableCount, 0, 36);
  const int v = CardValue(code);
  if (v == 1 && g.AcesMode) {
    std::array<int, 36> all{};
    for (int i = 0; i < m; ++i) all[i] = i;
    AppendChoice(g, c, std::span<const int>(all.data(), m), true);
  } else {
    // A single card of equal value hides every sum, so the sums are only listed when none lies there.
    bool single = false;
    for (int i = 0; i < m; ++i) {
      if (CardValue(g.TableCards[i].Code) == v) {
        const int cards[1] = {i};
        AppendChoice(g, c, cards, false);
        single = true;
      }
    }
    if (!single) ListSums(g, v, c);
  }
  if (c.ChoiceCount == 0) AppendChoice(g, c, {}, false);
  AddPrimeAndSweep(g, code, c);
}

void AddPrimeAndSweep(const Game& g, int code, CandidateEval& c) {
  for (int k = 0; k < c.ChoiceCount; ++k) {
    CaptureChoice& ch = c.Choices[k];
    if (ch.Size <= 0) continue;
    if (ch.Size == g.TableCount && !ch.AceTakesAll) ch.Bonus += 1;
    // The played card goes to the pile with the capture, so its prime counts too.
    int prime = CardPrime(code);
    for (int i = 0; i < ch.Size; ++i) prime += CardPrime(g.TableCards[ch.Cards[i]].Code);
    ch.PrimeSum = prime;
  }
}

void EvaluateCard(const Game& g, std::span<const int> hand, int i, CandidateEval& c) {
  const int code = hand[i];
  c.Value = CardValue(code);
  c.IsSevenOfCoins = c.Value == 7 && IsSevenOfCoins(code) ? 1 : 0;
  c.KnownCount = KnownOfValue(g, hand, c.Value);
  c.Keep = 0;
  ListCaptures(g, code, c);
  // TableIsSafe(RemainingTable(...)) from sums, with no list built: what a choice leaves is the table less
  // the cards it takes (distinct table entries, as ListCaptures gives them), or the table and the laid card.
  const int m = std::min<int>(g.TableCount, 36);
  int tableSum = 0;
  for (int i = 0; i < m; ++i) tableSum += CardValue(g.TableCards[i].Code);
  for (int k = 0; k < c.ChoiceCount; ++k) {
    CaptureChoice& ch = c.Choices[k];
    int left = m - ch.Size;
    int sum = tableSum;
    for (int t = 0; t < ch.Size; ++t) sum -= CardValue(g.TableCards[ch.Cards[t]].Code);
    if (ch.Size == 0) {
      ++left;
      sum += c.Value;
    }
    // One card left is safe when its value (the sum) is mostly out; more when no card adds up to them.
    ch.IsSafe = left <= 0 || (left == 1 ? Seen(g, sum) >= 4 : sum > 10 || Seen(g, sum) >= 4);
  }
}

void ScoreChoices(const Game& g, int code, CandidateEval& c) {
  for (int k = 0; k < c.ChoiceCount; ++k) {
    CaptureChoice& ch = c.Choices[k];
    ch.Score = ch.AceTakesAll ? 0.0f : static_cast<float>(2 * ch.Size);
    if (ch.IsSafe) ch.Score += 50;
    ch.Score += static_cast<float>(20 * ch.Bonus);
    if (g.AcesMode && !ch.AceTakesAll) ch.Score += static_cast<float>(CoinsTaken(g, ch));
    ch.Score = static_cast<float>(ch.Score + ch.PrimeSum / 100.0);
  }
  // Which card is laid down most gladly: one whose value is mostly out, never the seven of coins,
  // a seven only once the seven of coins is gone, coins and high primes late.
  double keep = 0;
  keep -= c.IsSevenOfCoins;
  if (IsSevenOfCoins(code)) keep -= 10;
  keep += c.KnownCount;
  if (c.Value == 7 && !SevenOfCoinsIsOut(g)) keep -= 5;
  if (CardSuit(code) == Card_Module::kCoinsSuit) keep -= 1;
  keep -= CardPrime(code) / 21.0;
  c.Keep = keep;
  for (int k = 0; k < c.ChoiceCount; ++k) {
    CaptureChoice& ch = c.Choices[k];
    ch.Score = ch.Size > 0 ? 10 * ch.Score : static_cast<float>(c.Keep / 100 + 10.0 * ch.Score);
  }
}

int Decide(Game& g, std::span<const int> hand) {
  CandidateEval c;
  return Decide(g, hand, c);
}

int Decide(Game& g, std::span<const int> hand, CandidateEval& c) {
  const int n = std::min<int>(static_cast<int>(hand.size()), kMaxHand);
  // Keeping the first strictly better score picks, in (card, choice) order, the first choice
  // that reaches the best score.
  float best = -100;
  int bestCard = -1;
  CaptureChoice chosen;
  for (int i = 0; i < n; ++i) {
    EvaluateCard(g, hand.first(n), i, c);
    ScoreChoices(g, hand[i], c);
    for (int k = 0; k < c.ChoiceCount; ++k) {
      if (c.Choices[k].Score > best) {
        best = c.Choices[k].Score;
        bestCard = i;
        chosen = c.Choices[k];
      }
    }
  }
  if (bestCard < 0) {
    g.CaptureCount = 0;
    g.AceTakesAll = false;
    return 0;
  }
  g.CaptureCount = chosen.Size;
  for (int k = 0; k < chosen.Size; ++k) g.CaptureList[k] = chosen.Cards[k];
  g.AceTakesAll = chosen.AceTakesAll;
  return bestCard;
}

AiLevel LevelOf(const Game& g, int seat) { return g.SideLevel[seat == 1 || seat == 3 ? 1 : 0]; }

int ChooseMove(Game& g, int seat) {
  if (seat < 0 || seat > 3) {
    g.CaptureCount = 0;
    g.AceTakesAll = false;
    return 0;
  }
  if (LevelOf(g, seat) != AiLevel::Normal) {
    std::optional<int> k;
    while (!k) k = ChooseMoveStep(g, seat);
    return *k;
  }
  const int n = std::clamp(g.HandCount[seat], 0, kMaxHand);
  std::array<int, kMaxHand> hand{};
  std::copy_n(g.HandCodes[seat].begin(), n, hand.begin());
  return Decide(g, std::span<const int>(hand.data(), n));
}

std::optional<int> ChooseMoveStep(Game& g, int seat) {
  if (seat >= 0 && seat <= 3) {
    if (LevelOf(g, seat) == AiLevel::Strong) return StrongStep(g, seat);
    if (LevelOf(g, seat) == AiLevel::Expert) return ExpertStep(g, seat);
  }
  return ChooseMove(g, seat);
}

}  // namespace quindora::VELMO_AI
