// The stand-in host playing mission7: the whole default game as `gamehost run` plays it (goal:
// under 1 s, tracing off), and the cost of a tick against the number of units on the map.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "cli/runner.h"
#include "game/scenario.h"
#include "game/session.h"
#include "play_default.h"
#include "world/unit_placement.h"

namespace {

void BM_Mission7DefaultGame(benchmark::State& state) {
  long long ticks = 0;
  for (auto _ : state) {
    ticks = PlayDefaultScenario(MISSION7_MODULE);
    if (ticks <= 0) return state.SkipWithError("the default game did not end in a victory");
  }
  state.counters["ticks"] = static_cast<double>(ticks);
  state.counters["ticks_per_s"] =
      benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Mission7DefaultGame)->Unit(benchmark::kMillisecond);

// The default game with n more units on each side: the player's in a camp in the south-east,
// the opponent's in one in the north-east, each out of the other's reach, so that they only
// weigh on the world and on the host functions that walk all units. The first 6000 ticks hold
// the opening, the first garrisons and attacks, and the army's march through two zones.
void BM_Mission7TickByUnits(benchmark::State& state) {
  constexpr int Ticks = 6000;
  const int n = static_cast<int>(state.range(0));
  gamehost::Scenario scenario;
  std::string error;
  if (!gamehost::ParseScenario(gamehost::EmbeddedScenario("mission7"), "default", scenario, error))
    return state.SkipWithError(error.c_str());
  gamehost::UnitBatch camp;
  camp.type = "Camp";
  camp.count = n;
  camp.columns = 100;
  camp.spacing = 20;
  camp.unit.speed = 0;
  camp.unit.x = 13000;
  camp.unit.y = 12000;
  gamehost::PlaceUnits(scenario.world, camp, 0, -1);
  camp.unit.y = 300;
  gamehost::PlaceUnits(scenario.world, camp, 1, -1);
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<gamehost::Session>();
    session->host.onWarning = [](const std::string&) {};
    if (!session->Start(MISSION7_MODULE, scenario, error))
      return state.SkipWithError(error.c_str());
    state.ResumeTiming();
    for (int i = 0; i < Ticks; ++i) session->PlayTick();
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(2 * n + 100);
  state.counters["us_per_tick"] = benchmark::Counter(
      static_cast<double>(Ticks) * 1e-6,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mission7TickByUnits)
    ->ArgName("extra_per_side")
    ->Arg(0)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
