// What the viewer's page adds to a run (goal: the default clash5 battle with --viewer at most
// 1.2 times as long as without, measured side by side), how big the pages of the default games
// are (goals: mission7's under 2 MB, clash5's under 4 MB), and how soon headless Chromium draws
// their first frame (goal: under a second).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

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

// Chromium as the browser tests start it, dumping the page's document once it has loaded: the
// page writes the milliseconds from its navigation's start to its first frame into it.
double FirstFrameMs(const std::string& page) {
  char profile[] = "/tmp/viewer-bench-profile-XXXXXX";
  if (!mkdtemp(profile)) return -1;
  const std::string command =
      std::string(CHROMIUM) +
      " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
      " --disable-component-update --disable-sync --user-data-dir=" +
      profile + (geteuid() == 0 ? " --no-sandbox" : "") + " --dump-dom 'file://" + page +
      "' 2>/dev/null";
  std::string dom;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) dom.append(buffer, n);
    pclose(p);
  }
  std::error_code ignored;
  fs::remove_all(profile, ignored);
  const std::string mark = "data-first-frame-ms=\"";
  const std::size_t at = dom.find(mark);
  return at == std::string::npos ? -1 : std::stod(dom.substr(at + mark.size()));
}

void FirstFrame(benchmark::State& state, const char* module, const char* name) {
  if (std::string(CHROMIUM).empty()) return state.SkipWithError("no chromium installed");
  const std::string page = (fs::temp_directory_path() / name).string();
  if (!Play(module, page)) return state.SkipWithError("the default game did not run");
  double total = 0;
  for (auto _ : state) {
    const double ms = FirstFrameMs(page);
    if (ms < 0) return state.SkipWithError("chromium drew no first frame");
    total += ms;
  }
  state.counters["first_frame_ms"] = total / static_cast<double>(state.iterations());
  std::error_code ignored;
  fs::remove(page, ignored);
}

void BM_FirstFrame(benchmark::State& state) {
  FirstFrame(state, state.range(0) == 0 ? CLASH5_MODULE : MISSION7_MODULE,
             "viewer-bench-first-frame.html");
}
// 0: clash5's default battle, 1: mission7's default game. A whole browser starts each time.
BENCHMARK(BM_FirstFrame)
    ->ArgName("mission7")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
