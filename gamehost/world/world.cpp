/*
 * Runs a tick-based world of units, groups, zones and selections. Step drives a tick: scripts give
 * orders, a combat round may follow, the listed walkers move, repairs are applied and the clock
 * advances. Units sit in one vector where id is index plus one; the dead stay in place with alive
 * cleared, and KillAll takes them out of groups and selections, so group code can index units
 * without testing alive. Zone and type counts, the walker list and the combat state are caches
 * stamped with the revision they were made at: code that adds, moves or kills units must adjust
 * them or let them go stale.
 */
#include "world/world.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gamehost {

// Gives the square root rounded down, and 0 for zero or negative input. For 24 the floating-point
// root 4.89 is cut to 4; 16 fits and 25 does not, so 4 stands.
std::int32_t IntegerSqrtBeyondTheMap(std::int64_t v) {
  if (v <= 0) return 0;
  // The floating-point root is within one of the answer; the integer steps make it exact, so
  // the result is the same on every platform whatever its floating-point unit rounds.
  std::int64_t r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(v)));
  while (r > 0 && r * r > v) --r;
  // Bounds the upward step: with r below this value, (r + 1) * (r + 1) still fits in 64 bits, so
  // the test itself cannot overflow.
  constexpr std::int64_t Largest = 3037000499;  // the root of the largest int64_t
  while (r < Largest && (r + 1) * (r + 1) <= v) ++r;
  return static_cast<std::int32_t>(r);
}

namespace {
// Linear search that gives the first match, or -1 when the name is absent.
template <class T>
int IndexOf(const std::vector<T>& items, const std::string& name) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == name) return static_cast<int>(i);
  return -1;
}
}  // namespace

// Dynamic groups are passed over because AddDynamicGroup gives them no name; they are reached by
// index.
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

// Adding a known code returns its old index, and new codes go at the end, so indexes already
// stored in units stay valid.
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

// The caller has to keep the returned index, since FindGroup does not look at dynamic groups.
int World::AddDynamicGroup() {
  Group g;
  g.dynamic = true;
  groups.push_back(std::move(g));
  return static_cast<int>(groups.size()) - 1;
}

int World::AddFormation(const std::string& name) {
  int i = IndexOf(formations, name);
  if (i >= 0) return i;
  formations.push_back(name);
  return static_cast<int>(formations.size()) - 1;
}

// Starts an empty set of marked units by advancing the stamp instead of clearing the array. There
// is one set at a time: a second call drops the marks of the first, so finish with one set before
// starting another. The extra element is there because ids start at 1.
void World::NewMarks() {
  marks_.resize(units.size() + 1, 0);
  if (++mark_ == 0) {  // the stamps wrapped: clear them once
    std::fill(marks_.begin(), marks_.end(), 0);
    // Zero is what new and cleared entries hold, so it cannot serve as a live stamp.
    mark_ = 1;
  }
}

// Without add the nation's old selection is replaced. Duplicates in chosen are dropped either way:
// 3, 3, 5 selects 3, 5.
void World::Select(std::int32_t nation, const std::vector<UnitId>& chosen, bool add) {
  std::vector<UnitId>& selected = selections[nation];
  if (!add) selected.clear();
  AppendAbsent(selected, chosen);
}

// Appends in the order of from, leaving out ids already present or seen earlier in from: {1, 2}
// with {2, 4, 4} becomes {1, 2, 4}. Marks make this linear in the two lengths. It takes over the
// mark set, so it must not be called while another set is in use.
void World::AppendAbsent(std::vector<UnitId>& to, const std::vector<UnitId>& from) {
  NewMarks();
  for (UnitId id : to) Mark(id);
  for (UnitId id : from)
    if (!Marked(id)) {
      Mark(id);
      to.push_back(id);
    }
}

// Stores a copy under the next id, overwriting the id and alive flag passed in. A negative group
// means none. The vector may reallocate, so references and pointers to units held across this call
// become invalid.
UnitId World::AddUnit(Unit unit, int group) {
  unit.id = static_cast<UnitId>(units.size()) + 1;
  unit.alive = true;
  units.push_back(unit);
  if (group >= 0) groups[group].units.push_back(unit.id);
  // Keeps the groups set up by SetBuildingCollector current: a new building joins the collector of
  // each nation other than its owner's.
  if (unit.building)
    for (const auto& [nation, collector] : buildingCollectors)
      if (nation != unit.nation) groups[collector].units.push_back(unit.id);
  // Adjusts the counts that are current by this one unit, which avoids a full recount after each
  // addition.
  CountUnit(unit, unit.x, unit.y, +1);
  if (unit.hasOrder) ListMover(unit);
  battlefield_.Touch(static_cast<std::size_t>(unit.id - 1));
  Changed();
  return unit.id;
}

// Gives nullptr for 0, negative and too large ids. Dead units are still found, so callers must
// test alive themselves.
Unit* World::FindUnit(UnitId id) {
  if (id < 1 || id > static_cast<UnitId>(units.size())) return nullptr;
  return &units[id - 1];
}

const Unit* World::FindUnit(UnitId id) const {
  if (id < 1 || id > static_cast<UnitId>(units.size())) return nullptr;
  return &units[id - 1];
}

