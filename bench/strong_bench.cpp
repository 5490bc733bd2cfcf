// How long each computer level takes per move: every position of a few simulated hands, timed whole
// (median and slowest) and per frame's share, on the wall clock and in processor time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <chrono>
#include <ctime>
#include <sstream>
#include <vector>

#include "game/frame_logic.h"
#include "game/game_main.h"
#include "game/seat0_players.h"
#include "game/simulator.h"
#include "game/strong_ai.h"
#include "rules/card_module.h"
#include "rules/table_layout.h"

namespace quindora {
namespace {

namespace GM = GameMain;
using Clock = std::chrono::steady_clock;

// The position before every play of `hands` hands of four normal computer seats: what the seat to
// play sees, and the game itself.
std::vector<Game> PositionsOfHands(bool acesMode, int hands, std::uint64_t seed) {
  std::ostringstream err;
  SimServices services(seed, err);
  Game g;
  g.AcesMode = acesMode;
  ComputeTableLayout(g.Layout, "Royal", "800x600", false);
  Card_Module::InitTargetScore(g);
  GM::StartHand(g, services);
  GM::ComputerSeat0 seat0;
  std::vector<Game> positions;
  int lastPlayed = -1;
  for (int played = 0; played < hands;) {
    // The frame after this one chooses for the next seat when nothing moves in "NORMAL PLAY".
    if (g.GameState == GM::Phase::NormalPlay && !GM::AnyCardMoving(g) && g.PlayedCount != lastPlayed) {
      lastPlayed = g.PlayedCount;
      Game next = g;
      next.CurrentSeat = g.HumanAwaited ? 0 : (g.CurrentSeat + 1) % 4;
      if (next.HandCount[next.CurrentSeat] > 0) positions.push_back(next);
    }
    GM::InputSnapshot input;
    if (g.GameState == GM::Phase::EndOfMatch) {
      input.MouseButton[GM::kLeftButton] = true;
      ++played;
      lastPlayed = -1;
    } else {
      seat0.Act(g, input);
    }
    GM::RunFrame(g, services, input);
    services.now += 16;
    if (g.GameState == GM::Phase::Paused)
      services.now = std::max(services.now, g.PauseStart + g.PauseLength + 1);
  }
  return positions;
}

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// This thread's processor time in milliseconds: on a shared machine the wall clock also counts the time
// other programs had the core.
double CpuMillis() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// The whole choice at every position of 20 hands: the median and the slowest of them, in milliseconds.
void ChoiceOverHands(benchmark::State& state, bool acesMode, AiLevel level) {
  const std::vector<Game> positions = PositionsOfHands(acesMode, 20, 5);
  std::vector<double> whole;
  std::vector<double> slices;
  std::vector<double> wholeCpu;
  std::vector<double> slicesCpu;
  for (auto _ : state) {
    for (const Game& p : positions) {
      Game g = p;
      g.SideLevel = {level, level};
      const auto start = Clock::now();
      const double startCpu = CpuMillis();
      std::optional<int> k;
      while (!k) {
        const auto sliceStart = Clock::now();
        const double sliceStartCpu = CpuMillis();
        k = VELMO_AI::ChooseMoveStep(g, g.CurrentSeat);
        slices.push_back(Millis(Clock::now() - sliceStart));
        slicesCpu.push_back(CpuMillis() - sliceStartCpu);
        if (slicesCpu.back() >= *std::max_element(slicesCpu.begin(), slicesCpu.end())) {
          // Where the slowest frame's share fell: the cards played so far and the table's length.
          state.counters["slowest_slice_played"] = p.PlayedCount;
          state.counters["slowest_slice_table"] = p.TableCount;
        }
      }
      whole.push_back(Millis(Clock::now() - start));
      wholeCpu.push_back(CpuMillis() - startCpu);
      benchmark::DoNotOptimize(k);
    }
  }
  state.counters["positions"] = static_cast<double>(positions.size());
  const auto slowest = [](const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
  };
  state.counters["median_ms"] = Median(whole);
  state.counters["slowest_ms"] = slowest(whole);
  state.counters["slice_median_ms"] = Median(slices);
  state.counters["slice_slowest_ms"] = slowest(slices);
  state.counters["cpu_median_ms"] = Median(wholeCpu);
  state.counters["cpu_slowest_ms"] = slowest(wholeCpu);
  state.counters["cpu_slice_slowest_ms"] = slowest(slicesCpu);
}

void BM_NormalMoveQuindora(benchmark::State& state) { ChoiceOverHands(state, true, AiLevel::Normal); }
void BM_NormalMoveVelmo(benchmark::State& state) { ChoiceOverHands(state, false, AiLevel::Normal); }
void BM_StrongChoiceQuindora(benchmark::State& state) { ChoiceOverHands(state, true, AiLevel::Strong); }
void BM_StrongChoiceVelmo(benchmark::State& state) { ChoiceOverHands(state, false, AiLevel::Strong); }
void BM_ExpertChoiceQuindora(benchmark::State& state) { ChoiceOverHands(state, true, AiLevel::Expert); }
void BM_ExpertChoiceVelmo(benchmark::State& state) { ChoiceOverHands(state, false, AiLevel::Expert); }
BENCHMARK(BM_NormalMoveQuindora)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_NormalMoveVelmo)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StrongChoiceQuindora)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StrongChoiceVelmo)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExpertChoiceQuindora)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExpertChoiceVelmo)->Unit(benchmark::kMillisecond)->Iterations(1);

// Play-outs per second of the stronger level: at every position of a few hands, a share of each search's
// samples, every (card, capture) pair played out to the end of the hand once per sample.
void StrongPlayouts(benchmark::State& state, bool acesMode) {
  const std::vector<Game> positions = PositionsOfHands(acesMode, 4, 5);
  constexpr int kSamples = 8;
  std::int64_t playouts = 0;
  for (auto _ : state) {
    for (const Game& p : positions) {
      const VELMO_AI::SeatView view = VELMO_AI::ViewOf(p, p.CurrentSeat);
      const VELMO_AI::StrongSearch search(view, VELMO_AI::ChoiceSeed(p.AiSeed, view));
      std::array<float, AiThinking::kMaxPairs> totals{};
      search.RunSamples(0, kSamples, totals);
      benchmark::DoNotOptimize(totals);
      playouts += static_cast<std::int64_t>(kSamples) * search.PairCount();
    }
  }
  // A rate over the processor time the benchmark measures: other programs' share of the core is left out.
  state.counters["playouts_per_second"] = benchmark::Counter(static_cast<double>(playouts), benchmark::Counter::kIsRate);
}

void BM_StrongPlayoutsQuindora(benchmark::State& state) { StrongPlayouts(state, true); }
void BM_StrongPlayoutsVelmo(benchmark::State& state) { StrongPlayouts(state, false); }
BENCHMARK(BM_StrongPlayoutsQuindora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrongPlayoutsVelmo)->Unit(benchmark::kMillisecond);

// The normal player's choice at the same positions, for comparison.
void BM_NormalChoiceOverHands(benchmark::State& state) {
  const std::vector<Game> positions = PositionsOfHands(true, 20, 5);
  for (auto _ : state) {
    for (const Game& p : positions) {
      Game g = p;
      benchmark::DoNotOptimize(VELMO_AI::ChooseMove(g, g.CurrentSeat));
    }
  }
  state.counters["positions"] = static_cast<double>(positions.size());
}
BENCHMARK(BM_NormalChoiceOverHands)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quindora
