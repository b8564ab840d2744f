// The duties of a module that no symbol table shows, watched while it runs: no heap memory after
// its load, no thread, nothing written to stdout or stderr, and no tick longer than a budget.
// The counts come from the host executable's stand-ins (game/duty_hooks.cpp on Linux,
// game/duty_hooks_win32.cpp on Windows); a host without them (a test executable, the sanitizer
// build) watches the budget only.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace gamehost {

enum class Duty { Heap, Thread, Output, Budget };

// What the interposers counted since the start, each made by module code only.
struct DutyCounts {
  long heap = 0;     // heap requests
  long threads = 0;  // threads started
  long writes = 0;   // writes to stdout or stderr (fd 1 or 2)
};
using DutyCounter = DutyCounts (*)();
// Told of each module file loaded under watch (its loader handle), where the counting must be
// set up per module (Windows).
using ModuleWatcher = void (*)(void* handle);
// Called once by the stand-ins at start-up; null (the default) means none are linked in.
void SetDutyCounter(DutyCounter counter, ModuleWatcher watcher = nullptr);
// Which duties this executable can watch besides the budget.
bool DutiesCounted();

class DutyWatch {
 public:
  // budgetMicros 0: no budget. strict: heap, threads and output are watched too, and every
  // breach is a failure, not a warning only.
  DutyWatch(std::int64_t budgetMicros, bool strict)
      : budgetMicros_(budgetMicros), strict_(strict) {}

  // Around one call into the module: tick 0 is the load (OnInit runs inside it).
  void Before();
  void After(std::int64_t tick, const char* call);
  // After the load (its OnInit): handle is the loaded module's, or null when it failed.
  void AfterLoad(void* handle);

  bool strict() const { return strict_; }
  bool broken() const;
  // One line per duty broken, in the order of Duty: the first tick and call, how often.
  std::vector<std::string> Warnings() const;

 private:
  struct Breach {
    std::int64_t count = 0;
    std::int64_t tick = -1;  // the first; -1: never
    const char* call = "";
  };
  void Note(Duty duty, std::int64_t times, std::int64_t tick, const char* call);

  std::int64_t budgetMicros_;
  bool strict_;
  DutyCounts before_;
  std::chrono::steady_clock::time_point start_;
  std::int64_t longestMicros_ = 0;
  Breach breaches_[4];
};

}  // namespace gamehost