// Does the part of a death that concerns the unit and its building; KillAll does the lists. The
// unit must be alive, or it would be subtracted from the counts twice. The count is taken down at
// the unit's present position, where it was counted.
void World::Die(Unit& u) {
  CountUnit(u, u.x, u.y, -1);
  u.alive = false;
  battlefield_.Touch(static_cast<std::size_t>(u.id - 1));
  // Gives back the place and the attack that Enter added. With occupants of attack 10 and 15, the
  // death of the first leaves 15.
  if (u.inside) {
    Unit& b = units[u.inside - 1];
    --b.occupants;
    b.occupantAttack -= u.attack;
    u.inside = 0;
  }
  // The building stores a number of occupants and not their ids, hence the scan. If a building and
  // its occupant die in the same batch, either order works: whichever dies first clears the
  // occupant's inside, so nothing is subtracted twice.
  if (u.building && u.occupants > 0) {
    for (Unit& o : units)
      if (o.alive && o.inside == u.id) {
        o.inside = 0;
        battlefield_.Touch(static_cast<std::size_t>(o.id - 1));
      }
    u.occupants = 0;
    u.occupantAttack = 0;
  }
}

// Filters out unknown and already dead ids, which KillAll does not check for.
void World::Kill(UnitId id) {
  const Unit* u = FindUnit(id);
  if (u && u->alive) KillAll({id});
}

// The ids must be valid, alive and without duplicates, because Die runs once per entry without a
// check.
void World::KillAll(const std::vector<UnitId>& ids) {
  if (ids.empty()) return;
  // A round of combat can kill thousands: one pass over the groups, not one per death.
  NewMarks();
  for (UnitId id : ids) {
    Die(units[id - 1]);
    Mark(id);
  }
  // The marks set in the loop above are still valid here because Die starts no new mark set.
  auto died = [this](UnitId id) { return Marked(id); };
  for (Group& g : groups)
    g.units.erase(std::remove_if(g.units.begin(), g.units.end(), died), g.units.end());
  for (auto& [nation, selected] : selections)
    selected.erase(std::remove_if(selected.begin(), selected.end(), died), selected.end());
  Changed();
}

// Position counts from 0 in the group's list; outside it the result is nullptr. The group index
// itself is not checked.
const Unit* World::UnitAt(int group, std::int32_t position) const {
  const std::vector<UnitId>& members = groups[static_cast<std::size_t>(group)].units;
  if (position < 0 || position >= static_cast<std::int32_t>(members.size())) return nullptr;
  return FindUnit(members[static_cast<std::size_t>(position)]);
}

// Takes 64-bit coordinates so that callers can add offsets without overflow, then clamps them to
// the range 0 to MaxCoordinate.
UnitId World::MakeUnit(std::int32_t nation, int type, std::int64_t x, std::int64_t y, int group) {
  Unit u;
  u.nation = nation;
  u.type = type;
  u.x = static_cast<std::int32_t>(std::clamp<std::int64_t>(x, 0, MaxCoordinate));
  u.y = static_cast<std::int32_t>(std::clamp<std::int64_t>(y, 0, MaxCoordinate));
  u.strength = u.fullStrength = rules.producedStrength;
  u.attack = rules.producedAttack;
  u.speed = rules.producedSpeed;
  return AddUnit(u, group);
}

// Once dataListed is set, an unknown code gives -1; before that it is added as a new type. The
// condition groups as (i >= 0 || dataListed) ? i : AddUnitType(code).
int World::UnitTypeNamed(const std::string& code) {
  int i = FindUnitType(code);
  return i >= 0 || dataListed ? i : AddUnitType(code);
}

int World::UpgradeNamed(const std::string& code) {
  int i = FindUpgrade(code);
  return i >= 0 || dataListed ? i : AddUpgrade(code);
}

// Stores an explicit 1 or 0, so a type that was never set stays distinct from a disabled one.
// Upgrades differ: for them the disabled ones alone are stored.
void World::EnableUnitType(std::int32_t nation, int type, bool enabled) {
  typeEnabled[{nation, type}] = enabled ? 1 : 0;
}

void World::EnableUpgrade(std::int32_t nation, int upgrade, bool enabled) {
  if (enabled)
    upgradeDisabled.erase({nation, upgrade});
  else
    upgradeDisabled.insert({nation, upgrade});
}

// ---- Orders -----------------------------------------------------------------------------------

// A new order replaces whatever the unit was walking to, a building to enter or to repair too.
void World::Order(Unit& u, std::int64_t x, std::int64_t y) {
  // Dead units, buildings and units inside a building ignore orders. An engaged unit accepts one,
  // but Move leaves it standing while it is engaged.
  if (!u.alive || u.building || u.inside) return;
  u.hasOrder = true;
  ListMover(u);
  u.orderX = static_cast<std::int32_t>(std::clamp<std::int64_t>(x, 0, MaxCoordinate));
  u.orderY = static_cast<std::int32_t>(std::clamp<std::int64_t>(y, 0, MaxCoordinate));
  u.entering = 0;
  u.repairing = 0;
}

// Sends the matching members to the same point; AnyNation matches the whole group.
void World::OrderGroup(int group, std::int64_t x, std::int64_t y, std::int32_t nation) {
  for (UnitId id : groups[static_cast<std::size_t>(group)].units) {
    Unit& u = units[static_cast<std::size_t>(id - 1)];
    if (nation == AnyNation || u.nation == nation) Order(u, x, y);
  }
}

// Moves members relative to where each one stands, so the group keeps its shape unless Order
// clamps a target at the edge of the map.
void World::ShiftGroup(int group, std::int64_t dx, std::int64_t dy, std::int32_t nation) {
  for (UnitId id : groups[static_cast<std::size_t>(group)].units) {
    Unit& u = units[static_cast<std::size_t>(id - 1)];
    if (nation == AnyNation || u.nation == nation) Order(u, u.x + dx, u.y + dy);
  }
}

