// The stand-in host's world: units, groups, zones, triggers and game time, stepped tick by tick.
//
// Every rule is deterministic and uses integer arithmetic only, so that a Linux and a Windows
// build of the host play a scenario identically.
//
// Rules of one step (World::Step):
//  - movement: a unit with an order moves up to `speed` map units straight toward its order
//    point, and drops the order on arrival; a unit that is engaged in combat does not move.
//  - combat, every `combatPeriod` ticks: each living unit picks the nearest living unit of
//    another nation within `combatRange` (ties: the lower id) and deals it `attack`; all damage
//    of a round lands at once, and a unit whose strength falls to 0 or below dies and leaves
//    every group. A unit that found a target is engaged until the next round.
//  - time: the game time grows by `timePerTick`.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace gamehost {

using UnitId = std::int32_t;  // 1-based; 0 means no unit

struct Unit {
  UnitId id = 0;
  std::int32_t nation = 0;
  std::int32_t type = -1;  // index into World::unitTypes
  std::int32_t x = 0, y = 0;
  std::int32_t strength = 100, fullStrength = 100;
  std::int32_t attack = 10;
  std::int32_t speed = 2;
  bool alive = true;
  bool hasOrder = false;
  std::int32_t orderX = 0, orderY = 0;
  bool engaged = false;
};

struct Zone {
  std::string name;
  std::int32_t x = 0, y = 0, radius = 0;
};

struct Group {
  std::string name;  // empty for a dynamic group
  bool dynamic = false;
  std::int32_t nation = -1;   // of the units a scenario places in it; -1 for a dynamic group
  std::vector<UnitId> units;  // living units, in the order they joined
};

struct Rules {
  std::int32_t timePerTick = 1;
  std::int32_t combatPeriod = 10;
  std::int32_t combatRange = 200;
};

class World {
 public:
  Rules rules;
  std::int64_t tick = 0;  // ticks completed
  std::int32_t time = 0;  // game time the module sees
  std::int32_t localNation = 0;
  std::int32_t difficulty = 0;
  std::array<std::uint8_t, 256> triggers{};

  std::vector<Unit> units;  // index id - 1; the dead stay, with alive false
  std::vector<Zone> zones;
  std::vector<Group> groups;  // the map's groups, then dynamic ones in registration order

  // Game data. When the scenario lists codes, a code outside the list is reported as missing.
  std::vector<std::string> unitTypes;
  std::vector<std::string> upgrades;
  bool dataListed = false;
  std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> typeEnabled;  // (nation, type)
  std::set<std::pair<std::int32_t, std::int32_t>> upgradeDisabled;            // (nation, upgrade)
  std::vector<std::pair<std::string, std::string>> initialUpgrades;           // (group, upgrade)

  int FindGroup(const std::string& name) const;
  int FindZone(const std::string& name) const;
  int FindUnitType(const std::string& code) const;
  int FindUpgrade(const std::string& code) const;
  int AddUnitType(const std::string& code);  // the index of the code, added if new
  int AddUpgrade(const std::string& code);
  int AddDynamicGroup();

  UnitId AddUnit(Unit unit, int group);  // group -1: in no group
  void Kill(UnitId id);
  Unit* FindUnit(UnitId id);
  const Unit* FindUnit(UnitId id) const;

  void OrderGroup(int group, std::int32_t x, std::int32_t y);

  std::int32_t GroupCount(int group) const;
  std::int32_t CountInZone(int zone, std::int32_t nation) const;
  std::int32_t CountInCircle(std::int32_t x, std::int32_t y, std::int32_t radius,
                             std::int32_t nation) const;
  std::int32_t CountOfType(int type, std::int32_t nation) const;

  void Step();

  // Grows whenever a unit appears, moves or dies; lets counts be cached within a tick.
  std::uint64_t revision = 0;

 private:
  void Move();
  void Fight();
  mutable std::uint64_t zoneCacheRevision_ = ~std::uint64_t{0};
  mutable std::vector<std::int32_t> zoneCache_;  // [zone * CachedNations + nation], -1 unknown
};

constexpr int CachedNations = 8;

bool InCircle(const Unit& u, std::int32_t x, std::int32_t y, std::int32_t radius);
std::int32_t IntegerSqrt(std::int64_t v);

}  // namespace gamehost
