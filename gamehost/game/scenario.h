// Scenarios: the map, the local nation, the difficulty and a timeline of events, read from TOML.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "world/timeline_event.h"
#include "world/unit_placement.h"
#include "world/world.h"

namespace gamehost {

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
  std::uint32_t seed = 1;               // srand(seed) before the module loads; 1: the runtime's own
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

// Scenarios built into the host: the default one of each module, by module name.
const char* EmbeddedScenario(const std::string& moduleName);

}  // namespace gamehost
