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
// runs, alike for both. The ratio of the two medians is printed at the end.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "game_text.h"
#include "roster.h"

// Xlib's macros (Status, Bool) come after everything else.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* RosterNames[] = {"曹操", "陈建国", "高飞", "李明", "马超",
                                       "白冰", "丁奉",   "吕蒙", "马良", "孟获"};

fs::path Win32Build() {
  const char* build = getenv("PLAYER_WIN32_BUILD");
  return build ? fs::path(build) : fs::path(PLAYER_WIN32_BUILD);
}

fs::path MakeTempFolder() {
  char pattern[] = "/tmp/player_win32_startup_XXXXXX";
  return mkdtemp(pattern) ? fs::path(pattern) : fs::path();
}

// A folder laid out like the game's: Player.exe, the demo glyph table and 51 names.
struct PlayerFolder {
  fs::path dir = MakeTempFolder();
  fs::path exe = dir / "Player.exe";
  std::string error;

  PlayerFolder() {
    std::error_code ec;
    fs::copy_file(Win32Build() / "dist" / "Player.exe", exe, ec);
    if (ec) {
      error = "no Player.exe: build the win32 preset first (" + ec.message() + ")";
      return;
    }
    fs::copy_file(PLAYER_DEMO_GLYPH_FILE, dir / "gtc.dat", ec);
    if (ec) {
      error = ec.message();
      return;
    }
    const auto glyphs = player::LoadGlyphTable(dir / "gtc.dat");
    const player::CharacterMap codes(player::BuildGameCodeTable(*glyphs));
    player::Roster roster;
    for (int i = 0; roster.count < player::RosterCapacity; ++i) {
      const std::string name = std::string(RosterNames[i % 10]) + std::to_string(i);
      const player::EncodedName encoded = player::EncodeName(name, codes);
      if (!encoded.ok()) {
        error = "demo table refuses " + name;
        return;
      }
      player::InsertAtTop(roster, name, encoded.bytes);
    }
    if (const player::FileResult written = player::WriteRoster(roster, dir); !written.ok) {
      error = written.error;
    }
  }
  ~PlayerFolder() { fs::remove_all(dir); }
};

int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

// An Xvfb server of our own, with a black screen, and a wine session on it.
class WineOnX {
 public:
  WineOnX() {
    int fds[2];
    if (pipe(fds) != 0) return;
    xvfb_ = fork();
    if (xvfb_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", "-br", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char buf[16] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (n <= 0) return;
    const std::string name = ":" + std::string(buf, buf + strcspn(buf, "\n"));
    display_ = XOpenDisplay(name.c_str());
    if (!display_) return;
    XSetErrorHandler(IgnoreXErrors);
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);

    setenv("DISPLAY", name.c_str(), 1);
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
    if (display_) XCloseDisplay(display_);
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
  }
  bool ok() const { return ready_; }

  // Starts `exe` under wine and returns the seconds until its window called `title` is mapped
  // and painted; <0 on failure.
  double TimeToShown(const fs::path& exe, const char* title, const char* arg = nullptr) {
    XSync(display_, True);  // drop what earlier runs left
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
      execlp("wine", "wine", exe.c_str(), arg, static_cast<char*>(nullptr));
      _exit(127);
    }
    double seconds = -1;
    const Window window = WaitForMap(title, start);
    if (window != 0 && WaitForPaint(window, start)) {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return seconds;
  }

 private:
  static constexpr auto Timeout = std::chrono::seconds(20);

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

  bool Named(Window window, const char* title) {
    char* name = nullptr;
    const bool same = XFetchName(display_, window, &name) && name && std::strcmp(name, title) == 0;
    if (name) XFree(name);
    return same;
  }

  Window WaitForMap(const char* title, Clock::time_point start) {
    while (Clock::now() - start < Timeout) {
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MapNotify && Named(event.xmap.window, title)) return event.xmap.window;
      }
      pollfd p{ConnectionNumber(display_), POLLIN, 0};
      poll(&p, 1, 5);
    }
    return 0;
  }

  bool WaitForPaint(Window window, Clock::time_point start) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return false;
    // Where Player shows its list, its text box, its exit label and the picture, in thousandths
    // of the window; none of them is black when painted.
    constexpr struct { int x, y; } Points[] = {{500, 500}, {500, 780}, {878, 899}, {148, 78}};
    for (const auto& point : Points) {
      for (;;) {
        if (Clock::now() - start >= Timeout) return false;
        XImage* image = XGetImage(display_, window, attributes.width * point.x / 1000,
                                  attributes.height * point.y / 1000, 1, 1, AllPlanes, ZPixmap);
        if (!image) return false;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        if ((pixel & 0xFFFFFF) != 0) break;
      }
    }
    return true;
  }

  pid_t xvfb_ = -1;
  pid_t server_ = -1;
  Display* display_ = nullptr;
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

// Keeps the medians for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name == "median")
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
  // The start-ups interleave, so that a slow spell of the machine hits both alike.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  WineOnX w;
  PlayerFolder f;
  wine = &w;
  folder = &f;
  // One untimed start of each: the first start of a session fills wine's caches.
  if (w.ok() && f.error.empty()) {
    w.TimeToShown(f.exe, "Player");
    w.TimeToShown(Win32Build() / "bench" / "player_win32_minimal.exe", "Minimal");
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double player = reporter.medians["BM_ColdStartUnderWine_Player"];
  const double minimal = reporter.medians["BM_ColdStartUnderWine_MinimalWin32Window"];
  if (player > 0 && minimal > 0) {
    std::printf(
        "cold start under wine, medians: Player.exe %.1f ms, minimal Win32 window %.1f ms: "
        "ratio %.3f (goal <= 1.10)\n",
        player, minimal, player / minimal);
  }
  const double label = reporter.medians["BM_ColdStartUnderWine_MinimalWin32WindowWithChineseLabel"];
  if (label > 0 && minimal > 0) {
    std::printf("  minimal window with one Chinese label %.1f ms: ratio %.3f to the minimal\n",
                label, label / minimal);
  }
  benchmark::Shutdown();
  return 0;
}
