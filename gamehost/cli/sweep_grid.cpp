/*
 * Turns the KEY=VALUES texts of a sweep into a grid and works out, from a game's number alone, the
 * values it is played with. ParseVary must fill the grid first: it leaves every key with sorted,
 * distinct values, and the numbering of the games rests on that order. Combinations are not
 * stored; Values computes one when asked, and Settings pairs it with the key names.
 */
#include "cli/sweep_grid.h"

#include <algorithm>

#include "boundary/escape.h"
#include "cli/runner.h"

namespace gamehost {

namespace {

// Bounds A, B and STEP so that the sums and differences in ParseValues stay far inside 64 bits.
constexpr std::int64_t MaxValue = INT64_C(999999999999);

bool Whole(const std::string& text, std::int64_t& value, std::string& error) {
  return ParseDecimal(text, 0, MaxValue, value, error);
}

bool ParseValues(const std::string& text, std::vector<std::int64_t>& values, std::string& error) {
  const std::size_t dots = text.find("..");
  if (dots == std::string::npos) {
    std::size_t from = 0;
    for (;;) {
      const std::size_t comma = text.find(',', from);
      std::int64_t v = 0;
      // At the last value comma is npos; the count then reaches past the end and substr stops
      // where the text does.
      if (!Whole(text.substr(from, comma - from), v, error)) return false;
      values.push_back(v);
      if (values.size() > static_cast<std::size_t>(MaxSweepGames)) {
        error = "more than " + std::to_string(MaxSweepGames) + " values";
        return false;
      }
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  } else {
    const std::size_t slash = text.find('/', dots);
    std::int64_t a = 0, b = 0, step = 1;
    if (!Whole(text.substr(0, dots), a, error) ||
        !Whole(text.substr(dots + 2,
                           slash == std::string::npos ? std::string::npos : slash - dots - 2),
               b, error) ||
        (slash != std::string::npos && !Whole(text.substr(slash + 1), step, error)))
      return false;
    if (step < 1 || a > b) {
      error = step < 1 ? "the STEP of A..B/STEP must be at least 1" : "A..B needs A <= B";
      return false;
    }
    // Counted before the list is filled, so a huge range costs no memory: 1..10/4 gives 9 / 4 + 1
    // = 3 values, 1, 5 and 9.
    if ((b - a) / step + 1 > MaxSweepGames) {
      error = "more than " + std::to_string(MaxSweepGames) + " values";
      return false;
    }
    for (std::int64_t v = a; v <= b; v += step) values.push_back(v);
  }
  // unique drops only equal neighbours, hence the sort first: 3,1,3 becomes 1,3.
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return true;
}

}  // namespace

std::int64_t SweepGrid::games() const {
  std::int64_t n = 1;
  for (const SweepKey& k : keys) n *= static_cast<std::int64_t>(k.values.size());
  return n;
}

// Reads the number as digits in a mixed base, the last key being the lowest digit. With keys of 2
// and 3 values, game 4 gives 4 % 3 = 1 for the second key, then 4 / 3 = 1 for the first: the
// second value of each.
std::vector<std::int64_t> SweepGrid::Values(std::int64_t game) const {
  std::vector<std::int64_t> out(keys.size());
  for (std::size_t i = keys.size(); i-- > 0;) {
    const auto n = static_cast<std::int64_t>(keys[i].values.size());
    out[i] = keys[i].values[static_cast<std::size_t>(game % n)];
    game /= n;
  }
  return out;
}

std::vector<ScenarioSetting> SweepGrid::Settings(std::int64_t game) const {
  const std::vector<std::int64_t> values = Values(game);
  std::vector<ScenarioSetting> out;
  for (std::size_t i = 0; i < keys.size(); ++i) out.push_back({keys[i].key, values[i]});
  return out;
}

std::vector<std::size_t> SweepGrid::CellKeys() const {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i].key != "world.seed") out.push_back(i);
  return out;
}

std::string SweepGrid::Spec() const {
  std::string out;
  for (const SweepKey& k : keys) out += (out.empty() ? "" : " ") + k.key + "=" + k.spec;
  return out;
}

bool ParseVary(const std::vector<std::string>& specs, SweepGrid& grid, std::string& error) {
  grid = SweepGrid{};
  if (specs.empty()) {
    error = "--vary: say what to vary, as --vary world.seed=1..100";
    return false;
  }
  std::int64_t games = 1;
  for (const std::string& spec : specs) {
    const std::size_t eq = spec.find('=');
    SweepKey k;
    k.key = spec.substr(0, eq);
    if (eq == std::string::npos || k.key.empty() || eq + 1 == spec.size()) {
      error = "--vary " + Escaped(spec) + ": not KEY=VALUES (as world.difficulty=0..3)";
      return false;
    }
    k.spec = spec.substr(eq + 1);
    for (const SweepKey& other : grid.keys)
      if (other.key == k.key) {
        error = "--vary: " + Escaped(k.key) + " is given twice";
        return false;
      }
    std::string why;
    if (!ParseValues(k.spec, k.values, why)) {
      error = "--vary " + Escaped(spec) + ": " + why + " (VALUES: A..B, A..B/STEP or A,B,C)";
      return false;
    }
    // Cannot overflow: both factors are at most MaxSweepGames, so the product is at most 10^12
    // before the check.
    games *= static_cast<std::int64_t>(k.values.size());
    if (games > MaxSweepGames) {
      error = "--vary: the grid has more than " + std::to_string(MaxSweepGames) + " games";
      return false;
    }
    grid.keys.push_back(std::move(k));
  }
  return true;
}

}  // namespace gamehost
