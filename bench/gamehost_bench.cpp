// The stand-in host playing clash5: the whole default battle as `gamehost run` plays it (goals:
// under 0.25 s, at least 160,000 ticks a second, with tracing off; with --trace to a file under
// 2 s and at most twice the time without), and the cost of a tick against the number of units
// on the map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "cli/runner.h"
#include "game/session.h"
#include "play_default.h"

namespace {

void BM_DefaultBattle(benchmark::State& state) {
  const bool trace = state.range(0) != 0;
  const std::string tracePath =
      trace ? (std::filesystem::temp_directory_path() / "gamehost-bench.trace").string() : "";
  long long ticks = 0;
  for (auto _ : state) {
    // A fresh file each time: truncating the last run's 26 MB would be timed too.
    state.PauseTiming();
    std::error_code ignored;
    if (trace) std::filesystem::remove(tracePath, ignored);
    state.ResumeTiming();
    ticks = PlayDefaultScenario(CLASH5_MODULE, tracePath);
    if (ticks <= 0)
      return state.SkipWithError("the default battle did not end in side 0's victory");
  }
  state.counters["ticks"] = static_cast<double>(ticks);
  state.counters["ticks_per_s"] =
      benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsIterationInvariantRate);
  if (trace) {
    std::error_code ignored;
    state.counters["trace_MB"] =
        static_cast<double>(std::filesystem::file_size(tracePath, ignored)) / 1e6;
    // Lines of the transcript, so that a traced run's extra time can be told per line.
    long long lines = 0;
    if (std::FILE* f = std::fopen(tracePath.c_str(), "rb")) {
      char block[1 << 16];
      for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
        lines += std::count(block, block + n, '\n');
      std::fclose(f);
    }
    state.counters["trace_lines"] = static_cast<double>(lines);
    std::filesystem::remove(tracePath, ignored);
  }
}
BENCHMARK(BM_DefaultBattle)->ArgName("trace")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A generated battle of n units, half a side, in blocks of 25 columns: both armies march on the
// middle of the map through the five zones, meet and fight. A tick is the module's tick plus
// the world's step; the first 2000 ticks hold the march and the start of the fighting.
std::string Battle(int n) {
  std::string s = "ticks = 100000\n[world]\ntriggers = [0, 10, 11, 12, 15, 16, 17, 18]\n";
  const int zoneX[5] = {8000, 9000, 10000, 11000, 12000};
  for (int z = 0; z < 5; ++z)
    s += "[[zone]]\nname = \"Zone" + std::to_string(z + 1) + "\"\nx = " + std::to_string(zoneX[z]) +
         "\ny = 5000\nradius = 400\n";
  for (int side = 0; side < 2; ++side) {
    s += "[[group]]\nname = \"Player" + std::to_string(side) +
         "\"\nnation = " + std::to_string(side) +
         "\n[[group.units]]\ntype = \"Foot\"\ncolumns = 25\nspacing = 20\n" +
         "strength = 300\ncount = " + std::to_string(n / 2) +
         "\nx = " + std::to_string(side == 0 ? 7500 : 12000) + "\ny = 4800\n";
    s += "[[event]]\ntick = 1\norder = \"Player" + std::to_string(side) +
         "\"\nx = 10000\ny = 5000\n";
  }
  return s;
}

void BM_TickByUnits(benchmark::State& state) {
  constexpr int Ticks = 2000;
  const int n = static_cast<int>(state.range(0));
  gamehost::Scenario scenario;
  std::string error;
  if (!gamehost::ParseScenario(Battle(n), "generated", scenario, error))
    return state.SkipWithError(error.c_str());
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<gamehost::Session>();
    session->host.onWarning = [](const std::string&) {};
    if (!session->Start(CLASH5_MODULE, scenario, error)) return state.SkipWithError(error.c_str());
    state.ResumeTiming();
    for (int i = 0; i < Ticks; ++i) session->PlayTick();
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
  // Shown as the time of one tick (kInvert of a rate of ticks).
  state.counters["per_tick"] =
      benchmark::Counter(static_cast<double>(Ticks), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_TickByUnits)
    ->ArgName("units")
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
