/*
 * Turns the TOML text of a scenario into a Scenario: a world with its zones, groups and placed
 * units, a timeline of events, player scripts and the expected result. LoadScenarioFile checks a
 * path and reads it, then ParseScenario runs the guard, the TOML parser and ReadScenario, which
 * hands each section to its own reader. The readers fill one shared Scenario in a fixed order,
 * since later sections look up zones, groups and unit types that earlier ones added. A reader that
 * meets bad input throws through Fail, and ParseScenario turns that into a single error line with
 * the source name and line number.
 */
#include "game/scenario.h"

#include <toml++/toml.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "boundary/escape.h"
#include "game/toml_guard.h"
#include "world/world_fields.h"

namespace gamehost {

namespace {

// A malformed scenario: thrown inside the reader as the guard throws what it refuses, and
// turned into one line by ParseScenario.
using BadScenario = TomlRefusal;

std::uint32_t LineOf(const toml::node& node) {
  return node.source().begin.line;
}

// Callers rely on this not returning: they dereference a pointer or an optional right after a test
// that ends in Fail.
[[noreturn]] void Fail(const toml::node& where, std::string message) {
  throw BadScenario{std::move(message), LineOf(where)};
}

// Refuses a key that is not listed, so that a misspelt optional key gives an error instead of
// silently leaving its default in force. The error carries the line of the key's value.
void CheckKeys(const toml::table& table, const std::vector<const char*>& allowed,
               const std::string& context) {
  for (const auto& entry : table) {
    std::string_view key = entry.first.str();
    bool known =
        std::any_of(allowed.begin(), allowed.end(), [key](const char* a) { return key == a; });
    if (!known) Fail(entry.second, "unknown key '" + Escaped(key) + "' in " + context);
  }
}

std::int64_t Integer(const toml::table& table, const char* key, std::int64_t fallback,
                     std::int64_t lo, std::int64_t hi, const std::string& context) {
  const toml::node* node = table.get(key);
  if (!node) return fallback;
  // The exact form converts nothing, so 3.0 or "3" is refused rather than taken as 3.
  std::optional<std::int64_t> v = node->value_exact<std::int64_t>();
  if (!v) Fail(*node, "'" + std::string(key) + "' in " + context + " must be an integer");
  if (*v < lo || *v > hi)
    Fail(*node, "'" + std::string(key) + "' in " + context + " must be from " + std::to_string(lo) +
                    " to " + std::to_string(hi) + ", not " + std::to_string(*v));
  return *v;
}

// The cast loses nothing as long as lo, hi and fallback all fit in 32 bits, because Integer has
// already refused a value outside lo..hi. A wider range, like that of 'seed', has to call Integer
// itself.
std::int32_t Int32(const toml::table& table, const char* key, std::int32_t fallback,
                   std::int64_t lo, std::int64_t hi, const std::string& context) {
  return static_cast<std::int32_t>(Integer(table, key, fallback, lo, hi, context));
}

// A missing key has no node to take a line from, so the error then points at `where`, usually the
// enclosing table. With required false, an empty result can only mean that the key is absent,
// since an empty string in the file is refused.
std::string String(const toml::table& table, const char* key, const std::string& context,
                   const toml::node& where, bool required = true) {
  const toml::node* node = table.get(key);
  if (!node) {
    if (required) Fail(where, "'" + std::string(key) + "' is missing in " + context);
    return {};
  }
  std::optional<std::string> v = node->value_exact<std::string>();
  if (!v) Fail(*node, "'" + std::string(key) + "' in " + context + " must be a string");
  if (v->empty()) Fail(*node, "'" + std::string(key) + "' in " + context + " must not be empty");
  return *v;
}

// An absent key reads as false. A caller with another default has to test for the key first, as
// ReadFields does.
bool Bool(const toml::table& table, const char* key, const std::string& context) {
  const toml::node* node = table.get(key);
  if (!node) return false;
  std::optional<bool> v = node->value_exact<bool>();
  if (!v) Fail(*node, "'" + std::string(key) + "' in " + context + " must be true or false");
  return *v;
}

const toml::table& AsTable(const toml::node& node, const std::string& context) {
  const toml::table* t = node.as_table();
  if (!t) Fail(node, context + " must be a table");
  return *t;
}

// Each element of an array of tables ([[name]]), or nothing when the key is absent.
std::vector<const toml::table*> Tables(const toml::table& table, const char* key,
                                       const std::string& context) {
  // The pointers lead into the parsed tree, so they hold only while the root table in
  // ParseScenario lives.
  std::vector<const toml::table*> out;
  const toml::node* node = table.get(key);
  if (!node) return out;
  // A key written as a single table, [units] instead of [[units]], is not an array and is refused
  // here.
  const toml::array* array = node->as_array();
  if (!array)
    Fail(*node, "'" + std::string(key) + "' in " + context + " must be an array of tables");
  for (const toml::node& element : *array)
    out.push_back(&AsTable(element, "each '" + std::string(key) + "'"));
  return out;
}

constexpr std::int64_t MaxUnits = 100000;  // in one batch, and in a whole scenario
// Far more than any scenario needs; reading a larger file would only exhaust the memory.
constexpr std::uintmax_t MaxScenarioBytes = 16u << 20;

// The scenario keys of the fields of a record, and more keys of its own.
template <class Field, std::size_t N>
std::vector<const char*> KeysOf(const Field (&table)[N], std::initializer_list<const char*> more) {
  std::vector<const char*> keys(more);
  // A field without a key cannot be set from a scenario. Leaving it out makes its name an unknown
  // key, and also keeps null pointers away from the string comparison in CheckKeys.
  for (const Field& f : table)
    if (f.key) keys.push_back(f.key);
  return keys;
}

// Each keyed field of the record that the table names, within its bounds; a field left out keeps
// the record's value.
template <class Record, std::size_t N>
void ReadFields(const toml::table& t, const RecordField<Record> (&table)[N], Record& record,
                const std::string& context) {
  for (const RecordField<Record>& f : table) {
    if (!f.key) continue;
    // A flag is written as true or false in the file, so it cannot go through Integer. For both
    // kinds an absent key writes back what the record already held, which is how the record's own
    // defaults survive.
    if (f.kind == RecordField<Record>::Kind::Flag)
      f.set(record, t.contains(f.key) ? Bool(t, f.key, context) : f.get(record) != 0);
    else
      f.set(record, Integer(t, f.key, f.get(record), f.lo, f.hi, context));
  }
}

// Reads one [[units]] entry, for a group or for an add event alike. It only describes the units;
// nothing is placed in the world here. A count of 0 is accepted and an absent one means 1.
UnitBatch ReadBatch(const toml::table& t, const std::string& context) {
  CheckKeys(t, KeysOf(UnitFields, {"type", "count", "columns", "spacing"}), context);
  UnitBatch b;
  b.type = String(t, "type", context, t);
  b.count = Int32(t, "count", 1, 0, MaxUnits, context);
  b.columns = Int32(t, "columns", 10, 1, 1000, context);
  b.spacing = Int32(t, "spacing", 20, 0, 10000, context);
  ReadFields(t, UnitFields, b.unit, context);
  // Has to follow ReadFields, which fills b.unit; before it, the test would see only the defaults.
  if (b.unit.capacity > 0 && !b.unit.building)
    Fail(t, "'capacity' in " + context + " needs 'building'");
  return b;
}

// Without 'units' the result is empty. ReadGroup accepts that as a group with no units, while
// ReadEvent refuses it for an add event.
std::vector<UnitBatch> ReadBatches(const toml::table& t, const std::string& context) {
  std::vector<UnitBatch> out;
  for (const toml::table* u : Tables(t, "units", context))
    out.push_back(ReadBatch(*u, context + " units"));
  return out;
}

// The keys of the rules' fields in [world] (inWorld) or [rules], and more keys of the table's own.
std::vector<const char*> RuleKeys(bool inWorld, std::initializer_list<const char*> more) {
  std::vector<const char*> keys(more);
  // There is no test for a missing key here, unlike in KeysOf, so each entry of RuleFields has to
  // have one.
  for (const RuleField& f : RuleFields)
    if (f.inWorld == inWorld) keys.push_back(f.key);
  return keys;
}

// Runs once for [world] and once for [rules], each time on a copy of the rules in force. Fields
// that belong to the other table, or that this one leaves out, therefore go back unchanged.
void ReadRuleFields(const toml::table& t, bool inWorld, World& w, const std::string& ctx) {
  Rules rules = w.rules();
  for (const RuleField& f : RuleFields)
    if (f.inWorld == inWorld) rules.*f.member = Int32(t, f.key, rules.*f.member, f.lo, f.hi, ctx);
  w.SetRules(rules);
}

void ReadWorld(const toml::table& t, Scenario& s) {
  const std::string ctx = "[world]";
  CheckKeys(t, RuleKeys(true, {"local_nation", "difficulty", "seed", "triggers"}), ctx);
  World& w = s.world;
  w.SetLocalNation(Int32(t, "local_nation", 0, 0, 255, ctx));
  w.SetDifficulty(Int32(t, "difficulty", 0, 0, 100, ctx));
  // Read as 64 bits because the upper bound, UINT32_MAX, does not fit in an std::int32_t.
  s.seed = static_cast<std::uint32_t>(Integer(t, "seed", 1, 0, UINT32_MAX, ctx));
  ReadRuleFields(t, true, w, ctx);
  if (const toml::node* node = t.get("triggers")) {
    const toml::array* array = node->as_array();
    if (!array) Fail(*node, "'triggers' in [world] must be an array of trigger numbers");
    for (const toml::node& element : *array) {
      std::optional<std::int64_t> v = element.value_exact<std::int64_t>();
      if (!v || *v < 0 || *v > 255)
        Fail(element, "a trigger in [world] must be an integer from 0 to 255");
      // The array holds trigger numbers, not values: [3, 7] sets triggers 3 and 7 to 1.
      w.SetTrigger(static_cast<std::size_t>(*v), 1);
    }
  }
}

void ReadRules(const toml::table& t, Scenario& s) {
  const std::string ctx = "[rules]";
  CheckKeys(t, RuleKeys(false, {}), ctx);
  // The new rules must be in the world before the check below, which asks the world for its count
  // of top zones.
  ReadRuleFields(t, false, s.world, ctx);
  // A module's danger map has one byte per top zone, and room for MaxTopZones.
  if (s.world.TopZoneCount() > MaxTopZones)
    Fail(t, "[rules] makes " + std::to_string(s.world.TopZoneCount()) + " top zones; at most " +
                std::to_string(MaxTopZones) + " fit (raise 'top_zone_size')");
}

// An absent key and an empty array both give an empty list. A caller for whom they differ must
// test for the key, as ReadData does for 'texts'. Order and duplicates are kept.
std::vector<std::string> StringList(const toml::table& t, const char* key, const std::string& ctx) {
  std::vector<std::string> out;
  const toml::node* node = t.get(key);
  if (!node) return out;
  const toml::array* array = node->as_array();
  if (!array) Fail(*node, "'" + std::string(key) + "' in " + ctx + " must be an array of strings");
  for (const toml::node& element : *array) {
    std::optional<std::string> v = element.value_exact<std::string>();
    if (!v || v->empty())
      Fail(element,
           "each entry of '" + std::string(key) + "' in " + ctx + " must be a non-empty string");
    out.push_back(*v);
  }
  return out;
}

void ReadData(const toml::table& t, Scenario& s) {
  const std::string ctx = "[data]";
  // An empty [data] table still reaches ListGameData, because only a table whose single key is
  // 'texts' is exempt.
  CheckKeys(t, {"unit_types", "upgrades", "texts"}, ctx);
  // The texts alone list no game data: the unit types stay whatever the map names.
  if (!(t.size() == 1 && t.contains("texts"))) s.world.ListGameData();
  for (const std::string& code : StringList(t, "unit_types", ctx)) s.world.AddUnitType(code);
  for (const std::string& code : StringList(t, "upgrades", ctx)) s.world.AddUpgrade(code);
  // Tested apart from the list's contents, so that an empty 'texts' array still sets textsListed,
  // while leaving the key out does not.
  if (t.contains("texts")) {
    s.textsListed = true;
    for (std::string& key : StringList(t, "texts", ctx)) s.texts.insert(std::move(key));
  }
}

void ReadZone(const toml::table& t, Scenario& s) {
  const std::string ctx = "[[zone]]";
  CheckKeys(t, KeysOf(ZoneFields, {"name"}), ctx);
  Zone z;
  z.name = String(t, "name", ctx, t);
  // Events and scripts refer to zones by name alone, so a second zone of the same name would make
  // those references ambiguous. A result of 0 or more is an index; a negative one means not found.
  if (s.world.FindZone(z.name) >= 0) Fail(t, "zone " + Quoted(z.name) + " is defined twice");
  ReadFields(t, ZoneFields, z, ctx);
  // ReadFields keeps the default for an absent field and reports nothing, so a required one has to
  // be checked by hand.
  if (!t.get("radius")) Fail(t, "'radius' is missing in [[zone]] " + Quoted(z.name));
  s.world.AddZone(z);
}

void ReadGroup(const toml::table& t, Scenario& s) {
  const std::string ctx = "[[group]]";
  CheckKeys(t, {"name", "nation", "units", "production_period"}, ctx);
  Group g;
  g.name = String(t, "name", ctx, t);
  if (s.world.FindGroup(g.name) >= 0) Fail(t, "group " + Quoted(g.name) + " is defined twice");
  g.nation = Int32(t, "nation", 0, 0, 255, ctx);
  g.productionPeriod = Int32(t, "production_period", 0, 0, 1000000, ctx);
  std::int32_t nation = g.nation;
  // The group is added before its units because PlaceUnits needs its index.
  int index = s.world.AddMapGroup(g);
  for (const UnitBatch& b : ReadBatches(t, ctx + " " + Quoted(g.name))) {
    // Must come before PlaceUnits, which would add an unknown type to the listed game data, so
    // that a later lookup would find it.
    if (s.world.dataListed() && s.world.FindUnitType(b.type) < 0)
      Fail(t, "unit type " + Quoted(b.type) + " of group " + Quoted(g.name) +
                  " is not in [data] unit_types");
    // The total runs across groups and add events. It is tested after each batch and before
    // placing, so an oversized scenario is refused before those units are created: after 60000
    // units, a batch of 50000 makes 110000 and fails.
    s.units += b.count;
    if (s.units > MaxUnits)
      Fail(t, "the scenario places more than " + std::to_string(MaxUnits) + " units in all");
    PlaceUnits(s.world, b, nation, index);
  }
}

void ReadEvent(const toml::table& t, Scenario& s) {
  const std::string ctx = "[[event]]";
  CheckKeys(t,
            {"tick", "trigger", "value", "order", "zone", "x", "y", "remove", "count", "add",
             "units", "stop"},
            ctx);
  TimelineEvent e;
  // Needed because Integer would return its fallback of 0 for an absent key, without any error.
  if (!t.get("tick")) Fail(t, "'tick' is missing in [[event]]");
  e.tick = Integer(t, "tick", 0, 1, 100000000, ctx);
  // Each contains() counts as 0 or 1, so an event with both 'order' and 'stop' sums to 2, and one
  // with only a 'tick' to 0; both are refused below.
  int actions = t.contains("trigger") + t.contains("order") + t.contains("remove") +
                t.contains("add") + t.contains("stop");
  if (actions != 1)
    Fail(t, "each [[event]] takes exactly one of 'trigger', 'order', 'remove', 'add', 'stop'");
  // Stores the group's name in the event and checks that the map has it. String has already
  // refused an absent key, so t.get(key) is not null when the failure is reported.
  auto needGroup = [&](const char* key) {
    e.group = String(t, key, ctx, t);
    if (s.world.FindGroup(e.group) < 0)
      Fail(*t.get(key), "[[event]] names group " + Quoted(e.group) + ", which the map lacks");
  };
  // Each kind takes its own keys: one of another kind's is refused like an unknown key.
  const char* kind = t.contains("trigger")  ? "trigger"
                     : t.contains("order")  ? "order"
                     : t.contains("remove") ? "remove"
                     : t.contains("add")    ? "add"
                                            : "stop";
  const std::string kindCtx = std::string("a ") + kind + " [[event]]";
  // The first CheckKeys only ruled out keys that no event has. This one catches a misplaced key,
  // such as 'count' in an add event, or 'x' beside 'zone' in an order.
  if (t.contains("trigger"))
    CheckKeys(t, {"tick", "trigger", "value"}, kindCtx);
  else if (t.contains("order") && t.contains("zone"))
    CheckKeys(t, {"tick", "order", "zone"}, "an order [[event]] with 'zone'");
  else if (t.contains("order"))
    CheckKeys(t, {"tick", "order", "x", "y"}, "an order [[event]]");
  else if (t.contains("remove"))
    CheckKeys(t, {"tick", "remove", "count"}, kindCtx);
  else if (t.contains("add"))
    CheckKeys(t, {"tick", "add", "units"}, "an add [[event]]");
  else
    CheckKeys(t, {"tick", "stop"}, kindCtx);
  if (t.contains("trigger")) {
    e.action = TimelineEvent::Action::SetTrigger;
    e.trigger = Int32(t, "trigger", 0, 0, 255, ctx);
    // Left out, 'value' is 1, so an event that names only a trigger sets it; clearing it takes an
    // explicit 0.
    e.value = Int32(t, "value", 1, 0, 1, ctx);
  } else if (t.contains("order")) {
    e.action = TimelineEvent::Action::Order;
    needGroup("order");
    if (t.contains("zone")) {
      e.zone = String(t, "zone", ctx, t);
      int z = s.world.FindZone(e.zone);
      if (z < 0)
        Fail(*t.get("zone"),
             "[[event]] orders to zone " + Quoted(e.zone) + ", which the map lacks");
      // Both forms of order end up with a point in e.x and e.y; for a zone it is the zone's own
      // position.
      e.x = s.world.zones()[z].x;
      e.y = s.world.zones()[z].y;
    } else {
      // Checked before reading, since an absent coordinate would otherwise become 0, which is a
      // valid position.
      if (!t.contains("x") || !t.contains("y")) Fail(t, "an order needs 'zone', or 'x' and 'y'");
      e.x = Int32(t, "x", 0, 0, MaxCoordinate, ctx);
      e.y = Int32(t, "y", 0, 0, MaxCoordinate, ctx);
    }
  } else if (t.contains("remove")) {
    e.action = TimelineEvent::Action::Remove;
    needGroup("remove");
    // The fallback 0 lies outside the allowed range and never stays in an accepted event: the next
    // line refuses an absent count.
    e.count = Int32(t, "count", 0, 1, MaxUnits, ctx);
    if (!t.contains("count")) Fail(t, "'count' is missing in a remove [[event]]");
  } else if (t.contains("add")) {
    e.action = TimelineEvent::Action::Add;
    needGroup("add");
    e.units = ReadBatches(t, ctx);
    if (e.units.empty()) Fail(t, "an add [[event]] needs 'units'");
    // These units are only stored in the event for now, but they count against the same limit as
    // those the groups have already placed.
    for (const UnitBatch& b : e.units) s.units += b.count;
    if (s.units > MaxUnits)
      Fail(t, "the scenario places more than " + std::to_string(MaxUnits) + " units in all");
    // As for the map's groups: placing the units would add the type to the listed game data.
    for (const UnitBatch& b : e.units)
      if (s.world.dataListed() && s.world.FindUnitType(b.type) < 0)
        Fail(t, "unit type " + Quoted(b.type) + " of an add [[event]] is not in [data] unit_types");
  } else {
    e.action = TimelineEvent::Action::Stop;
    // A 'stop' of false would be an event that does nothing, so it is refused instead of ignored.
    if (!Bool(t, "stop", ctx)) Fail(*t.get("stop"), "'stop' can only be true");
  }
  s.timeline.push_back(std::move(e));
}

// [[script]]: a group of the map and its steps, each [[script.step]] one of 'zone' (clear it)
// or 'hunt' (a group to destroy).
void ReadScript(const toml::table& t, Scenario& s) {
  const std::string ctx = "[[script]]";
  CheckKeys(t, {"group", "start", "step"}, ctx);
  PlayerScript script;
  std::string group = String(t, "group", ctx, t);
  // Scripts hold groups and zones as indexes into the world, not as names, so both must have been
  // added before this runs.
  script.group = s.world.FindGroup(group);
  if (script.group < 0)
    Fail(*t.get("group"), ctx + " names group " + Quoted(group) + ", which the map lacks");
  script.nextOrder = Integer(t, "start", 1, 1, 100000000, ctx);
  for (const toml::table* step : Tables(t, "step", ctx)) {
    CheckKeys(*step, {"zone", "hunt"}, "[[script.step]]");
    ScriptStep st;
    // The two sides are equal when both keys are present or both are absent, so this one test
    // refuses either case.
    if (step->contains("zone") == step->contains("hunt"))
      Fail(*step, "each [[script.step]] takes exactly one of 'zone', 'hunt'");
    if (step->contains("zone")) {
      std::string zone = String(*step, "zone", "[[script.step]]", *step);
      st.zone = s.world.FindZone(zone);
      if (st.zone < 0)
        Fail(*step->get("zone"),
             "[[script.step]] names zone " + Quoted(zone) + ", which the map lacks");
    } else {
      std::string hunted = String(*step, "hunt", "[[script.step]]", *step);
      st.hunt = s.world.FindGroup(hunted);
      if (st.hunt < 0)
        Fail(*step->get("hunt"),
             "[[script.step]] names group " + Quoted(hunted) + ", which the map lacks");
    }
    script.steps.push_back(st);
  }
  // Tables returns nothing for an absent 'step' key, so a script without steps gets through the
  // loop and is caught here.
  if (script.steps.empty()) Fail(t, ctx + " needs at least one [[script.step]]");
  s.world.AddScript(std::move(script));
}

// [expect]: outcome, by_tick, by_time, pages, messages, no_pages, no_messages.
void ReadExpect(const toml::table& t, Scenario& s) {
  const std::string ctx = "[expect]";
  CheckKeys(t, {"outcome", "by_tick", "by_time", "pages", "messages", "no_pages", "no_messages"},
            ctx);
  Expectation& e = s.expect;
  // Set by the mere presence of [expect], even when the table is empty.
  e.given = true;
  if (t.contains("outcome")) {
    const std::string outcome = String(t, "outcome", ctx, t);
    if (outcome == "victory")
      e.outcome = Expectation::Outcome::Victory;
    else if (outcome == "defeat")
      e.outcome = Expectation::Outcome::Defeat;
    else if (outcome == "none")
      e.outcome = Expectation::Outcome::None;
    else
      Fail(*t.get("outcome"), "'outcome' in [expect] must be \"victory\", \"defeat\" or \"none\"");
  }
  // The upper bound is the scenario's own length, so 'ticks' must be read first: with ticks =
  // 5000, a 'by_tick' of 6000 is refused. The fallback 0 is below the range and marks it as not
  // given.
  e.byTick = Integer(t, "by_tick", 0, 1, s.ticks, ctx);
  // Here 0 is a valid value, so the mark for "not given" is -1.
  e.byTime = Integer(t, "by_time", -1, 0, INT32_MAX, ctx);
  // A deadline makes sense only for an outcome that is to be reached, so it is refused with "none"
  // or with no definite outcome.
  if ((t.contains("by_tick") || t.contains("by_time")) &&
      (e.outcome == Expectation::Outcome::None || e.outcome == Expectation::Outcome::Any))
    Fail(t, "'by_tick' and 'by_time' in [expect] need 'outcome' \"victory\" or \"defeat\"");
  e.pages = StringList(t, "pages", ctx);
  e.messages = StringList(t, "messages", ctx);
  e.noPages = StringList(t, "no_pages", ctx);
  e.noMessages = StringList(t, "no_messages", ctx);
}

// The order of the calls matters. [data] comes before the groups, whose unit types are checked
// against it; zones and groups come before the events and scripts that name them; and 'ticks'
// comes before [expect], which is bounded by it. The order of sections in the file is free,
// because each is looked up by key.
void ReadScenario(const toml::table& root, Scenario& s) {
  if (root.empty()) Fail(root, "the scenario is empty: it sets nothing, not even a map");
  CheckKeys(
      root,
      {"name", "ticks", "world", "rules", "data", "zone", "group", "event", "script", "expect"},
      "the scenario");
  s.name = String(root, "name", "the scenario", root, false);
  s.ticks = Integer(root, "ticks", 50000, 1, 100000000, "the scenario");
  if (const toml::node* n = root.get("world")) ReadWorld(AsTable(*n, "[world]"), s);
  if (const toml::node* n = root.get("rules")) ReadRules(AsTable(*n, "[rules]"), s);
  if (const toml::node* n = root.get("data")) ReadData(AsTable(*n, "[data]"), s);
  for (const toml::table* t : Tables(root, "zone", "the scenario")) ReadZone(*t, s);
  for (const toml::table* t : Tables(root, "group", "the scenario")) ReadGroup(*t, s);
  for (const toml::table* t : Tables(root, "event", "the scenario")) ReadEvent(*t, s);
  for (const toml::table* t : Tables(root, "script", "the scenario")) ReadScript(*t, s);
  if (const toml::node* n = root.get("expect")) ReadExpect(AsTable(*n, "[expect]"), s);
  // Stable, so that events of the same tick keep their order in the file: a 'remove' written
  // before an 'add' at tick 500 stays before it.
  std::stable_sort(s.timeline.begin(), s.timeline.end(),
                   [](const TimelineEvent& a, const TimelineEvent& b) { return a.tick < b.tick; });
}

}  // namespace

// Returns true with the scenario filled, or false with one line in error. After a failure the
// scenario may be partly filled, since the readers write into it as they go, so it should be used
// only on true.
bool ParseScenario(std::string_view text, const std::string& sourceName, Scenario& scenario,
                   std::string& error) {
  // Starts from a fresh object, so that nothing from an earlier parse, such as zones or the unit
  // total, carries over.
  scenario = Scenario{};
  scenario.source = sourceName;
  try {
    // Runs before the parser so that text it refuses never reaches toml::parse. Its refusals have
    // the same type as BadScenario and end in the same handler below.
    GuardToml(text);
    toml::table root = toml::parse(text, sourceName);
    ReadScenario(root, scenario);
  } catch (const toml::parse_error& e) {
    error =
        sourceName + ":" + std::to_string(e.source().begin.line) + ": " + Escaped(e.description());
    return false;
  } catch (const BadScenario& e) {
    error = sourceName + ":" + std::to_string(e.line) + ": " + e.message;
    return false;
  } catch (const std::bad_alloc&) {
    error = sourceName + ": the scenario is too large to be read into memory";
    return false;
  }
  return true;
}

// Checks the path before opening it, to give a precise reason where it can. The scenario is left
// untouched until ParseScenario is called.
bool LoadScenarioFile(const std::string& path, Scenario& scenario, std::string& error) {
  std::error_code ec;
  // With an error code the call does not throw. A missing file passes the two type checks below
  // and is reported when opening it fails.
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(st)) {
    error = path + ": it is a folder, not a scenario file";
    return false;
  }
  // Pipes and devices have no meaningful size to check, and reading one might block or never end.
  if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
    error = path + ": it is not a regular file, not a scenario file";
    return false;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // The error code is tested first because a failed file_size returns the largest possible value,
  // which would be reported as a file too big. A file of exactly MaxScenarioBytes, 16777216 bytes,
  // is still accepted.
  if (!ec && size > MaxScenarioBytes) {
    error = path + ": " + std::to_string(size) + " bytes is more than a scenario may hold (" +
            std::to_string(MaxScenarioBytes) + ")";
    return false;
  }
  // Catches only a file of no bytes. One that holds nothing but comments passes here and is
  // refused by ReadScenario, as its root table is empty.
  if (!ec && size == 0) {
    error = path + ": the scenario file is empty";
    return false;
  }
  // Binary mode hands the bytes over unchanged, without the line-end translation that text mode
  // does on Windows.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot read the scenario file";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    error = path + ": cannot read the scenario file";
    return false;
  }
  return ParseScenario(text.str(), path, scenario, error);
}

}  // namespace gamehost
