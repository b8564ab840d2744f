// Player.exe's cold start under wine, from exec to its window shown and painted, beside a
// minimal Win32 window (player_win32_minimal.exe) started the same way, in one run, on one Xvfb
// server that this benchmark runs itself. Both are the win32 preset's files (build/win32, or the
// folder named by PLAYER_WIN32_BUILD). Player starts in a folder of its own with the demo glyph
// table and a full roster of 51 names. "Shown" is the first moment its X window is mapped and
// none of a few points spread over it (Player's list, text box, exit label and the picture
// above them) is the black of the bare screen any more, so the whole first paint is included.
//
// The wine session (its own prefix, made on first use, and a wineserver kept running) is up
// before the first start, so each start pays what a start pays on a machine where wine already
// runs, alike for both. The ratios of the medians are printed at the end: Player.exe against the
// bare minimal window, and against the minimal window with Player's seven standard controls
// (player_win32_minimal.exe --controls), the floor for this interface; and, for the record,
// against those controls with a list as full as Player's (--full-list), which then shows the
// scroll bar that Player shows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "cold_start.h"

namespace {

namespace fs = std::filesystem;
using cold_start::PlayerFolder;

fs::path Win32Build() {
  const char* build = getenv("PLAYER_WIN32_BUILD");
  return build ? fs::path(build) : fs::path(PLAYER_WIN32_BUILD);
}

// An Xvfb server of our own, with a black screen, and a wine session on it.
class WineOnX {
 public:
  WineOnX() {
    if (!x_.ok()) return;
    setenv("DISPLAY", x_.name().c_str(), 1);
    setenv("WINEPREFIX", (Win32Build() / "bench-wine-prefix").c_str(), 1);
    setenv("WINEARCH", "win32", 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    // Kept running between the starts, as on a machine where wine is in use.
    server_ = fork();
    if (server_ == 0) {
      execlp("wineserver", "wineserver", "-f", "-p", static_cast<char*>(nullptr));
      _exit(127);
    }
    ready_ = Run({"wine", "wineboot.exe", "--init"}) == 0;
  }
  ~WineOnX() {
    if (server_ > 0) {
      Run({"wineserver", "-k"});  // the server this benchmark started, and what runs in it
      waitpid(server_, nullptr, 0);
    }
  }
  bool ok() const { return ready_; }

  // Starts `exe` under wine and returns the seconds until its window called `title` is mapped
  // and painted where Player shows its list, its text box, its exit label and the picture
  // (none of them is black when painted); <0 on failure.
  double TimeToShown(const fs::path& exe, const char* title, const char* arg = nullptr) {
    return x_.TimeToShown(
        [&] { execlp("wine", "wine", exe.c_str(), arg, static_cast<char*>(nullptr)); },
        [&](Window window) { return x_.Named(window, title); },
        {{500, 500}, {500, 780}, {878, 899}, {148, 78}}, std::chrono::seconds(20), 5);
  }

 private:
  static int Run(std::initializer_list<const char*> command) {
    std::vector<char*> args;
    for (const char* a : command) args.push_back(const_cast<char*>(a));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      execvp(args[0], args.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  }

  cold_start::XServer x_;  // before the wine session, which runs on it, and gone after it
  pid_t server_ = -1;
  bool ready_ = false;
};

WineOnX* wine = nullptr;
PlayerFolder* folder = nullptr;

void StartUp(benchmark::State& state, const fs::path& exe, const char* title,
             const char* arg = nullptr) {
  if (!wine->ok()) return state.SkipWithError("Xvfb or wine did not start");
  if (!folder->error.empty()) return state.SkipWithError(folder->error.c_str());
  if (!fs::exists(exe)) return state.SkipWithError("build the win32 preset first");
  for (auto _ : state) {
    const double seconds = wine->TimeToShown(exe, title, arg);
    if (seconds < 0) return state.SkipWithError("no window shown");
    state.SetIterationTime(seconds);
  }
}

void BM_ColdStartUnderWine_Player(benchmark::State& state) {
  StartUp(state, folder->exe, "Player");
}

void BM_ColdStartUnderWine_MinimalWin32Window(benchmark::State& state) {
  StartUp(state, Win32Build() / "bench" / "player_win32_minimal.exe", "Minimal");
}

void BM_ColdStartUnderWine_MinimalWin32WindowWithChineseLabel(benchmark::State& state) {
  StartUp(state, Win32Build() / "bench" / "player_win32_minimal.exe", "Minimal", "--label");
}

// The floor for this interface: Player's seven standard controls, empty, with no behaviour.
void BM_ColdStartUnderWine_MinimalWin32WindowWithSevenControls(benchmark::State& state) {
  StartUp(state, Win32Build() / "bench" / "player_win32_minimal.exe", "Minimal", "--controls");
}

// The same with 51 lines in the list, as Player's with its full roster, and so its scroll bar.
void BM_ColdStartUnderWine_MinimalWin32WindowWithSevenControlsFullList(benchmark::State& state) {
  StartUp(state, Win32Build() / "bench" / "player_win32_minimal.exe", "Minimal", "--full-list");
}

// One start a repetition, and the repetitions of the two interleave at random: on a busy
// machine a slow spell then hits both alike. The medians are over single starts.
BENCHMARK(BM_ColdStartUnderWine_Player)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(40)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ColdStartUnderWine_MinimalWin32Window)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(40)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ColdStartUnderWine_MinimalWin32WindowWithChineseLabel)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(40)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ColdStartUnderWine_MinimalWin32WindowWithSevenControls)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(40)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ColdStartUnderWine_MinimalWin32WindowWithSevenControlsFullList)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(40)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  cold_start::InitializeInterleaved(argc, argv);
  WineOnX w;
  PlayerFolder f(Win32Build() / "dist" / "Player.exe", "Player.exe",
                 "no Player.exe: build the win32 preset first");
  wine = &w;
  folder = &f;
  // One untimed start of each: the first start of a session fills wine's caches.
  if (w.ok() && f.error.empty()) {
    w.TimeToShown(f.exe, "Player");
    w.TimeToShown(Win32Build() / "bench" / "player_win32_minimal.exe", "Minimal");
    w.TimeToShown(Win32Build() / "bench" / "player_win32_minimal.exe", "Minimal", "--controls");
    w.TimeToShown(Win32Build() / "bench" / "player_win32_minimal.exe", "Minimal", "--full-list");
  }
  cold_start::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double player = reporter.medians["BM_ColdStartUnderWine_Player"];
  const double minimal = reporter.medians["BM_ColdStartUnderWine_MinimalWin32Window"];
  if (player > 0 && minimal > 0) {
    std::printf(
        "cold start under wine, medians: Player.exe %.1f ms, minimal Win32 window %.1f ms: "
        "ratio %.3f (goal <= 1.10)\n",
        player, minimal, player / minimal);
  }
  const double controls =
      reporter.medians["BM_ColdStartUnderWine_MinimalWin32WindowWithSevenControls"];
  if (player > 0 && controls > 0) {
    std::printf(
        "  Player.exe against the minimal window with its seven controls %.1f ms: ratio %.3f "
        "(goal <= 1.05)\n",
        controls, player / controls);
  }
  const double full =
      reporter.medians["BM_ColdStartUnderWine_MinimalWin32WindowWithSevenControlsFullList"];
  if (player > 0 && full > 0) {
    std::printf(
        "  Player.exe against those controls with a full list (51 lines, its scroll bar) %.1f ms: "
        "ratio %.3f\n",
        full, player / full);
  }
  const double label = reporter.medians["BM_ColdStartUnderWine_MinimalWin32WindowWithChineseLabel"];
  if (label > 0 && minimal > 0) {
    std::printf("  minimal window with one Chinese label %.1f ms: ratio %.3f to the minimal\n",
                label, label / minimal);
  }
  benchmark::Shutdown();
  return 0;
}
