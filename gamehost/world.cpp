/*
 * Holds a mission's units, groups and zones and advances them one tick at a time. A step fights
 * first when a round is due, then moves the units, so the engaged flag set by the fight holds a
 * unit in place in that same step. Units are named by id, their place in the list plus one, and
 * the dead keep their slot, so ids stay valid. Adding, killing and moving raise a shared revision
 * number, which tells the zone counts when to start over. Code that changes a unit directly must
 * raise it too.
 */
#include "world.h"

#include <algorithm>
#include <cstdlib>

namespace gamehost {

// Finds the root bit by bit in integers, so no floating-point rounding enters. For 99 the first
// bit is 64: 99 - 64 leaves 35, the bits 16 and 4 do not fit, and the last one does, giving 9.
// Zero and negative input give 0, and below 2^62 the root fits in 32 bits.
std::int32_t IntegerSqrt(std::int64_t v) {
  if (v <= 0) return 0;
  std::int64_t r = 0;
  // Starts at a power of four and falls by fours, as each bit of the root stands for two bits of
  // v.
  std::int64_t bit = std::int64_t{1} << 62;
  while (bit > v) bit >>= 2;
  while (bit != 0) {
    if (v >= r + bit) {
      v -= r + bit;
      r = (r >> 1) + bit;
    } else {
      r >>= 1;
    }
    bit >>= 2;
  }
  return static_cast<std::int32_t>(r);
}

// Compares squares, so no root is needed and a unit exactly on the rim is inside.
bool InCircle(const Unit& u, std::int32_t x, std::int32_t y, std::int32_t radius) {
  std::int64_t dx = u.x - x, dy = u.y - y;
  return dx * dx + dy * dy <= std::int64_t{radius} * radius;
}

namespace {
template <class T>
int IndexOf(const std::vector<T>& items, const std::string& name) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == name) return static_cast<int>(i);
  return -1;
}
}  // namespace

// Dynamic groups are skipped, as they are reached by index and not by name. With duplicate names
// the first wins.
int World::FindGroup(const std::string& name) const {
  for (std::size_t i = 0; i < groups.size(); ++i)
    if (!groups[i].dynamic && groups[i].name == name) return static_cast<int>(i);
  return -1;
}

int World::FindZone(const std::string& name) const {
  for (std::size_t i = 0; i < zones.size(); ++i)
    if (zones[i].name == name) return static_cast<int>(i);
  return -1;
}

int World::FindUnitType(const std::string& code) const {
  return IndexOf(unitTypes, code);
}
int World::FindUpgrade(const std::string& code) const {
  return IndexOf(upgrades, code);
}

// Looks the code up first, so one code keeps one index; new codes go at the end and leave earlier
// indexes as they were.
int World::AddUnitType(const std::string& code) {
  int i = FindUnitType(code);
  if (i >= 0) return i;
  unitTypes.push_back(code);
  return static_cast<int>(unitTypes.size()) - 1;
}

int World::AddUpgrade(const std::string& code) {
  int i = FindUpgrade(code);
  if (i >= 0) return i;
  upgrades.push_back(code);
  return static_cast<int>(upgrades.size()) - 1;
}

int World::AddDynamicGroup() {
  Group g;
  g.dynamic = true;
  groups.push_back(std::move(g));
  return static_cast<int>(groups.size()) - 1;
}

UnitId World::AddUnit(Unit unit, int group) {
  // Ids start at 1, which leaves 0 free to mean no unit.
  unit.id = static_cast<UnitId>(units.size()) + 1;
  unit.alive = true;
  units.push_back(unit);
  if (group >= 0) groups[group].units.push_back(unit.id);
  ++revision;
  return unit.id;
}

Unit* World::FindUnit(UnitId id) {
  if (id < 1 || id > static_cast<UnitId>(units.size())) return nullptr;
  return &units[id - 1];
}

const Unit* World::FindUnit(UnitId id) const {
  if (id < 1 || id > static_cast<UnitId>(units.size())) return nullptr;
  return &units[id - 1];
}

// Marks the unit dead and takes it out of the groups but keeps its slot. It changes the groups'
// unit lists, so it must not be called while looping over one. A second call does nothing.
void World::Kill(UnitId id) {
  Unit* u = FindUnit(id);
  if (!u || !u->alive) return;
  u->alive = false;
  for (Group& g : groups)
    g.units.erase(std::remove(g.units.begin(), g.units.end(), id), g.units.end());
  ++revision;
}

void World::OrderGroup(int group, std::int32_t x, std::int32_t y) {
  // No check for life is needed here, because Kill has already taken the dead out of the list.
  for (UnitId id : groups[group].units) {
    Unit& u = units[id - 1];
    u.hasOrder = true;
    u.orderX = x;
    u.orderY = y;
  }
}

std::int32_t World::GroupCount(int group) const {
  return static_cast<std::int32_t>(groups[group].units.size());
}

std::int32_t World::CountInCircle(std::int32_t x, std::int32_t y, std::int32_t radius,
                                  std::int32_t nation) const {
  std::int32_t n = 0;
  for (const Unit& u : units) n += u.alive && u.nation == nation && InCircle(u, x, y, radius);
  return n;
}

