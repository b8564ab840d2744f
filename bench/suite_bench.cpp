// gamehost test over a suite of 200 scenarios: the bundled ones of the four modules and copies
// that vary their difficulty and armies, with one job and with one job per core (goal: at least
// 0.7 times the cores as fast); and what a scenario pays for a process of its own against being
// played in the runner's process (goal: under 5 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/child_process.h"
#include "cli/runner.h"
#include "cli/suite.h"

namespace {

namespace fs = std::filesystem;

constexpr int SuiteSize = 200;
const char* const Modules[] = {"clash1", "clash5", "clash6", "mission7"};

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every army scaled by percent (each count at least 1).
std::string ScaledArmies(const std::string& toml, int percent) {
  static const std::regex count("(^|\n)count = ([0-9]+)");
  std::string out;
  auto at = toml.cbegin();
  for (std::sregex_iterator m(toml.begin(), toml.end(), count), end; m != end; ++m) {
    out.append(at, toml.cbegin() + m->position(2));
    out += std::to_string(std::max(1L, std::stol((*m)[2]) * percent / 100));
    at = toml.cbegin() + m->position(2) + m->length(2);
  }
  out.append(at, toml.cend());
  return out;
}

// One folder per module, 200 scenarios in all: the bundled ones with their goldens, then
// copies at difficulties 0 to 3 and armies from 50% to 150%.
struct SuiteFolders {
  fs::path root;
  SuiteFolders() {
    root = fs::temp_directory_path() / ("gamehost-suite-bench-" + std::to_string(::getpid()));
    std::vector<fs::path> bundled;
    for (const char* m : Modules) {
      fs::create_directories(root / m);
      for (const fs::directory_entry& e : fs::directory_iterator(fs::path(SCENARIOS_DIR) / m))
        if (e.path().extension() == ".toml") {
          fs::copy_file(e.path(), root / m / e.path().filename());
          fs::path golden = e.path();
          golden.replace_extension(".golden");
          fs::copy_file(golden, root / m / golden.filename());
          bundled.push_back(e.path());
        }
    }
    static const std::regex difficulty("(^|\n)difficulty = [0-9]+");
    for (std::size_t n = bundled.size(), k = 0; n < SuiteSize; ++n, ++k) {
      const fs::path& from = bundled[k % bundled.size()];
      const int level = static_cast<int>(k / bundled.size()) % 4;
      const int percent = 50 + static_cast<int>(k * 7 % 101);
      const std::string text = std::regex_replace(ScaledArmies(Read(from), percent), difficulty,
                                                  "$1difficulty = " + std::to_string(level));
      const fs::path to = root / from.parent_path().filename() /
                          (from.stem().string() + "_copy" + std::to_string(k) + ".toml");
      std::ofstream(to, std::ios::binary) << text;
    }
  }
  ~SuiteFolders() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

std::string ModuleFile(const char* name) {
  return (fs::path(DIST_DIR) / (std::string(name) + ".so")).string();
}

void BM_Suite(benchmark::State& state) {
  static SuiteFolders folders;
  const int jobs = static_cast<int>(state.range(0));
  using Clock = std::chrono::steady_clock;
  double moduleMs[std::size(Modules)] = {};
  for (auto _ : state) {
    for (std::size_t k = 0; k < std::size(Modules); ++k) {
      const char* m = Modules[k];
      const auto start = Clock::now();
      gamehost::SuiteOptions o;
      o.modulePath = ModuleFile(m);
      o.paths = {(folders.root / m).string()};
      o.jobs = jobs;
      o.self = GAMEHOST_EXE;
      std::FILE* out = std::fopen("/dev/null", "w");
      const int code = gamehost::RunSuite(o, out, out);
      std::fclose(out);
      // Copies with other armies may well miss their [expect]; nothing may crash or hang.
      if (code > 4) return state.SkipWithError("a scenario of the suite crashed or hung");
      moduleMs[k] += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
  }
  // Each module's folder is a suite of its own; its slowest scenario bounds it at many jobs.
  for (std::size_t k = 0; k < std::size(Modules); ++k)
    state.counters[std::string(Modules[k]) + "_ms"] =
        moduleMs[k] / static_cast<double>(state.iterations());
  state.counters["scenarios"] = SuiteSize;
  state.counters["jobs"] = jobs;
}
BENCHMARK(BM_Suite)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// A short game (clash5's time limit, 402 ticks), played by a child gamehost run and in this
// process, alternately; cost_ms is the difference a scenario pays for its own process.
void BM_ProcessCost(benchmark::State& state) {
  const std::string module = ModuleFile("clash5");
  const std::string scenario = std::string(SCENARIOS_DIR) + "/clash5/time_limit_nation0.toml";
  using Clock = std::chrono::steady_clock;
  double child = 0, here = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    const gamehost::ChildResult r =
        gamehost::RunChild(GAMEHOST_EXE, {"run", module, "--scenario", scenario});
    auto t1 = Clock::now();
    gamehost::RunOptions o;
    o.modulePath = module;
    o.scenarioPath = scenario;
    std::FILE* out = std::fopen("/dev/null", "w");
    const int code = gamehost::RunGame(o, out, out);
    std::fclose(out);
    auto t2 = Clock::now();
    if (!r.exited || r.exitCode != 0 || code != 0)
      return state.SkipWithError("the scenario did not run as it should");
    child += std::chrono::duration<double, std::milli>(t1 - t0).count();
    here += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["own_process_ms"] = child / n;
  state.counters["in_process_ms"] = here / n;
  state.counters["cost_ms"] = (child - here) / n;
}
BENCHMARK(BM_ProcessCost)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