// Shifts the group so that its centre advances by at most stride. From centre (0, 0) toward (300,
// 400) with stride 100 the distance is 500, and the shift becomes (60, 80). Within one stride the
// whole remaining way is used. Nothing happens if the group has no unit of the nation.
void World::StepGroupToward(int group, std::int32_t nation, std::int64_t x, std::int64_t y,
                            std::int32_t stride) {
  const std::optional<Point> c = Centre(group, nation);
  if (!c) return;
  std::int64_t dx = x - c->x, dy = y - c->y;
  const std::int32_t dist = IntegerSqrt(dx * dx + dy * dy);
  if (dist > stride && dist > 0) {
    // A negative stride counts as 0, which orders the units to where they stand rather than
    // backwards.
    dx = dx * std::max(stride, 0) / dist;
    dy = dy * std::max(stride, 0) / dist;
  }
  ShiftGroup(group, dx, dy, nation);
}

// Orders the attack if the group has units of the nation and the circle holds a living unit of
// another one. Being outnumbered does not stop it, it is just reported: 5 against 6 sets the flag,
// 5 against 5 does not.
bool World::Attack(int group, const Circle& target, std::int32_t nation, bool& outnumbered) {
  const std::int32_t attackers = GroupCountOf(group, nation);
  std::int32_t enemies = 0;
  for (const Unit& u : units) enemies += u.alive && u.nation != nation && InCircle(u, target);
  const bool attack = attackers > 0 && enemies > 0;
  if (attack) OrderGroup(group, target.x, target.y, nation);
  outnumbered = attack && enemies > attackers;
  return attack;
}

// Averages the positions with integer division: (0, 0) and (5, 10) give (2, 5). An empty result
// means no member matched, so callers must test it before use.
std::optional<Point> World::Centre(int group, std::int32_t nation) const {
  std::int64_t sx = 0, sy = 0, n = 0;
  for (UnitId id : groups[static_cast<std::size_t>(group)].units) {
    const Unit& u = units[static_cast<std::size_t>(id - 1)];
    if (nation != AnyNation && u.nation != nation) continue;
    sx += u.x;
    sy += u.y;
    ++n;
  }
  if (n == 0) return std::nullopt;
  return Point{static_cast<std::int32_t>(sx / n), static_cast<std::int32_t>(sy / n)};
}

// The zone index travels with the circle so that CountInCircle can take the cached zone count
// instead of scanning the units.
Circle World::ZoneCircle(int zone) const {
  const Zone& z = zones[static_cast<std::size_t>(zone)];
  return {z.x, z.y, z.radius, zone};
}

// ---- Counts and groups ------------------------------------------------------------------------

std::int32_t World::GroupCount(int group) const {
  return static_cast<std::int32_t>(groups[group].units.size());
}

std::int32_t World::CountInCircle(std::int32_t x, std::int32_t y, std::int32_t radius,
                                  std::int32_t nation) const {
  std::int32_t n = 0;
  for (const Unit& u : units) n += u.alive && u.nation == nation && InCircle(u, x, y, radius);
  return n;
}

// Tests nation alone; the dead are absent because KillAll removes them from the groups.
std::int32_t World::GroupCountOf(int group, std::int32_t nation) const {
  std::int32_t n = 0;
  for (UnitId id : groups[static_cast<std::size_t>(group)].units)
    n += units[static_cast<std::size_t>(id - 1)].nation == nation;
  return n;
}

std::int32_t World::GroupCountIn(int group, const Circle& circle) const {
  std::int32_t n = 0;
  for (UnitId id : groups[static_cast<std::size_t>(group)].units)
    n += InCircle(units[static_cast<std::size_t>(id - 1)], circle);
  return n;
}

// A circle made from a zone is answered from the cache, another one by a scan over the units.
std::int32_t World::CountInCircle(const Circle& circle, std::int32_t nation) const {
  if (circle.zone >= 0) return CountInZone(circle.zone, nation);
  return CountInCircle(circle.x, circle.y, circle.radius, nation);
}

void World::Recount() const {
  // Rebuilds two things: a table with CachedNations counters per zone, and a grid whose cells list
  // the zones that may reach into them. A unit then needs testing against the zones of its own
  // cell alone.
  Counts& c = counts_;
  c.zones = zones.size();
  c.inZone.assign(zones.size() * CachedNations, 0);
  // The cells cover the zones' bounding squares; a grid of at most 2^16 cells.
  std::int64_t minX = 0, minY = 0, maxX = -1, maxY = -1;
  for (const Zone& z : zones) {
    const std::int64_t r = std::max<std::int32_t>(z.radius, 0);
    // The box starts with its maximum below its minimum, which marks it as empty until the first
    // zone sets it.
    if (maxX < minX) {
      minX = z.x - r, minY = z.y - r, maxX = z.x + r, maxY = z.y + r;
    } else {
      minX = std::min(minX, z.x - r), minY = std::min(minY, z.y - r);
      maxX = std::max(maxX, z.x + r), maxY = std::max(maxY, z.y + r);
    }
  }
  c.zonesNear.clear();
  c.columns = c.rows = 0;
  if (maxX >= minX) {
    int shift = 8;  // cells of 256 map units, or larger for a wide spread of zones
    while ((maxX - minX) >> shift >= 256 || (maxY - minY) >> shift >= 256) ++shift;
    const std::int64_t cell = std::int64_t{1} << shift;
    c.shift = shift;
    c.originX = static_cast<std::int32_t>(std::clamp<std::int64_t>(minX, INT32_MIN, INT32_MAX));
    c.originY = static_cast<std::int32_t>(std::clamp<std::int64_t>(minY, INT32_MIN, INT32_MAX));
    c.columns = static_cast<std::int32_t>((maxX - c.originX) / cell + 1);
    c.rows = static_cast<std::int32_t>((maxY - c.originY) / cell + 1);
    c.zonesNear.assign(static_cast<std::size_t>(c.columns) * c.rows, {});
    // Enters the zone in each cell its bounding square touches. With origin 0 and cells of 256, a
    // zone at x 300 with radius 100 spans 200 to 400 and so lands in columns 0 and 1. The last
    // value stored is where the zone's counters begin in inZone.
    for (std::size_t i = 0; i < zones.size(); ++i) {
      const Zone& z = zones[i];
      const std::int64_t r = std::max<std::int32_t>(z.radius, 0);
      for (std::int64_t row = (z.y - r - c.originY) / cell; row <= (z.y + r - c.originY) / cell;
           ++row)
        for (std::int64_t col = (z.x - r - c.originX) / cell; col <= (z.x + r - c.originX) / cell;
             ++col)
          c.zonesNear[static_cast<std::size_t>(row * c.columns + col)].push_back(
              {z.x, z.y, std::int64_t{z.radius} * z.radius, i * CachedNations});
    }
  }
  counted_ = revision;
  for (const Unit& u : units)
    if (u.alive) CountInZones(u, u.x, u.y, +1, ZonesAt(u.x, u.y));
}

