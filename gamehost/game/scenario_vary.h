// What a sweep varies in a scenario: [world] and [rules] numbers, and the size of a group, applied
// to the scenario's text so that each game reads a scenario of its own like any other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/scenario.h"

namespace gamehost {

// KEY is world.seed, world.difficulty, world.local_nation, world.time_per_tick, rules.NAME (a
// number of [rules]) or group.NAME.count (the units of the map group NAME, in all).
struct ScenarioSetting {
  std::string key;
  std::int64_t value = 0;
};

// The bounds of KEY's values in this scenario; false with why when the scenario lacks the key.
bool VaryKeyBounds(const Scenario& scenario, const std::string& key, std::int64_t& lo,
                   std::int64_t& hi, std::string& error);

// The text of the scenario with each setting applied, as TOML. A group's batches keep their
// shares of its units (rounded down), and the units left over go one each to its first batches.
// False with one line in error when the text is no scenario or a setting cannot be applied.
bool VariedScenarioText(std::string_view text, const std::string& sourceName,
                        const std::vector<ScenarioSetting>& settings, std::string& out,
                        std::string& error);

// The counts of batches that hold `counts` units, scaled to hold `total` in all (see above).
std::vector<std::int64_t> ScaledCounts(const std::vector<std::int64_t>& counts, std::int64_t total);

}  // namespace gamehost
