// The fields of the world's rules, of a unit and of a zone, each once: its name in a scenario, and
// the values that the world's arithmetic can play (a value past them divides by zero or
// overflows once the game goes on). The scenario reader, the saved-game writer and reader and
// the bounds checks all go through these tables, so that a new field is added here alone.
#pragma once

#include <cstdint>
#include <type_traits>

#include "world/world.h"

namespace gamehost {

// Bounds shared by several fields.
constexpr std::int32_t MaxStrength = 1000000;
constexpr std::int32_t MaxAttack = 1000000;
constexpr std::int32_t MaxSpeed = 10000;  // map units a tick
constexpr std::int32_t MaxCapacity = 10000;
constexpr std::int32_t MaxPeriod = 1000000;  // ticks or game time
constexpr std::int32_t MaxNation = 255;
constexpr std::int32_t MaxDifficulty = 100;
constexpr std::int64_t MaxTicks = 100000000;  // of a scenario, and of a game saved from one

struct RuleField {
  const char* key;  // in the scenario's [rules], or its [world] when inWorld
  bool inWorld;
  std::int32_t Rules::*member;
  std::int32_t lo, hi;
};

// In the order of a saved game's "rules" record.
inline constexpr RuleField RuleFields[] = {
    {"time_per_tick", true, &Rules::timePerTick, 1, 100000},
    {"combat_period", false, &Rules::combatPeriod, 0, 100000},
    {"combat_range", false, &Rules::combatRange, 0, MaxCoordinate},
    {"production_period", false, &Rules::productionPeriod, 1, MaxPeriod},
    {"produced_strength", false, &Rules::producedStrength, 1, MaxStrength},
    {"produced_attack", false, &Rules::producedAttack, 0, MaxAttack},
    {"produced_speed", false, &Rules::producedSpeed, 0, MaxSpeed},
    {"top_zone_size", false, &Rules::topZoneSize, 64, MaxCoordinate},
    {"map_width", false, &Rules::mapWidth, 1, MaxCoordinate + 1},
    {"map_height", false, &Rules::mapHeight, 1, MaxCoordinate + 1},
    {"repair_per_tick", false, &Rules::repairPerTick, 0, MaxStrength},
    {"script_period", false, &Rules::scriptPeriod, 1, MaxPeriod},
    {"reach", false, &Rules::reach, 0, MaxCoordinate},
};

// A field of a unit or a zone, read and written as a 64-bit integer whatever its type.
template <class Record>
struct RecordField {
  enum class Kind {
    Integer,     // from lo to hi
    Flag,        // 0 or 1; true or false in a scenario
    UnitNumber,  // 0 for none, else one of the world's units
  };
  const char* key;  // in a scenario; null for state that only a game in play has
  Kind kind;
  std::int64_t lo, hi;
  std::int64_t (*get)(const Record&);
  void (*set)(Record&, std::int64_t);
};

namespace fields {
template <auto Member, class Record>
std::int64_t Get(const Record& r) {
  return static_cast<std::int64_t>(r.*Member);
}
template <auto Member, class Record>
void Set(Record& r, std::int64_t v) {
  using T = std::remove_reference_t<decltype(r.*Member)>;
  if constexpr (std::is_same_v<T, bool>)
    r.*Member = v != 0;
  else
    r.*Member = static_cast<T>(v);
}
template <auto Member, class Record>
constexpr RecordField<Record> Field(const char* key, std::int64_t lo, std::int64_t hi) {
  return {
      key, RecordField<Record>::Kind::Integer, lo, hi, &Get<Member, Record>, &Set<Member, Record>};
}
template <auto Member, class Record>
constexpr RecordField<Record> Flag(const char* key) {
  return {key, RecordField<Record>::Kind::Flag, 0, 1, &Get<Member, Record>, &Set<Member, Record>};
}
template <auto Member, class Record>
constexpr RecordField<Record> UnitNumber() {
  return {nullptr,
          RecordField<Record>::Kind::UnitNumber,
          0,
          0,
          &Get<Member, Record>,
          &Set<Member, Record>};
}
}  // namespace fields

using UnitField = RecordField<Unit>;
using ZoneField = RecordField<Zone>;

// In the order of a saved game's "u" record. A scenario's unit batch sets the keyed ones: "x"
// and "y" place its first unit, "strength" is the full strength that every unit starts with. A
// unit's strength is at most its full strength, and below 0 only on the tick it dies.
inline constexpr UnitField UnitFields[] = {
    fields::Field<&Unit::nation, Unit>(nullptr, 0, 255),
    fields::Field<&Unit::type, Unit>(nullptr, -1, INT32_MAX),
    fields::Field<&Unit::x, Unit>("x", 0, MaxCoordinate),
    fields::Field<&Unit::y, Unit>("y", 0, MaxCoordinate),
    fields::Field<&Unit::strength, Unit>(nullptr, INT32_MIN, MaxStrength),
    fields::Field<&Unit::fullStrength, Unit>("strength", 1, MaxStrength),
    fields::Field<&Unit::attack, Unit>("attack", 0, MaxAttack),
    fields::Field<&Unit::speed, Unit>("speed", 0, MaxSpeed),
    fields::Flag<&Unit::alive, Unit>(nullptr),
    fields::Flag<&Unit::hasOrder, Unit>(nullptr),
    fields::Field<&Unit::orderX, Unit>(nullptr, 0, MaxCoordinate),
    fields::Field<&Unit::orderY, Unit>(nullptr, 0, MaxCoordinate),
    fields::Flag<&Unit::engaged, Unit>(nullptr),
    fields::Flag<&Unit::building, Unit>("building"),
    fields::Field<&Unit::capacity, Unit>("capacity", 0, MaxCapacity),
    fields::Field<&Unit::occupants, Unit>(nullptr, 0, MaxCapacity),
    fields::Field<&Unit::occupantAttack, Unit>(nullptr, 0, std::int64_t{MaxCapacity} * MaxAttack),
    fields::UnitNumber<&Unit::inside, Unit>(),
    fields::UnitNumber<&Unit::entering, Unit>(),
    fields::UnitNumber<&Unit::repairing, Unit>(),
};

// In the order of a saved game's "z" record, after the name.
inline constexpr ZoneField ZoneFields[] = {
    fields::Field<&Zone::x, Zone>("x", 0, MaxCoordinate),
    fields::Field<&Zone::y, Zone>("y", 0, MaxCoordinate),
    fields::Field<&Zone::radius, Zone>("radius", 1, MaxCoordinate),
};

}  // namespace gamehost
