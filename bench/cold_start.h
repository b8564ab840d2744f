// What Player's two start-up benchmarks (Linux and under wine) share: a folder laid out like the
// game's with a full roster, an Xvfb server of the benchmark's own on which a start is timed to
// its window mapped and painted, and the medians of interleaved runs.
#pragma once

#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "game_text.h"
#include "roster.h"

// Xlib's macros (Status, Bool) come after everything else.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace cold_start {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A folder laid out like the game's: `program` copied in as `name`, the demo glyph table and 51
// names. error says what went wrong, empty when nothing did; `missing` (if any) stands before
// the reason when the program cannot be copied.
struct PlayerFolder {
  fs::path dir;
  fs::path exe;
  std::string error;

  PlayerFolder(const fs::path& program, const char* name, const char* missing = nullptr) {
    char pattern[] = "/tmp/player_startup_XXXXXX";
    dir = mkdtemp(pattern) ? fs::path(pattern) : fs::path();
    exe = dir / name;
    std::error_code ec;
    fs::copy_file(program, exe, ec);
    if (ec) {
      error = missing ? std::string(missing) + " (" + ec.message() + ")" : ec.message();
      return;
    }
    fs::copy_file(PLAYER_DEMO_GLYPH_FILE, dir / "gtc.dat", ec);
    if (ec) {
      error = ec.message();
      return;
    }
    // Every character lies in the demo table's slots that read back.
    constexpr const char* Names[] = {"曹操", "陈建国", "高飞", "李明", "马超",
                                     "白冰", "丁奉",   "吕蒙", "马良", "孟获"};
    const auto glyphs = player::LoadGlyphTable(dir / "gtc.dat");
    const player::CharacterMap codes(player::BuildGameCodeTable(*glyphs));
    player::Roster roster;
    for (int i = 0; roster.count < player::RosterCapacity; ++i) {
      const std::string text = std::string(Names[i % 10]) + std::to_string(i);
      const player::EncodedName encoded = player::EncodeName(text, codes);
      if (!encoded.ok()) {
        error = "demo table refuses " + text;
        return;
      }
      player::InsertAtTop(roster, text, encoded.bytes);
    }
    if (const player::FileResult written = player::WriteRoster(roster, dir); !written.ok) {
      error = written.error;
    }
  }
  ~PlayerFolder() { fs::remove_all(dir); }
};

// A place in a window, in thousandths of its width and height.
struct Place {
  int x, y;
};

// An Xvfb server of our own, with a black screen, watched for the windows mapped on it.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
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
    name_ = ":" + std::string(buf, buf + strcspn(buf, "\n"));
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) return;
    XSetErrorHandler(IgnoreXErrors);
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  }
  ~XServer() {
    if (display_) XCloseDisplay(display_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return display_ != nullptr; }
  const std::string& name() const { return name_; }

  // Runs exec() in a new process and returns the seconds until a window that accept(window)
  // takes is mapped and none of `places` in it is black; <0 on failure or after timeout. The
  // display is polled every pollMs while no event is pending.
  template <class Exec, class Accept>
  double TimeToShown(Exec exec, Accept accept, std::initializer_list<Place> places,
                     Clock::duration timeout, int pollMs) {
    XSync(display_, True);  // drop what earlier runs left
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
      exec();
      _exit(127);
    }
    double seconds = -1;
    const Window window = WaitForMap(accept, start, timeout, pollMs);
    if (window != 0 && WaitForPaint(window, places, start, timeout)) {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return seconds;
  }

  // Whether the window's name is title.
  bool Named(Window window, const char* title) const {
    char* name = nullptr;
    const bool same = XFetchName(display_, window, &name) && name && std::strcmp(name, title) == 0;
    if (name) XFree(name);
    return same;
  }

 private:
  static int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

  template <class Accept>
  Window WaitForMap(Accept accept, Clock::time_point start, Clock::duration timeout, int pollMs) {
    while (Clock::now() - start < timeout) {
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MapNotify && accept(event.xmap.window)) return event.xmap.window;
      }
      pollfd p{ConnectionNumber(display_), POLLIN, 0};
      poll(&p, 1, pollMs);
    }
    return 0;
  }

  bool WaitForPaint(Window window, std::initializer_list<Place> places, Clock::time_point start,
                    Clock::duration timeout) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return false;
    for (const Place& place : places) {
      for (;;) {
        if (Clock::now() - start >= timeout) return false;
        XImage* image = XGetImage(display_, window, attributes.width * place.x / 1000,
                                  attributes.height * place.y / 1000, 1, 1, AllPlanes, ZPixmap);
        if (!image) return false;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        if ((pixel & 0xFFFFFF) != 0) break;
      }
    }
    return true;
  }

  pid_t pid_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};

// Keeps the medians of the runs, by benchmark, for the ratios printed at the end.
class MedianReporter : public benchmark::ConsoleReporter {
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

// Google Benchmark's set-up, with the repetitions of the benchmarks interleaved at random, so
// that a slow spell of the machine hits every program alike.
inline void InitializeInterleaved(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  static std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
}

}  // namespace cold_start
