// How long the computer player takes to choose its card: a typical table, a crowded one, the worst case.
#include <benchmark/benchmark.h>

#include <array>
#include <initializer_list>

#include "game/velmo_ai.h"
#include "rules/card_module.h"

namespace quindora {
namespace {

// A game with these table cards and this hand for seat 2.
Game TableWith(std::initializer_list<int> table, std::initializer_list<int> hand) {
  Game g;
  for (int code : table) {
    CardRecord& c = g.TableCards[g.TableCount];
    c.Code = code;
    c.Visible = true;
    if (g.TableCodeCount < static_cast<int>(g.TableCodes.size())) g.TableCodes[g.TableCodeCount++] = code;
    ++g.TableCount;
    Card_Module::NoteCardSeen(g, code);
  }
  for (int code : hand) g.HandCodes[2][g.HandCount[2]++] = code;
  return g;
}

// Codes by rank (1 ace .. 7, 11 jack, 12 queen, 13 king) and suit order (C 0, D 1, H 2, S 3).
constexpr int C(int rank, int suit) { return (rank - 1) * 4 + suit; }

void RunDecide(benchmark::State& state, Game g) {
  for (auto _ : state) {
    const int k = VELMO_AI::ChooseMove(g, 2);
    benchmark::DoNotOptimize(k);
    benchmark::DoNotOptimize(g.CaptureList);
  }
}

// A hand of three against a crowded table of twelve low and middle cards: many sums to list.
void BM_Decide(benchmark::State& state) {
  Game g = TableWith({C(1, 0), C(2, 1), C(3, 2), C(4, 3), C(5, 0), C(1, 2), C(2, 3), C(3, 0), C(6, 1),
                      C(2, 0), C(4, 1), C(11, 2)},
                     {C(13, 0), C(12, 1), C(7, 2)});
  g.AcesMode = true;
  RunDecide(state, g);
}
BENCHMARK(BM_Decide);

// The usual case: four cards on the table after the deal.
void BM_DecideTypical(benchmark::State& state) {
  Game g = TableWith({C(3, 0), C(5, 1), C(12, 2), C(7, 1)}, {C(2, 0), C(1, 3), C(13, 1)});
  g.AcesMode = true;
  RunDecide(state, g);
}
BENCHMARK(BM_DecideTypical);

// Far more cards than a hand can leave: thirty small cards, where the choice lists fill up at once.
void BM_DecideWorstCase(benchmark::State& state) {
  Game g;
  for (int i = 0; i < 30; ++i) {
    CardRecord& c = g.TableCards[g.TableCount++];
    c.Code = i % 12;  // aces, twos and threes
    c.Visible = true;
  }
  g.TableCodeCount = 30;
  for (int code : {C(13, 0), C(12, 1), C(11, 2)}) g.HandCodes[2][g.HandCount[2]++] = code;
  RunDecide(state, g);
}
BENCHMARK(BM_DecideWorstCase);

}  // namespace
}  // namespace quindora