void World::RecountTypes() const {
  counts_.ofType.clear();
  counts_.ofNation.clear();
  for (const Unit& u : units)
    if (u.alive) {
      // Type and nation are packed into one key: type 2 of nation 3 gives 2 * 2^32 + 3.
      // Multiplying instead of shifting keeps this well defined for the default type of -1.
      // CountUnit and CountOfType must build the key the same way.
      ++counts_.ofType[std::int64_t{u.type} * (std::int64_t{1} << 32) + u.nation];
      ++counts_.ofNation[u.nation];
    }
  typesCounted_ = revision;
}

// The position is passed apart from the unit so that a place it has already left can be counted
// down. A null list means no zone is near. Nations outside the cached range have no counters here;
// CountInZone scans for them.
void World::CountInZones(const Unit& u, std::int32_t x, std::int32_t y, int change,
                         const std::vector<Counts::NearZone>* nearby) const {
  if (!nearby || u.nation < 0 || u.nation >= CachedNations) return;
  for (const Counts::NearZone& z : *nearby)
    if (z.Holds(x, y)) counts_.inZone[z.count + static_cast<std::size_t>(u.nation)] += change;
}

// Expects the unit to have moved already, with its old position passed in. If both lists are the
// same one it is dereferenced, so it must not be null then.
void World::CountStepNear(const Unit& u, std::int32_t fromX, std::int32_t fromY,
                          const std::vector<Counts::NearZone>* before,
                          const std::vector<Counts::NearZone>* after) const {
  if (before != after) {
    CountInZones(u, fromX, fromY, -1, before);
    CountInZones(u, u.x, u.y, +1, after);
    return;
  }
  // A step within one cell, the most common near zones: only a zone it enters or leaves counts.
  if (u.nation < 0 || u.nation >= CachedNations) return;
  // A step from outside a zone to inside adds 1 and the reverse subtracts 1; staying on one side
  // leaves the counter alone.
  for (const Counts::NearZone& z : *before) {
    const bool was = z.Holds(fromX, fromY), is = z.Holds(u.x, u.y);
    if (was != is) counts_.inZone[z.count + static_cast<std::size_t>(u.nation)] += is ? 1 : -1;
  }
}

void World::CountUnit(const Unit& u, std::int32_t x, std::int32_t y, int change) const {
  // A stale count is not adjusted, since the next read rebuilds it from the units anyway. The type
  // counts and the zone counts go stale independently, hence two tests.
  if (TypesFresh()) {
    counts_.ofType[std::int64_t{u.type} * (std::int64_t{1} << 32) + u.nation] += change;
    counts_.ofNation[u.nation] += change;
  }
  if (!CountsFresh()) return;
  CountInZones(u, x, y, change, ZonesAt(x, y));
}

std::int32_t World::CountInZone(int zone, std::int32_t nation) const {
  const Zone& z = zones[zone];
  // Nations without a cached counter are counted by a direct scan, which gives the answer at a
  // higher cost.
  if (nation < 0 || nation >= CachedNations) return CountInCircle(z.x, z.y, z.radius, nation);
  // Tells the next Move that the zone counts are in use and worth keeping up to date.
  countsRead_ = true;
  if (!CountsFresh()) Recount();
  return counts_.inZone[static_cast<std::size_t>(zone) * CachedNations + nation];
}

// Looks up with find so that asking for an absent pair gives 0 without adding an entry.
std::int32_t World::CountOfType(int type, std::int32_t nation) const {
  if (!TypesFresh()) RecountTypes();
  auto it = counts_.ofType.find(std::int64_t{type} * (std::int64_t{1} << 32) + nation);
  return it == counts_.ofType.end() ? 0 : it->second;
}

std::int32_t World::CountOfType(int type, std::int32_t nation, const Circle& within) const {
  std::int32_t n = 0;
  for (const Unit& u : units)
    n += u.alive && u.type == type && u.nation == nation && InCircle(u, within);
  return n;
}

// Ignores a position outside the list. The order is kept, so members after the removed one move
// down by one position.
void World::RemoveFromGroup(int group, std::int32_t position) {
  std::vector<UnitId>& members = groups[static_cast<std::size_t>(group)].units;
  if (position >= 0 && position < static_cast<std::int32_t>(members.size()))
    members.erase(members.begin() + position);
}

void World::MoveGroupInto(int from, int to) {
  // Moving a group into itself must stop here, or the clear at the end would empty it.
  if (from == to) return;
  std::vector<UnitId>& source = groups[static_cast<std::size_t>(from)].units;
  std::vector<UnitId>& target = groups[static_cast<std::size_t>(to)].units;
  AppendAbsent(target, source);
  source.clear();
}

// ---- Selections -------------------------------------------------------------------------------

