#include "game/game_process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/crash_state.h"
#include "game/exit_code.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#endif

namespace gamehost {

#if defined(_WIN32)

int PlayWatched(int, const std::function<int()>& play) {
  return play();
}

#else

namespace {

// A debugger follows the process it started: the game must run in that one.
bool BeingTraced() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, 10, "TracerPid:") == 0) return std::atoi(line.c_str() + 10) != 0;
  return false;
}

// How much longer than the limit the watcher waits for the game's own watchdog to report.
constexpr auto Grace = std::chrono::seconds(3);

}  // namespace

int PlayWatched(int callLimitSeconds, const std::function<int()>& play) {
  using detail::guardState;
  if (BeingTraced() || !detail::ShareGuardState()) return play();
  detail::ClearGuardState();
  sigset_t childEnded, previous;
  sigemptyset(&childEnded);
  sigaddset(&childEnded, SIGCHLD);
  sigprocmask(SIG_BLOCK, &childEnded, &previous);
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) {
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return play();
  }
  if (pid == 0) {
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // a watcher stopped from outside takes its game along
    guardState.watched = 1;
    const int code = play();
    std::fflush(stdout);
    std::exit(code);
  }

  // Wakes when the game ends, and every tenth of a second to have the transcript flushed and to
  // see whether a call into the module has outlasted the limit and the game's own watchdog.
  int status = 0;
  bool killed = false;
  std::uint64_t watched = 0;
  auto since = std::chrono::steady_clock::now();
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      std::fprintf(stderr, "gamehost: lost the game's process: %s\n", std::strerror(errno));
      sigprocmask(SIG_SETMASK, &previous, nullptr);
      return ExitCrash;
    }
    const timespec tenth{0, 100 * 1000 * 1000};
    sigtimedwait(&childEnded, nullptr, &tenth);
    guardState.flushDue = 1;
    if (callLimitSeconds == 0 || killed || !guardState.inside.load()) {
      watched = 0;
      continue;
    }
    const std::uint64_t entry = guardState.entries.load();
    const auto now = std::chrono::steady_clock::now();
    if (entry != watched) {
      watched = entry;
      since = now;
    } else if (now - since >= std::chrono::seconds(callLimitSeconds) + Grace) {
      kill(pid, SIGKILL);
      killed = true;
    }
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return detail::ReportEndedGame(status, killed);
}

#endif

}  // namespace gamehost
