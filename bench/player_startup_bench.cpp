// Player's cold start, from exec to its window shown and painted, beside a minimal Qt Widgets
// program that shows one empty window; both are started the same way on one Xvfb server, which
// this benchmark runs itself. Player starts in a folder of its own with the demo glyph table and
// a full roster of 51 names. "Shown" is the first moment the window is mapped and its centre
// pixel is no longer the black of the bare screen, so the first paint is included.
//
// The commands part times add + delete and modify on a full roster through the real window on
// the offscreen platform, file writes included; the goal there is one frame (16.7 ms).
//
// The ratio of the two start-up medians is printed at the end.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "frm_player.h"
#include "game_text.h"
#include "roster.h"

// Xlib's macros (Status, Bool) must come after every Qt header.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Every character lies in the demo table's slots that read back.
constexpr const char* RosterNames[] = {"曹操", "陈建国", "高飞", "李明", "马超",
                                       "白冰", "丁奉",   "吕蒙", "马良", "孟获"};

fs::path MakeTempFolder() {
  char pattern[] = "/tmp/player_startup_XXXXXX";
  return mkdtemp(pattern) ? fs::path(pattern) : fs::path();
}

// A folder laid out like the game's: Player, the demo glyph table and 51 names.
struct PlayerFolder {
  fs::path dir = MakeTempFolder();
  fs::path exe = dir / "Player";
  std::string error;

  PlayerFolder() {
    std::error_code ec;
    fs::copy_file(PLAYER_EXE, exe, ec);
    if (!ec) fs::copy_file(PLAYER_DEMO_GLYPH_FILE, dir / "gtc.dat", ec);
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

// An Xvfb server of our own, with a black screen.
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

  // Starts `exe` and returns the seconds until its window is mapped and painted; <0 on failure.
  double TimeToShown(const fs::path& exe, const char* arg) {
    XSync(display_, True);  // drop what earlier runs left
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
      setenv("DISPLAY", name_.c_str(), 1);
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      execl(exe.c_str(), exe.c_str(), arg, static_cast<char*>(nullptr));
      _exit(127);
    }
    double seconds = -1;
    const Window window = WaitForMap(start);
    if (window != 0 && WaitForPaint(window, start)) {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return seconds;
  }

 private:
  static constexpr auto Timeout = std::chrono::seconds(10);

  Window WaitForMap(Clock::time_point start) {
    while (Clock::now() - start < Timeout) {
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MapNotify) return event.xmap.window;
      }
      pollfd p{ConnectionNumber(display_), POLLIN, 0};
      poll(&p, 1, 100);
    }
    return 0;
  }

  bool WaitForPaint(Window window, Clock::time_point start) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return false;
    while (Clock::now() - start < Timeout) {
      XImage* image = XGetImage(display_, window, attributes.width / 2, attributes.height / 2, 1, 1,
                                AllPlanes, ZPixmap);
      if (!image) return false;
      const unsigned long pixel = XGetPixel(image, 0, 0);
      XDestroyImage(image);
      if ((pixel & 0xFFFFFF) != 0) return true;
    }
    return false;
  }

  pid_t pid_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};

XServer* server = nullptr;
PlayerFolder* folder = nullptr;

void StartUp(benchmark::State& state, const fs::path& exe, const char* arg = nullptr) {
  if (!server->ok()) return state.SkipWithError("Xvfb did not start");
  if (!folder->error.empty()) return state.SkipWithError(folder->error.c_str());
  for (auto _ : state) {
    const double seconds = server->TimeToShown(exe, arg);
    if (seconds < 0) return state.SkipWithError("no window shown");
    state.SetIterationTime(seconds);
  }
}

void BM_ColdStart_Player(benchmark::State& state) {
  StartUp(state, folder->exe);
}
void BM_ColdStart_MinimalQtWindow(benchmark::State& state) {
  StartUp(state, MINIMAL_EXE);
}
void BM_ColdStart_MinimalQtWindowWithChineseLabel(benchmark::State& state) {
  StartUp(state, MINIMAL_EXE, "--label");
}

// Twenty starts a repetition; the repetitions of the three interleave.
BENCHMARK(BM_ColdStart_Player)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5);
BENCHMARK(BM_ColdStart_MinimalQtWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5);
BENCHMARK(BM_ColdStart_MinimalQtWindowWithChineseLabel)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5);

// The real window on the offscreen platform. Every question is answered Yes; any other box
// means a command was refused, which spoils the measurement.
class YesWindow : public frmPlayer {
 public:
  using frmPlayer::frmPlayer;
  player::MessageAnswer ShowMessage(const player::WindowMessage& m) override {
    if (m.buttons == player::MessageButtons::YesNo) return player::MessageAnswer::Yes;
    refused = true;
    return player::MessageAnswer::Ok;
  }
  bool refused = false;
};

void BM_FullRoster_AddThenDelete(benchmark::State& state) {
  const PlayerFolder own;  // the start-ups keep their full roster
  if (!own.error.empty()) return state.SkipWithError(own.error.c_str());
  YesWindow window(own.dir);
  if (!window.Load()) return state.SkipWithError("Player did not start");
  window.show();
  // 50 names, so that the add fits and the delete takes it out again.
  window.List1->setCurrentRow(0);
  window.Controller().LabelClicked(player::CommandLabel::Delete);
  for (auto _ : state) {
    window.Text1->setText(QStringLiteral("曹操丁"));
    QTest::mouseClick(window.Label2, Qt::LeftButton);
    window.List1->setCurrentRow(0);
    QTest::mouseClick(window.Label4, Qt::LeftButton);
  }
  if (window.refused || window.List1->count() != player::RosterCapacity - 1) {
    state.SkipWithError("a command did not go through");
  }
  state.SetLabel("add and delete");
}

void BM_FullRoster_Modify(benchmark::State& state) {
  const PlayerFolder own;
  if (!own.error.empty()) return state.SkipWithError(own.error.c_str());
  YesWindow window(own.dir);
  if (!window.Load()) return state.SkipWithError("Player did not start");
  window.show();
  window.List1->setCurrentRow(player::RosterCapacity - 1);
  bool flip = false;
  for (auto _ : state) {
    window.Text1->setText(flip ? QStringLiteral("高飞丁") : QStringLiteral("高飞丙"));
    flip = !flip;
    QTest::mouseClick(window.Label3, Qt::LeftButton);
  }
  if (window.refused || window.List1->item(player::RosterCapacity - 1)->text().left(2) != "高飞") {
    state.SkipWithError("a command did not go through");
  }
}

BENCHMARK(BM_FullRoster_AddThenDelete)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRoster_Modify)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the start-up medians for the ratio.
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

  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  XServer x;
  PlayerFolder f;
  server = &x;
  folder = &f;

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double player = reporter.medians["BM_ColdStart_Player"];
  const double minimal = reporter.medians["BM_ColdStart_MinimalQtWindow"];
  const double label = reporter.medians["BM_ColdStart_MinimalQtWindowWithChineseLabel"];
  if (player > 0 && minimal > 0) {
    std::printf("cold start medians: Player %.1f ms, minimal Qt window %.1f ms: ratio %.3f\n",
                player, minimal, player / minimal);
  }
  if (label > 0 && minimal > 0) {
    std::printf("  minimal window with one Chinese label %.1f ms: ratio %.3f to the minimal\n",
                label, label / minimal);
  }
  // The goal: Player within 1.15 times the window with one label in Player's heading font.
  if (player > 0 && label > 0) {
    std::printf("Player / minimal window with one Chinese label in the same font: %.3f\n",
                player / label);
  }
  benchmark::Shutdown();
  return 0;
}