void World::SelectGroup(int group, bool add) {
  // Selections are kept per nation, so a mixed group is split first. A nation without a unit in
  // the group keeps its selection even when add is false.
  std::map<std::int32_t, std::vector<UnitId>> byNation;
  for (UnitId id : groups[static_cast<std::size_t>(group)].units)
    byNation[units[static_cast<std::size_t>(id - 1)].nation].push_back(id);
  for (const auto& [nation, chosen] : byNation) Select(nation, chosen, add);
}

// Leaves out units inside buildings, which CountOfType does count, so the two can differ. A null
// circle means no limit on place, and the ids come out in ascending order.
std::vector<UnitId> World::UnitsOfType(int type, std::int32_t nation, const Circle* within) const {
  std::vector<UnitId> out;
  for (const Unit& u : units) {
    if (!u.alive || u.inside || u.type != type || u.nation != nation) continue;
    if (within && !InCircle(u, *within)) continue;
    out.push_back(u.id);
  }
  return out;
}

// Returns the size of the group afterwards, not the number of units added.
std::int32_t World::SaveSelection(std::int32_t nation, int group, bool add) {
  std::vector<UnitId>& members = groups[static_cast<std::size_t>(group)].units;
  if (!add) members.clear();
  AppendAbsent(members, selections[nation]);
  return static_cast<std::int32_t>(members.size());
}

void World::SendSelection(std::int32_t nation, std::int32_t x, std::int32_t y) {
  auto it = selections.find(nation);
  if (it == selections.end()) return;
  for (UnitId id : it->second) Order(units[static_cast<std::size_t>(id - 1)], x, y);
}

// ---- Movement and combat ----------------------------------------------------------------------

void World::ListMover(const Unit& u) {
  if (moversAt_ != revision) return;  // the list is made afresh anyway
  if (listed_.size() <= static_cast<std::size_t>(u.id)) listed_.resize(units.size() + 1, false);
  // The flag keeps a unit from being listed twice, which would make it walk twice in one step.
  if (listed_[static_cast<std::size_t>(u.id)]) return;
  listed_[static_cast<std::size_t>(u.id)] = true;
  // Keeps movers_ in ascending id order without inserting in the middle. With {2, 7} listed, unit
  // 9 goes to the back and unit 4 waits in joining_; Move then merges them into {2, 4, 7, 9}.
  if (!movers_.empty() && movers_.back() > u.id)
    joining_.push_back(u.id);  // merged in at the next step
  else
    movers_.push_back(u.id);
}

void World::Move() {
  // If no one read the zone counts since the last Move, they are marked stale, which saves
  // adjusting them for each step. The next read recounts.
  if (!countsRead_) counted_ = ~std::uint64_t{0};
  countsRead_ = false;
  // The list does not match the present units, so it is made by a full scan. That scan also finds
  // the units waiting in joining_, which is why it is emptied.
  if (moversAt_ != revision) {
    movers_.clear();
    joining_.clear();
    listed_.assign(units.size() + 1, false);
    for (const Unit& u : units)
      if (u.alive && u.hasOrder && !u.engaged && !u.inside) {
        movers_.push_back(u.id);
        listed_[static_cast<std::size_t>(u.id)] = true;
      }
    moversAt_ = revision;
  }
  // Walk in unit order, as the rules say: who enters a building first gets the room.
  if (!joining_.empty()) {
    // The merge needs both lists sorted; movers_ is already, joining_ holds units in the order
    // they were listed.
    std::sort(joining_.begin(), joining_.end());
    merged_.resize(movers_.size() + joining_.size());
    std::merge(movers_.begin(), movers_.end(), joining_.begin(), joining_.end(), merged_.begin());
    movers_.swap(merged_);
    joining_.clear();
  }
  const bool fresh = CountsFresh();
  bool moved = false;
  // The list is compacted in place: kept cannot pass the entry being read, so unread entries are
  // not overwritten.
  std::size_t kept = 0;
  for (UnitId id : movers_) {
    Unit& u = units[static_cast<std::size_t>(id - 1)];
    // Tested again because a listed unit may have changed since it was listed.
    if (u.alive && u.hasOrder && !u.engaged && !u.inside) {
      const std::int32_t fromX = u.x, fromY = u.y;
      std::int64_t dx = u.orderX - u.x, dy = u.orderY - u.y;
      std::int32_t dist = IntegerSqrt(dx * dx + dy * dy);
      // The distance is rounded down, so an order to a point (2, 2) away, at distance 2.83, is
      // reached in one step at speed 2. The unit is set exactly on its target, which ends the
      // order without overshoot.
      if (dist <= u.speed) {
        u.x = u.orderX;
        u.y = u.orderY;
        u.hasOrder = false;
        // Called after the order is cleared, so a unit that finds no room stays beside the
        // building without an order.
        if (u.entering) Enter(u);
      } else {
        // Multiplies before dividing to lose less to rounding. For an offset of (6, 8) and speed 2
        // the distance is 10, and 12 / 10 and 16 / 10 both give a step of 1.
        const std::int64_t sx = dx * u.speed, sy = dy * u.speed;
        if (sx >= INT32_MIN && sx <= INT32_MAX && sy >= INT32_MIN && sy <= INT32_MAX) {
          // The same quotients in 32 bits, where a division costs a fraction of one in 64.
          u.x += static_cast<std::int32_t>(sx) / dist;
          u.y += static_cast<std::int32_t>(sy) / dist;
        } else {
          u.x += static_cast<std::int32_t>(sx / dist);
          u.y += static_cast<std::int32_t>(sy / dist);
        }
      }
      // Arriving where it already stood changes no position, so neither the battlefield nor the
      // counts need telling.
      if (u.x != fromX || u.y != fromY) {
        battlefield_.Touch(static_cast<std::size_t>(id - 1));
        if (fresh) CountStep(u, fromX, fromY);
      }
      moved = true;
    }
    // A unit that still has its order stays listed, an engaged one too. For the others the flag is
    // cleared, so that ListMover can list them again on a new order.
    if (u.alive && u.hasOrder)
      movers_[kept++] = id;
    else
      listed_[static_cast<std::size_t>(id)] = false;
  }
  movers_.resize(kept);
  if (moved) Changed();
}