std::int32_t World::CountInZone(int zone, std::int32_t nation) const {
  const Zone& z = zones[zone];
  // Nations outside the cached range have no column in the table and are counted afresh each time.
  if (nation < 0 || nation >= CachedNations) return CountInCircle(z.x, z.y, z.radius, nation);
  // One row per zone, one column per nation, with -1 for not yet counted. A new revision or a
  // changed number of zones clears the table, and each count is then made when first asked for.
  if (zoneCacheRevision_ != revision || zoneCache_.size() != zones.size() * CachedNations) {
    zoneCache_.assign(zones.size() * CachedNations, -1);
    zoneCacheRevision_ = revision;
  }
  std::int32_t& cached = zoneCache_[zone * CachedNations + nation];
  if (cached < 0) cached = CountInCircle(z.x, z.y, z.radius, nation);
  return cached;
}

std::int32_t World::CountOfType(int type, std::int32_t nation) const {
  std::int32_t n = 0;
  for (const Unit& u : units) n += u.alive && u.type == type && u.nation == nation;
  return n;
}

void World::Move() {
  bool moved = false;
  for (Unit& u : units) {
    if (!u.alive || !u.hasOrder || u.engaged) continue;
    std::int64_t dx = u.orderX - u.x, dy = u.orderY - u.y;
    std::int32_t dist = IntegerSqrt(dx * dx + dy * dy);
    // Close enough to arrive in this step, so the unit lands exactly on the target and cannot
    // overshoot. It also keeps a distance of 0 out of the division below.
    if (dist <= u.speed) {
      u.x = u.orderX;
      u.y = u.orderY;
      u.hasOrder = false;
    } else {
      // The step is the speed shared out along the line: 30 and 40 to go at speed 5 is a distance
      // of 50, so the unit moves 3 and 4. The product is taken in 64 bits before dividing.
      u.x += static_cast<std::int32_t>(dx * u.speed / dist);
      u.y += static_cast<std::int32_t>(dy * u.speed / dist);
    }
    moved = true;
  }
  if (moved) ++revision;
}

void World::Fight() {
  const std::int32_t range = rules.combatRange;
  if (range <= 0) return;
  // Bucket the living units into square cells of the combat range: an enemy in range is then
  // in the unit's own cell or one of its eight neighbours.
  struct Entry {
    std::int64_t cell;
    std::int32_t index;
  };
  auto cellOf = [](std::int32_t cx, std::int32_t cy) {
    // Going through unsigned keeps the sign bits of a negative cy from spilling into the half that
    // holds cx.
    return static_cast<std::int64_t>((std::uint64_t{static_cast<std::uint32_t>(cx)} << 32) |
                                     static_cast<std::uint32_t>(cy));
  };
  auto floorDiv = [](std::int32_t a, std::int32_t b) {
    // Rounds down below zero too: with a range of 200, -1 falls in cell -1, where plain division
    // would put it in cell 0 and make that cell twice as wide.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
  };
  std::vector<Entry> cells;
  cells.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const Unit& u = units[i];
    if (u.alive)
      cells.push_back(
          {cellOf(floorDiv(u.x, range), floorDiv(u.y, range)), static_cast<std::int32_t>(i)});
  }
  // Sorting by cell puts each cell's units side by side, which the binary search below relies on.
  std::sort(cells.begin(), cells.end(), [](const Entry& a, const Entry& b) {
    return a.cell != b.cell ? a.cell < b.cell : a.index < b.index;
  });
  // Blows are gathered here and dealt after the search, so a unit that falls in this round still
  // strikes.
  std::vector<std::int32_t> damage(units.size(), 0);
  const std::int64_t range2 = std::int64_t{range} * range;
  for (const Entry& e : cells) {
    Unit& u = units[e.index];
    std::int32_t cx = floorDiv(u.x, range), cy = floorDiv(u.y, range);
    std::int32_t best = -1;
    std::int64_t bestD2 = 0;
    for (std::int32_t ox = -1; ox <= 1; ++ox) {
      for (std::int32_t oy = -1; oy <= 1; ++oy) {
        std::int64_t key = cellOf(cx + ox, cy + oy);
        auto it = std::lower_bound(cells.begin(), cells.end(), key,
                                   [](const Entry& a, std::int64_t k) { return a.cell < k; });
        for (; it != cells.end() && it->cell == key; ++it) {
          const Unit& v = units[it->index];
          if (v.nation == u.nation) continue;
          std::int64_t dx = v.x - u.x, dy = v.y - u.y, d2 = dx * dx + dy * dy;
          if (d2 > range2) continue;
          // Cells are not visited in order of unit number, so a tie must be settled here in favour
          // of the lower one.
          if (best < 0 || d2 < bestD2 || (d2 == bestD2 && it->index < best)) {
            best = it->index;
            bestD2 = d2;
          }
        }
      }
    }
    // Set anew in each round for every living unit, even one with no attack; Move passes over it
    // until a later round finds no enemy in range.
    u.engaged = best >= 0;
    if (best >= 0) damage[best] += u.attack;
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (damage[i] == 0) continue;
    units[i].strength -= damage[i];
    if (units[i].strength <= 0) Kill(units[i].id);
  }
}

void World::Step() {
  // With a period of 3 the first round comes in the third step, when tick is still 2. A period of
  // 0 turns combat off and never reaches the division.
  if (rules.combatPeriod > 0 && (tick + 1) % rules.combatPeriod == 0) Fight();
  Move();
  time += rules.timePerTick;
  ++tick;
}

}  // namespace gamehost
