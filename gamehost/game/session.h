// One game: a scenario's world in a host, a module loaded into it, played tick by tick.
#pragma once

#include <cstdint>
#include <string>

#include "boundary/host.h"
#include "game/duties.h"
#include "game/module_library.h"
#include "game/output_file.h"
#include "game/scenario.h"

namespace gamehost {

class Session {
 public:
  Session() = default;
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Lays out the scenario's world, makes this host the active one and loads the module, whose
  // load hook registers with the host inside. On failure returns false with a one-line error.
  bool Start(const std::string& modulePath, const Scenario& scenario, std::string& error);

  // One tick: the timeline's events of the tick, then the module's ProcessScenary, then the
  // world's step. Does nothing once a stop event was met.
  void PlayTick();

  // The tick about to be played (1 for the first).
  std::int64_t nextTick() const { return host.world.tick() + 1; }
  bool stopped() const { return stopped_; }

  // Skips the timeline's events up to and including tick (after a saved game is loaded).
  void SkipTimelineTo(std::int64_t tick);

  Host host;
  ModuleLibrary module;
  Scenario scenario;
  std::string moduleName;
  RunFiles files;  // what the run reads and writes; a save may replace none of its inputs
  std::int64_t loadCalls = 0;  // host calls the module made while it loaded
  // When timeCalls is set for a tick, how long its ProcessScenary took (steady clock, in
  // nanoseconds); off, the call is not timed at all.
  bool timeCalls = false;
  std::int64_t lastCallNanos = 0;
  DutyWatch* duties = nullptr;  // when set (--strict, --tick-budget), asked around each call
  // A breakpoint trap is raised just before the module's call in this tick (0: none), for a
  // debugger to stop there.
  std::int64_t breakAt = 0;

 private:
  std::size_t nextEvent_ = 0;
  bool stopped_ = false;
};

}  // namespace gamehost