void World::Fight() {
  // A range of 0 or less turns combat off.
  if (rules.combatRange <= 0) return;
  // The battlefield's state belongs to the revision of the last round; if the stamp differs, it is
  // reset before the new round.
  if (foughtAt_ != revision) battlefield_.Reset();
  battlefield_.Round(units, rules.combatRange, dead_);
  KillAll(dead_);
  // Stamped after KillAll, which reports a change of its own when units died.
  foughtAt_ = revision;
  // The engaged stand until the next round: the walkers are listed afresh.
  moversAt_ = ~std::uint64_t{0};
}

void World::Step() {
  RunScripts();
  // With a period of 5, combat falls on ticks 4, 9 and 14. It comes before Move, so units engaged
  // in this round already stand still in this tick.
  if (rules.combatPeriod > 0 && (tick + 1) % rules.combatPeriod == 0) Fight();
  Move();
  Repair();
  // The game time stops at the largest value it can hold rather than wrap into the past.
  time = static_cast<std::int32_t>(
      std::min<std::int64_t>(std::int64_t{time} + rules.timePerTick, INT32_MAX));
  ++tick;
}

// ---- Mission rules ----------------------------------------------------------------------------

std::int32_t World::TopZoneColumns() const {
  // A size below 1 counts as 1, which avoids dividing by zero. The column count rounds up so that
  // a partial strip at the edge gets a zone: width 1000 at size 300 gives 4.
  const std::int32_t size = std::max<std::int32_t>(rules.topZoneSize, 1);
  return std::max<std::int32_t>((rules.mapWidth + size - 1) / size, 1);
}

std::int32_t World::TopZoneCount() const {
  const std::int32_t size = std::max<std::int32_t>(rules.topZoneSize, 1);
  return TopZoneColumns() * std::max<std::int32_t>((rules.mapHeight + size - 1) / size, 1);
}

// Positions off the map fall into the nearest edge zone. In a grid of 4 columns and 3 rows with
// size 300, (650, 310) is column 2, row 1, so zone 6.
std::int32_t World::TopZoneAt(std::int32_t x, std::int32_t y) const {
  const std::int32_t size = std::max<std::int32_t>(rules.topZoneSize, 1);
  const std::int32_t columns = TopZoneColumns(), rows = TopZoneCount() / columns;
  const std::int32_t col = std::clamp<std::int32_t>(x / size, 0, columns - 1);
  const std::int32_t row = std::clamp<std::int32_t>(y / size, 0, rows - 1);
  return row * columns + col;
}

// Reverses TopZoneAt: zone 6 with 4 columns of size 300 gives (750, 450). For a zone out of range
// x and y are left untouched.
bool World::TopZoneCentre(std::int32_t zone, std::int32_t& x, std::int32_t& y) const {
  if (zone < 0 || zone >= TopZoneCount()) return false;
  const std::int32_t size = std::max<std::int32_t>(rules.topZoneSize, 1);
  x = zone % TopZoneColumns() * size + size / 2;
  y = zone / TopZoneColumns() * size + size / 2;
  return true;
}

// Rates each top zone by the enemies around it, weighting the ring at distance r by table[r]. With
// weights {10, 4}, 2 enemies in the zone and 3 in the ring around it give 20 + 12 = 32. The table
// needs an entry per ring, up to 256; entries of map beyond the number of zones are not written.
void World::FillDangerMap(std::int32_t nation, std::uint8_t* map, std::int32_t n,
                          const std::int32_t* table, std::int32_t rings) const {
  const std::int32_t count = TopZoneCount(), columns = TopZoneColumns(), rows = count / columns;
  std::vector<std::int32_t> enemies(static_cast<std::size_t>(count), 0);
  for (const Unit& u : units)
    if (u.alive && u.nation != nation) ++enemies[static_cast<std::size_t>(TopZoneAt(u.x, u.y))];
  rings = std::clamp<std::int32_t>(rings, 0, 256);
  for (std::int32_t c = 0; c < std::min(n, count); ++c) {
    const std::int32_t cx = c % columns, cy = c / columns;
    std::int64_t danger = 0;
    for (std::int32_t r = 0; r < rings; ++r) {
      // A weight of zero adds nothing, so the costly walk over the ring is skipped.
      if (table[r] == 0) continue;
      std::int64_t ring = 0;  // enemy units exactly r top zones away (the larger of the two steps)
      for (std::int32_t y = std::max(cy - r, 0); y <= std::min(cy + r, rows - 1); ++y)
        for (std::int32_t x = std::max(cx - r, 0); x <= std::min(cx + r, columns - 1); ++x)
          if (std::max(std::abs(x - cx), std::abs(y - cy)) == r) ring += enemies[y * columns + x];
      danger += ring * table[r];
    }
    // Fits the sum into a byte: 300 becomes 255, and a negative sum, possible with negative
    // weights, becomes 0.
    map[c] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(danger, 0, 255));
  }
}

