#include "game/duties.h"

namespace gamehost {

namespace {
DutyCounter g_counter = nullptr;
ModuleWatcher g_watcher = nullptr;

DutyCounts Counts() {
  return g_counter ? g_counter() : DutyCounts{};
}

// Counted in calls: a call that asks a hundred times is one call that broke the duty, and the
// number of requests a line of output takes is the C library's.
std::string Calls(std::int64_t n) {
  return n == 1 ? "in one call" : "in " + std::to_string(n) + " calls";
}
}  // namespace

void SetDutyCounter(DutyCounter counter, ModuleWatcher watcher) {
  g_counter = counter;
  g_watcher = watcher;
}

bool DutiesCounted() {
  return g_counter != nullptr;
}

void DutyWatch::Before() {
  if (strict_) before_ = Counts();
  start_ = std::chrono::steady_clock::now();
}

void DutyWatch::After(std::int64_t tick, const char* call) {
  // The clock first: the counters' own cost is not the module's.
  const auto took = std::chrono::steady_clock::now() - start_;
  if (strict_) {
    const DutyCounts now = Counts();
    // The load may take what it needs: its heap requests are allowed.
    if (tick > 0) Note(Duty::Heap, now.heap - before_.heap, tick, call);
    Note(Duty::Thread, now.threads - before_.threads, tick, call);
    Note(Duty::Output, now.writes - before_.writes, tick, call);
  }
  if (budgetMicros_ > 0 && tick > 0) {
    const std::int64_t micros = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
    if (micros > budgetMicros_) {
      Note(Duty::Budget, 1, tick, call);
      if (micros > longestMicros_) longestMicros_ = micros;
    }
  }
}

void DutyWatch::AfterLoad(void* handle) {
  After(0, "OnInit");
  if (strict_ && handle && g_watcher) g_watcher(handle);
}

void DutyWatch::Note(Duty duty, std::int64_t times, std::int64_t tick, const char* call) {
  if (times <= 0) return;
  Breach& b = breaches_[static_cast<int>(duty)];
  if (b.tick < 0) {
    b.tick = tick;
    b.call = call;
  }
  ++b.count;
}

bool DutyWatch::broken() const {
  for (const Breach& b : breaches_)
    if (b.count > 0) return true;
  return false;
}

std::vector<std::string> DutyWatch::Warnings() const {
  static constexpr const char* What[] = {
      "asks for heap memory after its load",
      "starts a thread",
      "writes to stdout or stderr",
      "takes longer than the tick budget",
  };
  std::vector<std::string> out;
  for (int d = 0; d < 4; ++d) {
    const Breach& b = breaches_[d];
    if (b.count == 0) continue;
    std::string line = std::string("the module ") + What[d];
    if (static_cast<Duty>(d) == Duty::Budget)
      line += " of " + std::to_string(budgetMicros_) + " microseconds (" + Calls(b.count) +
              ", the longest " + std::to_string(longestMicros_) + ")";
    else
      line += " (" + Calls(b.count) + ")";
    line += ": first at " + (b.tick == 0 ? std::string("load") : "tick " + std::to_string(b.tick)) +
            ", in " + b.call;
    out.push_back(line);
  }
  return out;
}

}  // namespace gamehost
