// The grid of a sweep: the keys it varies, each with its values, and the games in their sorted
// order (the first key changes slowest). Game i is the i-th combination of that order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/scenario_vary.h"

namespace gamehost {

constexpr std::int64_t MaxSweepGames = 1000000;

struct SweepKey {
  std::string key;                   // as world.seed, group.NAME.count
  std::string spec;                  // the values as given (1..100, 0,2,4)
  std::vector<std::int64_t> values;  // ascending, each once
};

struct SweepGrid {
  std::vector<SweepKey> keys;  // in the order given

  std::int64_t games() const;
  std::vector<ScenarioSetting> Settings(std::int64_t game) const;
  std::vector<std::int64_t> Values(std::int64_t game) const;  // one per key
  // The keys whose values make a cell: all but world.seed, in the order given.
  std::vector<std::size_t> CellKeys() const;
  // "world.seed=1..100 world.difficulty=0..3": what identifies the sweep.
  std::string Spec() const;
};

// Reads KEY=VALUES, VALUES being A..B, A..B/STEP or A,B,C (whole numbers in decimal digits).
// False with one line in error; a key may be given once.
bool ParseVary(const std::vector<std::string>& specs, SweepGrid& grid, std::string& error);

}  // namespace gamehost
