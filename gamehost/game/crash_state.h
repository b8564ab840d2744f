// What the crash guard knows of the running game, kept where the watcher of a game's process
// (game/game_process.cpp) reads it: these pages are shared with it before the game starts, so
// that whatever ends the game's process, its tick, its module and its last calls remain.
#pragma once

#include <atomic>
#include <cstdint>

namespace gamehost::detail {

constexpr std::size_t PageSize = 4096;

struct alignas(PageSize) GuardState {
  std::atomic<int> inside{0};  // module code runs (or a host call it made)
  std::atomic<std::uint64_t> entries{0};
  std::atomic<int> reported{0};   // the game's process wrote the report itself
  std::atomic<int> flushDue{0};   // the transcript should reach the disk
  std::atomic<int> watched{0};    // a watcher process waits for this one
  std::atomic<int> stopTried{0};  // the watchdog could not stop the main thread
  std::int64_t tick = 0;          // of the call into the module
  std::int64_t breakTick = 0;     // --break-at raised its trap before this tick's call
  std::int32_t time = 0;
  const char* exportName = "";  // a literal: the same address in both processes
  int limit = 0;
  char module[128] = {};
  char label[192] = {};
  // Where the fault was: the file holding the address, and the address's offset from the
  // file's start in memory (an address in the file's own terms).
  int faultKnown = 0;
  int stopped = 0;  // the address is where a hang was stopped, not a fault
  std::uint64_t faultOffset = 0;
  std::uintptr_t faultBase = 0;  // where the file starts in the game's process
  char faultFile[512] = {};
  char lastWords[512] = {};
  char command[2048] = {};
  char removeFile[1024] = {};
  char removeFolder[1024] = {};
};

extern GuardState guardState;

// Makes the guard's state and the recent calls shared with a process forked after it (Linux).
bool ShareGuardState();
// Forgets what a game played before left in the state: before each game's process starts.
void ClearGuardState();
// In the watcher, once the game's process has ended with waitStatus (killedForHang: the watcher
// ended it): writes what the game's process could not, and returns the run's exit code.
int ReportEndedGame(int waitStatus, bool killedForHang);

}  // namespace gamehost::detail
