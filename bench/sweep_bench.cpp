// gamehost sweep, the real executable: 1,000 games of mission7's default across seeds with one
// job and with a job per core, in one run (goal: a speed-up of at least 0.7 times the cores), and
// the sweep's cost a game against gamehost run of the same games one after another (the process
// and the collecting; goal: under 1.1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "cli/child_process.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(const std::vector<std::string>& args, bool& ok) {
  const auto start = Clock::now();
  const gamehost::ChildResult r = gamehost::RunChild(GAMEHOST_EXE, args);
  // 2: the game did not do what the scenario's [expect] says, as some seeds' games do not.
  ok = r.started && r.exited && (r.exitCode == 0 || r.exitCode == 2);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<std::string> SweepOf(int games, int jobs) {
  return {"sweep",
          MISSION7_MODULE,
          MISSION7_DEFAULT,
          "--vary",
          "world.seed=1.." + std::to_string(games),
          "-j",
          std::to_string(jobs)};
}

void BM_Sweep1000Games(benchmark::State& state) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  double one = 0, all = 0;
  for (auto _ : state) {
    bool ok1 = false, ok2 = false;
    one = Seconds(SweepOf(1000, 1), ok1);
    all = Seconds(SweepOf(1000, cores), ok2);
    if (!ok1 || !ok2) return state.SkipWithError("the sweep did not run");
  }
  state.counters["cores"] = cores;
  state.counters["s_one_job"] = one;
  state.counters["s_all_jobs"] = all;
  state.counters["speedup"] = one / all;
  state.counters["speedup_per_core"] = one / all / cores;  // goal: at least 0.7
}
BENCHMARK(BM_Sweep1000Games)->Iterations(1)->Unit(benchmark::kSecond);

// The same games as gamehost run plays them, each from a scenario file with its seed.
void BM_SweepCostAGame(benchmark::State& state) {
  const int games = static_cast<int>(state.range(0));
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "gamehost-sweep-bench";
  std::filesystem::create_directories(dir);
  std::ifstream in(MISSION7_DEFAULT);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> files;
  for (int seed = 1; seed <= games; ++seed) {
    std::string s = text.str();
    s.insert(s.find("[world]\n") + 8, "seed = " + std::to_string(seed) + "\n");
    files.push_back((dir / ("seed" + std::to_string(seed) + ".toml")).string());
    std::ofstream(files.back()) << s;
  }
  double sweep = 0, runs = 0;
  for (auto _ : state) {
    bool ok = false;
    sweep = Seconds(SweepOf(games, 1), ok);
    if (!ok) return state.SkipWithError("the sweep did not run");
    runs = 0;
    for (const std::string& f : files) {
      runs += Seconds({"run", MISSION7_MODULE, "--scenario", f}, ok);
      if (!ok) return state.SkipWithError("gamehost run did not run");
    }
  }
  std::filesystem::remove_all(dir);
  state.counters["ms_a_game_sweep"] = sweep / games * 1000;
  state.counters["ms_a_game_run"] = runs / games * 1000;
  state.counters["cost_ratio"] = sweep / runs;  // goal: under 1.1
}
BENCHMARK(BM_SweepCostAGame)->Arg(100)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