// Dijkstra's search over the grid, where entering a zone costs step plus its danger. It returns
// the first zone to go to, not the whole way, and wayDanger sums the danger of the zones entered,
// without the step costs or the start. If either zone is invalid the answer is from with danger 0.
// The danger array needs an entry for each top zone.
std::int32_t World::NextOnSafeWay(std::int32_t from, std::int32_t to, const std::uint8_t* danger,
                                  std::int32_t step, std::int32_t& wayDanger) const {
  const std::int32_t count = TopZoneCount(), columns = TopZoneColumns();
  wayDanger = 0;
  if (from < 0 || from >= count || to < 0 || to >= count) return from;
  if (from == to) return to;
  // Costs must not be negative, or a zone could still get cheaper after it was settled.
  step = std::max<std::int32_t>(step, 0);
  std::vector<std::int64_t> cost(static_cast<std::size_t>(count), INT64_MAX);
  std::vector<std::int32_t> previous(static_cast<std::size_t>(count), -1);
  // Min-heap of (cost, zone): of equally cheap ways the lower zone number is settled first.
  std::vector<std::pair<std::int64_t, std::int32_t>> heap;
  auto later = [](const auto& a, const auto& b) { return a > b; };
  cost[from] = 0;
  heap.push_back({0, from});
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    auto [c, zone] = heap.back();
    heap.pop_back();
    // A zone is pushed again when a cheaper way to it is found; its older, dearer entries are
    // dropped here.
    if (c != cost[zone]) continue;
    if (zone == to) break;
    const std::int32_t x = zone % columns;
    // Left and right are checked against the row's ends, since zone - 1 would otherwise wrap to
    // the row above. Up and down need no check here: leaving the grid gives a number outside the
    // range tested below.
    const std::int32_t neighbours[4] = {zone - columns, x > 0 ? zone - 1 : -1,
                                        x + 1 < columns ? zone + 1 : -1, zone + columns};
    for (std::int32_t next : neighbours) {
      if (next < 0 || next >= count) continue;
      std::int64_t through = c + step + danger[next];
      if (through < cost[next]) {
        cost[next] = through;
        previous[next] = zone;
        heap.push_back({through, next});
        std::push_heap(heap.begin(), heap.end(), later);
      }
    }
  }
  std::int32_t zone = to;
  std::int64_t sum = 0;
  // Walks back from the goal until the zone reached directly from the start. For the way 0, 1, 2
  // with dangers 5 and 7 in zones 1 and 2, it adds 7, steps to 1, adds 5 after the loop and
  // returns 1 with 12. The grid is connected, so the chain always leads to the start.
  while (previous[zone] != from) {
    sum += danger[zone];
    zone = previous[zone];
  }
  sum += danger[zone];
  wayDanger = static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
  return zone;
}

bool World::CanProduce(int group) const {
  const Group& g = groups[group];
  return !g.units.empty() && time >= g.nextProduction;
}

// Spreads units over a 4 by 4 pattern, 20 apart, starting 60 from the producer on both axes. For k
// = 6 the offset is (100, 80); k = 16 falls on the place of k = 0 again.
Point World::PlaceBeside(const Unit& producer, std::int32_t k) const {
  const std::int64_t x = std::int64_t{producer.x} + 60 + k % 4 * 20;
  const std::int64_t y = std::int64_t{producer.y} + 60 + k / 4 % 4 * 20;
  return {static_cast<std::int32_t>(std::clamp<std::int64_t>(x, 0, MaxCoordinate)),
          static_cast<std::int32_t>(std::clamp<std::int64_t>(y, 0, MaxCoordinate))};
}

// The first unit of the group decides the nation and the place. The result is 0 if the group is
// empty or its waiting time is not over.
UnitId World::Produce(int producers, int type, int destination) {
  if (!CanProduce(producers)) return 0;
  Group& g = groups[static_cast<std::size_t>(producers)];
  const Unit& producer = units[static_cast<std::size_t>(g.units.front() - 1)];
  const Point at = PlaceBeside(producer, g.produced++);
  // A group without a positive period of its own uses the general one. Made at time 100 with
  // period 50, the next unit can come at 150.
  const std::int32_t period = g.productionPeriod > 0 ? g.productionPeriod : rules.productionPeriod;
  g.nextProduction =
      static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{time} + period, INT32_MAX));
  return MakeUnit(producer.nation, type, at.x, at.y, destination);
}

// Makes up to MaxProducedAtOnce units at once and returns how many. They join no group, and the
// waiting time that Produce keeps is neither tested nor changed.
std::int32_t World::ProduceAt(UnitId building, int type, std::int32_t amount) {
  const Unit* b = FindUnit(building);
  if (!b || !b->alive || amount <= 0) return 0;
  const Unit producer = *b;  // MakeUnit grows the units, which may move *b
  const std::int32_t n = std::min(amount, MaxProducedAtOnce);
  for (std::int32_t k = 0; k < n; ++k) {
    const Point at = PlaceBeside(producer, k);
    MakeUnit(producer.nation, type, at.x, at.y, -1);
  }
  return n;
}

// ---- Host timers ------------------------------------------------------------------------------

void World::RunTimer(std::int32_t timer, std::int32_t period) {
  if (timer < 0 || timer >= static_cast<std::int32_t>(timers.size())) return;
  // Past the largest game time the timer never runs out (the sum would wrap round below it).
  const std::int64_t end = std::min<std::int64_t>(std::int64_t{time} + period, INT32_MAX);
  // Starting a timer again replaces its former state, so TimerRunOutFirst can report the new run
  // too.
  timers[static_cast<std::size_t>(timer)] = {true, false, static_cast<std::int32_t>(end)};
}

// Stays true after the end is reached, until the timer is started again.
bool World::TimerRunOut(std::int32_t timer) const {
  if (timer < 0 || timer >= static_cast<std::int32_t>(timers.size())) return false;
  const HostTimer& t = timers[static_cast<std::size_t>(timer)];
  return t.running && time >= t.end;
}

