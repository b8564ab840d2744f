// What the viewer's page adds to a run (goal: the default clash5 battle with --viewer at most
// 1.2 times as long as without, measured side by side), and how big the pages of the default
// games are (goals: mission7's under 2 MB, clash5's under 4 MB).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/runner.h"

namespace {

namespace fs = std::filesystem;

// Plays the module's built-in default scenario as `gamehost run` does; false unless it ran.
bool Play(const char* module, const std::string& page) {
  gamehost::RunOptions options;
  options.modulePath = module;
  options.course.viewerPath = page;
  std::FILE* out = std::fopen("/dev/null", "w");
  const int code = gamehost::RunGame(options, out, out);
  std::fclose(out);
  return code == 0;
}

void Default(benchmark::State& state, const char* module, const char* name) {
  const bool viewed = state.range(0) != 0;
  const std::string page = viewed ? (fs::temp_directory_path() / name).string() : "";
  std::error_code ignored;
  for (auto _ : state) {
    if (!Play(module, page)) return state.SkipWithError("the default game did not run");
    // A new file each time, as a run mostly writes: a file cut and written again is flushed to
    // the disk at once by some file systems (ext4), which would time the disk.
    if (viewed) {
      state.PauseTiming();
      fs::remove(page, ignored);
      state.ResumeTiming();
    }
  }
  if (!viewed) return;
  Play(module, page);
  state.counters["html_kB"] = static_cast<double>(fs::file_size(page, ignored)) / 1e3;
  fs::remove(page, ignored);
}

void BM_DefaultBattle(benchmark::State& state) {
  Default(state, CLASH5_MODULE, "viewer-bench-clash5.html");
}
BENCHMARK(BM_DefaultBattle)->ArgName("viewer")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Mission7Default(benchmark::State& state) {
  Default(state, MISSION7_MODULE, "viewer-bench-mission7.html");
}
BENCHMARK(BM_Mission7Default)->ArgName("viewer")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
