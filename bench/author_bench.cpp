// gamehost as a mission author's test bench, on the default clash5 battle as `gamehost run`
// plays it: with the crash guard (signal handlers and the watchdog of --call-limit) beside
// without it, in a process of its own as `gamehost run` plays it, --compare against the battle's
// own transcript, and --check-saves (goal for both: well under a second). clash1's default battle,
// which a loaded game continues identically, is checked whole; clash5's stops checking at its first
// difference and plays on.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "cli/runner.h"
#include "game/game_process.h"
#include "play_default.h"

namespace {

gamehost::RunOptions Default(const char* module) {
  gamehost::RunOptions o;
  o.modulePath = module;
  return o;
}

void Play(benchmark::State& state, const gamehost::RunOptions& o, int expectedExit = 0) {
  long long tick = 0;
  for (auto _ : state) {
    tick = PlayScenario(o, expectedExit);
    if (tick <= 0) return state.SkipWithError("the battle did not end as it should");
  }
  state.counters["ticks"] = static_cast<double>(tick);
}

void BM_CrashGuard(benchmark::State& state) {
  gamehost::RunOptions o = Default(CLASH5_MODULE);
  o.crashGuard = state.range(0) != 0;
  Play(state, o);
}
BENCHMARK(BM_CrashGuard)
    ->ArgName("guard")
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// As `gamehost run` plays: the game in a process of its own, with the watcher beside it (the
// child's exit code says whether the battle ended as it should).
void BM_InItsOwnProcess(benchmark::State& state) {
  const gamehost::RunOptions o = Default(CLASH5_MODULE);
  for (auto _ : state) {
    const int code =
        gamehost::PlayWatched(o.callLimit, [&] { return PlayScenario(o) > 0 ? 0 : 1; });
    if (code != 0) return state.SkipWithError("the battle did not end as it should");
  }
}
BENCHMARK(BM_InItsOwnProcess)->Unit(benchmark::kMillisecond);

void BM_Compare(benchmark::State& state) {
  const std::string golden =
      (std::filesystem::temp_directory_path() / "gamehost-author-bench.trace").string();
  if (PlayDefaultScenario(CLASH5_MODULE, golden) <= 0)
    return state.SkipWithError("cannot write the battle's transcript");
  gamehost::RunOptions o = Default(CLASH5_MODULE);
  o.comparePath = golden;
  Play(state, o);
  std::error_code ignored;
  state.counters["golden_MB"] =
      static_cast<double>(std::filesystem::file_size(golden, ignored)) / 1e6;
  std::filesystem::remove(golden, ignored);
}
BENCHMARK(BM_Compare)->Unit(benchmark::kMillisecond);

// clash5 forgets its zone owners and starting strengths across a save by design: exit code 4.
void BM_CheckSavesClash5(benchmark::State& state) {
  gamehost::RunOptions o = Default(CLASH5_MODULE);
  o.checkSavesEvery = state.range(0);
  Play(state, o, 4);
}
BENCHMARK(BM_CheckSavesClash5)
    ->ArgName("every")
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

void BM_CheckSavesClash1(benchmark::State& state) {
  gamehost::RunOptions o = Default(CLASH1_MODULE);
  o.checkSavesEvery = state.range(0);
  Play(state, o);
}
BENCHMARK(BM_CheckSavesClash1)
    ->ArgName("every")
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
