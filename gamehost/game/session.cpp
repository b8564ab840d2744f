/*
 * Runs one game from loading the module to unloading it. Start copies the scenario and readies the
 * host before the module loads, then PlayTick is called once per tick and moves an index along the
 * timeline. Module code runs between EnterModule and LeaveModule, at load, in a tick and at unload
 * alike.
 */
#include "game/session.h"

#include <chrono>
#include <cstdlib>

#include "boundary/host_call.h"
#include "game/crash_guard.h"
#include "world/timeline_event.h"

namespace gamehost {

Session::~Session() {
  // The module's static destructors run now: guarded like its other code.
  if (module.loaded()) {
    EnterModule(&host, moduleName.c_str(), UnloadingModule);
    module.Unload();
    LeaveModule();
  }
  // Only after the unload, since the module's destructors may still call the host.
  SetActiveHost(nullptr);
}

bool Session::Start(const std::string& modulePath, const Scenario& s, std::string& error) {
  scenario = s;
  host.world = s.world;
  host.currentTick = 0;
  moduleName = ModuleName(modulePath);
  nextEvent_ = 0;
  stopped_ = false;
  SetActiveHost(&host);
  std::srand(s.seed);  // a new game draws the runtime's sequence from its start
  EnterModule(&host, moduleName.c_str(), "OnInit");
  if (duties) duties->Before();
  const bool loaded = module.Load(modulePath);
  if (duties) duties->AfterLoad(module.handle());
  LeaveModule();
  loadCalls = host.calls;
  if (!loaded) {
    error = modulePath + ": " + module.error();
    return false;
  }
  return true;
}

void Session::PlayTick() {
  if (stopped_) return;
  const std::int64_t tick = nextTick();
  host.currentTick = tick;
  while (nextEvent_ < scenario.timeline.size() && scenario.timeline[nextEvent_].tick <= tick) {
    // A false result ends the game within the tick: neither the module's call nor the world's step
    // follows, and later events stay unapplied.
    if (!ApplyEvent(host.world, scenario.timeline[nextEvent_++])) {
      stopped_ = true;
      return;
    }
  }
  // Set again each tick, because another session's start or end changes the active host.
  SetActiveHost(&host);
  SetModuleRunning(true);
  if (tick == breakAt) BreakBeforeCall(tick);
  EnterModule(&host, moduleName.c_str(), "ProcessScenary");
  if (duties) duties->Before();
  // The clock is read right around the call, so the work of duties is not in the time.
  if (timeCalls) {
    const auto start = std::chrono::steady_clock::now();
    module.processScenary()();
    lastCallNanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
  } else {
    module.processScenary()();
  }
  if (duties) duties->After(tick, "ProcessScenary");
  LeaveModule();
  SetModuleRunning(false);
  host.world.Step();
  // A watcher finds the transcript on disk, should the module end the process without a word.
  if (TranscriptFlushDue()) host.transcript.Flush();
}

void Session::SkipTimelineTo(std::int64_t tick) {
  nextEvent_ = 0;
  // Events are passed over, not applied. With events at ticks 1, 5, 5 and 9, skipping to 5 leaves
  // the one at 9 next.
  while (nextEvent_ < scenario.timeline.size() && scenario.timeline[nextEvent_].tick <= tick)
    ++nextEvent_;
}

}  // namespace gamehost
