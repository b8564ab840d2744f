// What drawing adds to a run (goal: the default clash5 battle with --picture and --timeline at
// most 1.2 times as long as without, measured side by side), and how big the files of the
// default mission7 game are (goal: an SVG well under 1 MB).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "cli/runner.h"

namespace {

namespace fs = std::filesystem;

// Plays the module's built-in default scenario as `gamehost run` does; false unless it ran.
bool Play(const char* module, const std::string& picture, const std::string& timeline) {
  gamehost::RunOptions options;
  options.modulePath = module;
  options.course.picturePath = picture;
  options.course.timelinePath = timeline;
  std::FILE* out = std::fopen("/dev/null", "w");
  const int code = gamehost::RunGame(options, out, out);
  std::fclose(out);
  return code == 0;
}

void Files(benchmark::State& state, const std::string& picture, const std::string& timeline) {
  std::error_code ignored;
  state.counters["svg_kB"] = static_cast<double>(fs::file_size(picture, ignored)) / 1e3;
  state.counters["csv_kB"] = static_cast<double>(fs::file_size(timeline, ignored)) / 1e3;
  fs::remove(picture, ignored);
  fs::remove(timeline, ignored);
}

void BM_DefaultBattle(benchmark::State& state) {
  const bool drawn = state.range(0) != 0;
  const fs::path dir = fs::temp_directory_path();
  const std::string picture = drawn ? (dir / "picture-bench.svg").string() : "";
  const std::string timeline = drawn ? (dir / "picture-bench.csv").string() : "";
  for (auto _ : state)
    if (!Play(CLASH5_MODULE, picture, timeline))
      return state.SkipWithError("the default battle did not run");
  if (drawn) Files(state, picture, timeline);
}
BENCHMARK(BM_DefaultBattle)->ArgName("picture")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Mission7Default(benchmark::State& state) {
  const bool drawn = state.range(0) != 0;
  const fs::path dir = fs::temp_directory_path();
  const std::string picture = drawn ? (dir / "picture-bench-m7.svg").string() : "";
  const std::string timeline = drawn ? (dir / "picture-bench-m7.csv").string() : "";
  for (auto _ : state)
    if (!Play(MISSION7_MODULE, picture, timeline))
      return state.SkipWithError("the default game did not run");
  if (drawn) Files(state, picture, timeline);
}
BENCHMARK(BM_Mission7Default)->ArgName("picture")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
