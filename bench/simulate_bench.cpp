// Simulated hands per second: the real phase machine on a virtual clock, four computer seats.
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>

#include "game/simulator.h"

namespace {

// Swallows the simulator's JSON lines so that only the game is measured.
class NullBuffer : public std::streambuf {
 protected:
  // Returning c rather than EOF tells the stream the character was written, so the stream never
  // enters a failed state.
  int overflow(int c) override { return c; }
  // Reports all n characters as written while keeping none.
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void RunHands(benchmark::State& state, bool acesMode, bool seat0Random) {
  NullBuffer buffer;
  std::ostream out(&buffer);
  // The seed moves on each iteration, so every run plays different hands, yet starting from 1
  // keeps the sequence the same between benchmark runs.
  std::uint64_t seed = 1;
  for (auto _ : state) {
    quindora::SimOptions options;
    options.hands = static_cast<int>(state.range(0));
    options.seed = seed++;
    options.acesMode = acesMode;
    options.seat0Random = seat0Random;
    if (quindora::RunSimulation(options, out, out) != 0) state.SkipWithError("a hand did not end");
  }
  // Items are hands: iterations times hands per run, so 3 iterations at Arg 200 count 600.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["hands_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}

// The two flags are acesMode, then seat0Random.
void BM_SimulateQuindora(benchmark::State& state) { RunHands(state, true, false); }
void BM_SimulateVelmo(benchmark::State& state) { RunHands(state, false, false); }
void BM_SimulateRandomSeat0(benchmark::State& state) { RunHands(state, true, true); }

BENCHMARK(BM_SimulateQuindora)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimulateVelmo)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimulateRandomSeat0)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
