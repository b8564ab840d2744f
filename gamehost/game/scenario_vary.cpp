/*
 * Makes a variant of a scenario's TOML text with other numbers in it. The text is parsed into a
 * tree, the settings are written into the tree in the order given, and the tree is printed again.
 * The range of a key is a separate question, answered from the parsed scenario; the rewriting
 * takes values as they come. A helper that cannot apply a setting throws, and the entry point
 * turns that into the error line.
 */
#include "game/scenario_vary.h"

#include <toml++/toml.h>

#include <sstream>

#include "boundary/escape.h"
#include "game/toml_guard.h"
#include "world/world_fields.h"

namespace gamehost {

namespace {

constexpr std::int64_t MaxGroupUnits = 100000;  // as the scenario reader allows in one batch

bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

const RuleField* RuleOf(const std::string& key) {
  for (const RuleField& f : RuleFields)
    if ((f.inWorld ? "world." : "rules.") + std::string(f.key) == key) return &f;
  return nullptr;
}

// The NAME of group.NAME.count, or empty.
std::string GroupOf(const std::string& key) {
  const std::string suffix = ".count";
  // Prefix and suffix take 6 characters each, so a key of 12 or fewer has no name between them.
  // Without the length test "group.count", where the two share a dot, would pass and the length
  // below would wrap around.
  if (!StartsWith(key, "group.") || key.size() <= 6 + suffix.size() ||
      key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0)
    return {};
  return key.substr(6, key.size() - 6 - suffix.size());
}

// The reference points into root, so what the caller inserts is printed with the rest.
toml::table& TableIn(toml::table& root, const char* name) {
  if (!root.contains(name)) root.insert(name, toml::table{});
  toml::table* t = root.get(name)->as_table();
  if (!t) throw TomlRefusal{"[" + std::string(name) + "] must be a table", 0};
  return *t;
}

void ScaleGroup(toml::table& root, const std::string& name, std::int64_t total) {
  toml::array* groups = root.get("group") ? root.get("group")->as_array() : nullptr;
  for (std::size_t g = 0; groups && g < groups->size(); ++g) {
    toml::table* group = groups->get(g)->as_table();
    // A name that is not a string gives an empty optional, which equals no name: the group is
    // passed over.
    if (!group || group->get("name") == nullptr ||
        group->get("name")->value_exact<std::string>() != name)
      continue;
    toml::array* units = group->get("units") ? group->get("units")->as_array() : nullptr;
    // Pointers into the tree, so the counts written below change root itself.
    std::vector<toml::table*> batches;
    for (std::size_t i = 0; units && i < units->size(); ++i)
      if (toml::table* b = units->get(i)->as_table()) batches.push_back(b);
    if (batches.empty()) throw TomlRefusal{"group " + Quoted(name) + " has no units to scale", 0};
    std::vector<std::int64_t> counts;
    for (toml::table* b : batches)
      counts.push_back(b->get("count") ? b->get("count")->value_or<std::int64_t>(1) : 1);
    const std::vector<std::int64_t> scaled = ScaledCounts(counts, total);
    for (std::size_t i = 0; i < batches.size(); ++i)
      batches[i]->insert_or_assign("count", scaled[i]);
    return;
  }
  throw TomlRefusal{"the scenario has no group " + Quoted(name), 0};
}

}  // namespace

bool VaryKeyBounds(const Scenario& scenario, const std::string& key, std::int64_t& lo,
                   std::int64_t& hi, std::string& error) {
  struct Bounds {
    const char* key;
    std::int64_t lo, hi;
  };
  // As the scenario reader bounds them.
  static constexpr Bounds World[] = {
      {"world.seed", 0, UINT32_MAX}, {"world.difficulty", 0, 100}, {"world.local_nation", 0, 255}};
  for (const Bounds& b : World)
    if (key == b.key) {
      lo = b.lo;
      hi = b.hi;
      return true;
    }
  if (const RuleField* f = RuleOf(key)) {
    lo = f->lo;
    hi = f->hi;
    return true;
  }
  const std::string group = GroupOf(key);
  if (!group.empty()) {
    const int g = scenario.world.FindGroup(group);
    if (g < 0) {
      error = "the scenario has no group " + Quoted(group);
      return false;
    }
    lo = 0;
    hi = MaxGroupUnits;
    return true;
  }
  // The message lists the rule keys from the table that RuleOf searches, so it follows any change
  // there.
  std::string rules;
  for (const RuleField& f : RuleFields)
    rules += std::string(rules.empty() ? "" : ", ") + (f.inWorld ? "world." : "rules.") + f.key;
  error = "'" + Escaped(key) +
          "' is no key a sweep varies (world.seed, world.difficulty, world.local_nation, " + rules +
          ", group.NAME.count)";
  return false;
}

// Counts 3, 3, 4 scaled to 5: the sum is 10, the shares round down to 1, 1, 2, which makes 4, and
// the unit left goes to the first batch: 2, 1, 2.
std::vector<std::int64_t> ScaledCounts(const std::vector<std::int64_t>& counts,
                                       std::int64_t total) {
  std::int64_t sum = 0;
  for (std::int64_t c : counts) sum += c;
  std::vector<std::int64_t> out(counts.size(), 0);
  // Returning here also keeps the division and the modulo below from a size of zero.
  if (counts.empty()) return out;
  std::int64_t given = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // A group of empty batches has no shares to keep: each gets an equal one.
    out[i] = sum > 0 ? counts[i] * total / sum : total / static_cast<std::int64_t>(counts.size());
    given += out[i];
  }
  // Rounding down loses less than one unit per batch, so this ends before a second round. A batch
  // of 0 among others can gain a unit: 0, 5, 5 scaled to 3 becomes 1, 1, 1.
  for (std::size_t i = 0; given < total; i = (i + 1) % counts.size(), ++given) ++out[i];
  return out;
}

bool VariedScenarioText(std::string_view text, const std::string& sourceName,
                        const std::vector<ScenarioSetting>& settings, std::string& out,
                        std::string& error) {
  try {
    // Must come before the parse: a stack overflow inside the reader could not be caught below.
    GuardToml(text);
    toml::table root = toml::parse(text, sourceName);
    for (const ScenarioSetting& s : settings) {
      const std::string group = GroupOf(s.key);
      if (!group.empty()) {
        ScaleGroup(root, group, s.value);
      } else if (StartsWith(s.key, "world.") || StartsWith(s.key, "rules.")) {
        toml::table& table = TableIn(root, StartsWith(s.key, "world.") ? "world" : "rules");
        // Both prefixes are 6 characters long, so one offset serves either table.
        table.insert_or_assign(s.key.substr(6), s.value);
      } else {
        throw TomlRefusal{"'" + Escaped(s.key) + "' is no key a sweep varies", 0};
      }
    }
    std::ostringstream text;
    text << toml::toml_formatter(root);
    // Set only once everything has succeeded; on failure the caller's out is untouched.
    out = text.str() + "\n";
  } catch (const toml::parse_error& e) {
    error =
        sourceName + ":" + std::to_string(e.source().begin.line) + ": " + Escaped(e.description());
    return false;
  } catch (const TomlRefusal& e) {
    error = sourceName + ": " + e.message;
    return false;
  }
  return true;
}

}  // namespace gamehost
