// Scenarios: the map, the local nation, the difficulty and a timeline of events, read from TOML.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "world/world.h"

namespace gamehost {

// Units laid out in rows of `columns`, `spacing` apart, from the position of `unit`, each a copy of
// it. A building never moves and holds up to `capacity` units.
struct UnitBatch {
  std::string type;
  std::int32_t count = 1;
  std::int32_t columns = 10;
  std::int32_t spacing = 20;
  Unit unit;
};

struct TimelineEvent {
  enum class Action { SetTrigger, Order, Remove, Add, Stop };
  Action action = Action::Stop;
  std::int64_t tick = 0;  // applied at the start of this tick, before the module's call
  std::string group;
  std::int32_t trigger = 0, value = 1;
  std::string zone;  // an order's destination, or empty for (x, y)
  std::int32_t x = 0, y = 0;
  std::int32_t count = 0;        // units removed
  std::vector<UnitBatch> units;  // added
};

// [expect]: what a run of the scenario must show. Checked by `gamehost run` and `gamehost test`.
struct Expectation {
  enum class Outcome { Any, Victory, Defeat, None };
  bool given = false;                        // the scenario has an [expect] table
  Outcome outcome = Outcome::Any;            // the first outcome the module declares
  std::int64_t byTick = 0;                   // the outcome comes at this tick or earlier; 0: any
  std::int64_t byTime = -1;                  // ... at this game time or earlier; -1: any
  std::vector<std::string> pages, messages;  // each shown at least once
  std::vector<std::string> noPages, noMessages;  // none of these shown
};

struct Scenario {
  std::string name;
  std::string source;                   // file name, for messages
  std::int64_t ticks = 50000;           // the scenario's time runs out after this many ticks
  World world;                          // as the game starts
  std::vector<TimelineEvent> timeline;  // in tick order
  std::int64_t units = 0;               // placed by the map and by add events, in all
  Expectation expect;
  // [data] texts: the page and message keys the game's text holds; a module that shows another
  // is warned about. Unlisted: any key.
  bool textsListed = false;
  std::set<std::string> texts;
};

// On failure returns false and sets error to one line: "FILE:LINE: what is wrong".
bool ParseScenario(std::string_view text, const std::string& sourceName, Scenario& scenario,
                   std::string& error);
bool LoadScenarioFile(const std::string& path, Scenario& scenario, std::string& error);

// Adds the batch's units to the world (into group, or none for -1).
void PlaceUnits(World& world, const UnitBatch& batch, std::int32_t nation, int group);

// Applies one timeline event to the world; false for a stop.
bool ApplyEvent(World& world, const TimelineEvent& event);

// Scenarios built into the host: the default one of each module, by module name.
const char* EmbeddedScenario(const std::string& moduleName);

}  // namespace gamehost
