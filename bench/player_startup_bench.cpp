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

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>
#include <cstdio>
#include <filesystem>
#include <string>

#include "frm_player.h"
#include "game_text.h"
#include "roster.h"

// With Xlib, whose macros (Status, Bool) must come after every Qt header.
#include "cold_start.h"

namespace {

namespace fs = std::filesystem;
using cold_start::PlayerFolder;
using cold_start::XServer;

// Starts `exe` on the server and returns the seconds until its window is mapped and its centre
// painted; <0 on failure.
double TimeToShown(XServer& server, const fs::path& exe, const char* arg) {
  return server.TimeToShown(
      [&] {
        setenv("DISPLAY", server.name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        execl(exe.c_str(), exe.c_str(), arg, static_cast<char*>(nullptr));
      },
      [](Window) { return true; }, {{500, 500}}, std::chrono::seconds(10), 100);
}

XServer* server = nullptr;
PlayerFolder* folder = nullptr;

void StartUp(benchmark::State& state, const fs::path& exe, const char* arg = nullptr) {
  if (!server->ok()) return state.SkipWithError("Xvfb did not start");
  if (!folder->error.empty()) return state.SkipWithError(folder->error.c_str());
  for (auto _ : state) {
    const double seconds = TimeToShown(*server, exe, arg);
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
  const PlayerFolder own(PLAYER_EXE, "Player");  // the start-ups keep their full roster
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
  const PlayerFolder own(PLAYER_EXE, "Player");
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

}  // namespace

int main(int argc, char** argv) {
  cold_start::InitializeInterleaved(argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  XServer x;
  PlayerFolder f(PLAYER_EXE, "Player");
  server = &x;
  folder = &f;

  cold_start::MedianReporter reporter;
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