// True once per run: the first call after the end sets reported, and later calls give false.
bool World::TimerRunOutFirst(std::int32_t timer) {
  if (!TimerRunOut(timer)) return false;
  HostTimer& t = timers[static_cast<std::size_t>(timer)];
  if (t.reported) return false;
  t.reported = true;
  return true;
}

// Fills the group with the living buildings of other nations, dropping its former members. AddUnit
// adds later buildings and KillAll removes fallen ones.
void World::SetBuildingCollector(std::int32_t nation, int group) {
  buildingCollectors[nation] = group;
  Group& g = groups[group];
  g.units.clear();
  for (const Unit& u : units)
    if (u.alive && u.building && u.nation != nation) g.units.push_back(u.id);
}

void World::InviteIntoBuilding(UnitId building, UnitId unit) {
  Unit* b = FindUnit(building);
  Unit* u = FindUnit(unit);
  // Room is not tested here: the building may fill up or empty while the unit walks, so Enter
  // decides on arrival.
  if (!b || !u || !b->alive || !b->building || !u->alive || u->building || u->inside) return;
  u->entering = building;
  u->hasOrder = true;
  ListMover(*u);
  u->orderX = b->x;
  u->orderY = b->y;
}

void World::Enter(Unit& u) {
  Unit& b = units[u.entering - 1];
  // Cleared before the tests, so a unit that is turned away does not try again.
  u.entering = 0;
  if (!b.alive || b.occupants >= b.capacity) return;  // a full building leaves it outside
  u.inside = b.id;
  battlefield_.Touch(static_cast<std::size_t>(u.id - 1));
  ++b.occupants;
  // Die subtracts the unit's attack again, so the sum stays right only if attack does not change
  // while the unit is inside.
  b.occupantAttack += u.attack;
}

void World::OrderRepair(int crew, UnitId building) {
  const Unit* b = FindUnit(building);
  if (!b || !b->alive || !b->building) return;
  for (UnitId id : groups[crew].units) {
    Unit& u = units[id - 1];
    if (u.building || u.inside) continue;
    // The fields are set here because Order would clear repairing.
    u.repairing = building;
    repairsPending_ = true;
    u.hasOrder = true;
    ListMover(u);
    u.orderX = b->x;
    u.orderY = b->y;
  }
}

void World::Repair() {
  if (!repairsPending_) return;
  // Cleared first and set again below if a living unit still has a repair job. Once none is found,
  // later ticks skip the scan until OrderRepair sets the flag.
  repairsPending_ = false;
  for (Unit& u : units) {
    if (!u.repairing || !u.alive) continue;
    repairsPending_ = true;
    Unit& b = units[u.repairing - 1];
    // The job ends when the building has fallen or is whole again, also if another unit finished
    // the repair.
    if (!b.alive || b.strength >= b.fullStrength) {
      u.repairing = 0;
      continue;
    }
    std::int64_t dx = b.x - u.x, dy = b.y - u.y;
    // Compares squares, so no root is needed: with reach 5, an offset of (3, 4) gives 25 and is
    // just within reach. Several units add up in the same tick, capped at full strength.
    if (dx * dx + dy * dy <= std::int64_t{rules.reach} * rules.reach)
      b.strength = std::min(b.fullStrength, b.strength + rules.repairPerTick);
  }
}

bool World::NationErased(std::int32_t nation) const {
  if (!TypesFresh()) RecountTypes();
  auto it = counts_.ofNation.find(nation);
  // CountUnit lowers an entry without removing it, so zero and a missing entry mean the same. A
  // nation that never had units counts as erased too.
  return it == counts_.ofNation.end() || it->second == 0;
}

// Takes out members that went into a building, which stay in their groups otherwise, along with
// the dead.
void World::CleanGroup(int group) {
  std::vector<UnitId>& members = groups[group].units;
  members.erase(std::remove_if(members.begin(), members.end(),
                               [this](UnitId id) {
                                 const Unit& u = units[id - 1];
                                 return !u.alive || u.inside;
                               }),
                members.end());
}

void World::RunScripts() {
  for (PlayerScript& s : scripts) {
    if (tick < s.nextOrder || s.group < 0) continue;
    // Set before the group is looked at, so an empty group also waits a full period. The minimum
    // of 1 keeps the next order in a later tick.
    s.nextOrder = tick + std::max<std::int32_t>(rules.scriptPeriod, 1);
    const std::vector<UnitId>& members = groups[s.group].units;
    if (members.empty()) continue;
    const std::int32_t own = units[members.front() - 1].nation;
    // Skips steps that have no target left. The index does not go back, so a cleared zone is not
    // visited again if enemies return to it.
    for (; s.current < s.steps.size(); ++s.current) {
      // The target of the step is the centre of what is left of it.
      const ScriptStep& step = s.steps[s.current];
      std::optional<Point> target;
      // A zone takes precedence over a group to hunt. A step with neither has no target and is
      // passed over.
      if (step.zone >= 0)
        target = EnemyCentre(ZoneCircle(step.zone), own);
      else if (step.hunt >= 0)
        target = Centre(step.hunt);
      if (!target) continue;
      OrderGroup(s.group, target->x, target->y);
      // The index stays on this step, so the next period aims again at the centre of what remains.
      break;
    }
  }
}

// Averages the living units of other nations inside the circle. An empty result tells RunScripts
// that the zone is cleared.
std::optional<Point> World::EnemyCentre(const Circle& circle, std::int32_t nation) const {
  std::int64_t sx = 0, sy = 0, n = 0;
  for (const Unit& u : units)
    if (u.alive && u.nation != nation && InCircle(u, circle)) {
      sx += u.x;
      sy += u.y;
      ++n;
    }
  if (n == 0) return std::nullopt;
  return Point{static_cast<std::int32_t>(sx / n), static_cast<std::int32_t>(sy / n)};
}

}  // namespace gamehost
