/*
 * Holds the rules by which units are made, ordered, moved, counted and killed, and advances them a
 * tick at a time in Step. A unit's id is its index plus one, and death leaves it in its place, so
 * ids stay good while groups and selections drop the dead. Zone counts, type counts, the list of
 * walkers and the battlefield are caches over the units, the first three stamped with the revision
 * they were made at. Code that changes a unit must therefore tell those it affects, through
 * CountUnit or CountStep, ListMover and Touch, and call Changed where the other methods do.
 */
#include "world/world.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gamehost {

// Rounds down: 24 gives 4 and 25 gives 5. Zero and negative values give 0.
std::int32_t IntegerSqrtBeyondTheMap(std::int64_t v) {
  if (v <= 0) return 0;
  // The floating-point root is within one of the answer; the integer steps make it exact, so
  // the result is the same on every platform whatever its floating-point unit rounds.
  std::int64_t r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(v)));
  while (r > 0 && r * r > v) --r;
  // Bounds the climb so that (r + 1) * (r + 1) cannot overflow.
  constexpr std::int64_t Largest = 3037000499;  // the root of the largest int64_t
  while (r < Largest && (r + 1) * (r + 1) <= v) ++r;
  return static_cast<std::int32_t>(r);
}

// The caches are reset first, since assigning a new World also replaces s_; the loaded state has
// to come after.
void World::Restore(WorldState state) {
  *this = World();  // no cache of the world before outlives it
  s_ = std::move(state);
}

void World::SetRules(const Rules& rules) {
  s_.rules = rules;  // no cache holds a rule: the battlefield takes the range at each round
}

int World::AddZone(Zone zone) {
  s_.zones.push_back(std::move(zone));  // the zone counts are made again for the new count
  return static_cast<int>(s_.zones.size()) - 1;
}

int World::AddMapGroup(Group g) {
  s_.groups.push_back(std::move(g));
  return static_cast<int>(s_.groups.size()) - 1;
}

// A unit already in the group keeps its place and is not listed twice.
void World::JoinGroup(int group, UnitId id) {
  AppendAbsent(s_.groups[static_cast<std::size_t>(group)].units, {id});
}

// Only the upper end is capped: a strength of 0 or less is stored as given, and the unit is not
// killed here. No Touch is needed, because strength plays no part in who strikes whom.
void World::SetStrength(UnitId id, std::int32_t strength) {
  if (Unit* u = EditUnit(id)) u->strength = std::min(strength, u->fullStrength);
}

void World::Teleport(UnitId id, std::int32_t x, std::int32_t y) {
  Unit* u = EditUnit(id);
  if (!u) return;
  // The old place is kept because the zone counts change by the difference between it and the new
  // one. A dead unit is in no count, so it is moved without any.
  const std::int32_t fromX = u->x, fromY = u->y;
  u->x = x;
  u->y = y;
  if (u->alive) {
    battlefield_.Touch(static_cast<std::size_t>(id - 1));
    if (CountsFresh()) CountStep(*u, fromX, fromY);
  }
  Changed();
}

namespace {
template <class T>
int IndexOf(const std::vector<T>& items, const std::string& name) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == name) return static_cast<int>(i);
  return -1;
}
}  // namespace

// Groups made at run time have no name and are passed over, so an empty name cannot find one. Of
// equal names the first wins.
int World::FindGroup(const std::string& name) const {
  for (std::size_t i = 0; i < s_.groups.size(); ++i)
    if (!s_.groups[i].dynamic && s_.groups[i].name == name) return static_cast<int>(i);
  return -1;
}

int World::FindZone(const std::string& name) const {
  for (std::size_t i = 0; i < s_.zones.size(); ++i)
    if (s_.zones[i].name == name) return static_cast<int>(i);
  return -1;
}

int World::FindUnitType(const std::string& code) const {
  return IndexOf(s_.unitTypes, code);
}
int World::FindUpgrade(const std::string& code) const {
  return IndexOf(s_.upgrades, code);
}

// The same code gives the same index each time, which units and the enabled table rely on as they
// keep the index, not the code.
int World::AddUnitType(const std::string& code) {
  int i = FindUnitType(code);
  if (i >= 0) return i;
  s_.unitTypes.push_back(code);
  return static_cast<int>(s_.unitTypes.size()) - 1;
}

int World::AddUpgrade(const std::string& code) {
  int i = FindUpgrade(code);
  if (i >= 0) return i;
  s_.upgrades.push_back(code);
  return static_cast<int>(s_.upgrades.size()) - 1;
}

int World::AddDynamicGroup() {
  Group g;
  g.dynamic = true;
  s_.groups.push_back(std::move(g));
  return static_cast<int>(s_.groups.size()) - 1;
}

int World::AddFormation(const std::string& name) {
  int i = IndexOf(s_.formations, name);
  if (i >= 0) return i;
  s_.formations.push_back(name);
  return static_cast<int>(s_.formations.size()) - 1;
}

// Starts an empty set of unit ids by raising the stamp, which spares clearing an entry for each
// unit. There is one set at a time: a new call forgets the marks of the last, so they must be read
// before it. The extra entry is there because ids start at 1.
void World::NewMarks() {
  marks_.resize(s_.units.size() + 1, 0);
  if (++mark_ == 0) {  // the stamps wrapped: clear them once
    std::fill(marks_.begin(), marks_.end(), 0);
    // Not 0, which is the value of an entry that was not marked.
    mark_ = 1;
  }
}

// Marks what is there, then adds what is not, in time linear in both lists and keeping their
// order. Appending {5, 7, 7} to {3, 5} gives {3, 5, 7}: marking as it goes also drops repeats
// within the source.
void World::AppendAbsent(std::vector<UnitId>& to, const std::vector<UnitId>& from) {
  NewMarks();
  for (UnitId id : to) Mark(id);
  for (UnitId id : from)
    if (!Marked(id)) {
      Mark(id);
      to.push_back(id);
    }
}

// The id and the alive flag given by the caller are overwritten. Growing the units may move them,
// so no pointer or reference to a unit may be used across this call.
UnitId World::AddUnit(Unit unit, int group) {
  unit.id = static_cast<UnitId>(s_.units.size()) + 1;
  unit.alive = true;
  s_.units.push_back(unit);
  if (group >= 0) s_.groups[group].units.push_back(unit.id);
  // Keeps the collector groups that SetBuildingCollector filled up to date: a new building joins
  // the group of each collecting nation except its own.
  if (unit.building)
    for (const auto& [nation, collector] : s_.buildingCollectors)
      if (nation != unit.nation) s_.groups[collector].units.push_back(unit.id);
  CountUnit(unit, unit.x, unit.y, +1);
  if (unit.hasOrder) ListMover(unit);
  battlefield_.Touch(static_cast<std::size_t>(unit.id - 1));
  Changed();
  return unit.id;
}

// Null for 0 and for ids past the last unit. A dead unit is still found, so callers that need a
// living one check for it.
Unit* World::EditUnit(UnitId id) {
  if (id < 1 || id > static_cast<UnitId>(s_.units.size())) return nullptr;
  return &s_.units[id - 1];
}

const Unit* World::FindUnit(UnitId id) const {
  if (id < 1 || id > static_cast<UnitId>(s_.units.size())) return nullptr;
  return &s_.units[id - 1];
}

// Takes one unit out of the counts and out of its building; KillAll does the groups and
// selections. The unit must be alive, since a second call would subtract it from the counts again.
void World::Die(Unit& u) {
  CountUnit(u, u.x, u.y, -1);
  u.alive = false;
  battlefield_.Touch(static_cast<std::size_t>(u.id - 1));
  // An occupant that dies gives back its room and the attack that Enter added.
  if (u.inside) {
    Unit& b = s_.units[u.inside - 1];
    --b.occupants;
    b.occupantAttack -= u.attack;
    u.inside = 0;
  }
  // When a building falls its living occupants are outside again and become fighters, so each is
  // touched. One that dies later in the same KillAll then has inside at 0 and leaves the fallen
  // building's numbers alone.
  if (u.building && u.occupants > 0) {
    for (Unit& o : s_.units)
      if (o.alive && o.inside == u.id) {
        o.inside = 0;
        battlefield_.Touch(static_cast<std::size_t>(o.id - 1));
      }
    u.occupants = 0;
    u.occupantAttack = 0;
  }
}

void World::Kill(UnitId id) {
  // KillAll does not check its ids, so an unknown or dead unit is stopped here.
  const Unit* u = FindUnit(id);
  if (u && u->alive) KillAll({id});
}

// The ids must be those of living units, each given once, because Die subtracts from the counts on
// each call.
void World::KillAll(const std::vector<UnitId>& ids) {
  if (ids.empty()) return;
  // A round of combat can kill thousands: one pass over the groups, not one per death.
  NewMarks();
  for (UnitId id : ids) {
    Die(s_.units[id - 1]);
    Mark(id);
  }
  auto died = [this](UnitId id) { return Marked(id); };
  // The members left keep their order, on which producers, scripts and positions in a group
  // depend.
  for (Group& g : s_.groups)
    g.units.erase(std::remove_if(g.units.begin(), g.units.end(), died), g.units.end());
  for (auto& [nation, selected] : s_.selections)
    selected.erase(std::remove_if(selected.begin(), selected.end(), died), selected.end());
  Changed();
}

const Unit* World::UnitAt(int group, std::int32_t position) const {
  const std::vector<UnitId>& members = s_.groups[static_cast<std::size_t>(group)].units;
  if (position < 0 || position >= static_cast<std::int32_t>(members.size())) return nullptr;
  return FindUnit(members[static_cast<std::size_t>(position)]);
}

// Strength, attack and speed come from the rules, and a place off the map is brought to its edge.
// As with AddUnit, references to units do not survive the call.
UnitId World::MakeUnit(std::int32_t nation, int type, std::int64_t x, std::int64_t y, int group) {
  Unit u;
  u.nation = nation;
  u.type = type;
  u.x = static_cast<std::int32_t>(std::clamp<std::int64_t>(x, 0, MaxCoordinate));
  u.y = static_cast<std::int32_t>(std::clamp<std::int64_t>(y, 0, MaxCoordinate));
  u.strength = u.fullStrength = s_.rules.producedStrength;
  u.attack = s_.rules.producedAttack;
  u.speed = s_.rules.producedSpeed;
  return AddUnit(u, group);
}

// Once the data is listed an unknown code gives -1; before that it is added and gets an index.
int World::UnitTypeNamed(const std::string& code) {
  int i = FindUnitType(code);
  return i >= 0 || s_.dataListed ? i : AddUnitType(code);
}

int World::UpgradeNamed(const std::string& code) {
  int i = FindUpgrade(code);
  return i >= 0 || s_.dataListed ? i : AddUpgrade(code);
}

void World::EnableUnitType(std::int32_t nation, int type, bool enabled) {
  // Disabling a type writes an entry of 0 rather than erasing it, so it can be told from a type
  // never set. Upgrades record just the disabled ones.
  s_.typeEnabled[{nation, type}] = enabled ? 1 : 0;
}

void World::EnableUpgrade(std::int32_t nation, int upgrade, bool enabled) {
  if (enabled)
    s_.upgradeDisabled.erase({nation, upgrade});
  else
    s_.upgradeDisabled.insert({nation, upgrade});
}

// ---- Orders -----------------------------------------------------------------------------------

void World::Order(UnitId id, std::int64_t x, std::int64_t y) {
  if (Unit* u = EditUnit(id)) Order(*u, x, y);
}

// A new order replaces whatever the unit was walking to, a building to enter or to repair too.
void World::Order(Unit& u, std::int64_t x, std::int64_t y) {
  // The dead, buildings and units inside one take no orders, so callers may order whole groups
  // without sorting these out.
  if (!u.alive || u.building || u.inside) return;
  u.hasOrder = true;
  ListMover(u);
  u.orderX = static_cast<std::int32_t>(std::clamp<std::int64_t>(x, 0, MaxCoordinate));
  u.orderY = static_cast<std::int32_t>(std::clamp<std::int64_t>(y, 0, MaxCoordinate));
  u.entering = 0;
  u.repairing = 0;
}

void World::OrderGroup(int group, std::int64_t x, std::int64_t y, std::int32_t nation) {
  for (UnitId id : s_.groups[static_cast<std::size_t>(group)].units) {
    Unit& u = s_.units[static_cast<std::size_t>(id - 1)];
    if (nation == AnyNation || u.nation == nation) Order(u, x, y);
  }
}

// Each unit is sent the same distance from where it stands, which keeps the group's shape, except
// that targets past the map's edge are clamped one by one.
void World::ShiftGroup(int group, std::int64_t dx, std::int64_t dy, std::int32_t nation) {
  for (UnitId id : s_.groups[static_cast<std::size_t>(group)].units) {
    Unit& u = s_.units[static_cast<std::size_t>(id - 1)];
    if (nation == AnyNation || u.nation == nation) Order(u, u.x + dx, u.y + dy);
  }
}

void World::StepGroupToward(int group, std::int32_t nation, std::int64_t x, std::int64_t y,
                            std::int32_t stride) {
  const std::optional<Point> c = Centre(group, nation);
  if (!c) return;
  std::int64_t dx = x - c->x, dy = y - c->y;
  const std::int32_t dist = IntegerSqrt(dx * dx + dy * dy);
  // Shortens the way to stride: from a centre 80 and 60 away, at distance 100, a stride of 30
  // gives 24 and 18. A negative stride counts as 0, and a target nearer than the stride is reached
  // in full.
  if (dist > stride && dist > 0) {
    dx = dx * std::max(stride, 0) / dist;
    dy = dy * std::max(stride, 0) / dist;
  }
  ShiftGroup(group, dx, dy, nation);
}

// Attackers are counted wherever they stand, enemies just inside the target, where living units of
// all other nations count. The flag outnumbered is set only along with an attack, so it is false
// when none is ordered.
bool World::Attack(int group, const Circle& target, std::int32_t nation, bool& outnumbered) {
  const std::int32_t attackers = GroupCountOf(group, nation);
  std::int32_t enemies = 0;
  for (const Unit& u : s_.units) enemies += u.alive && u.nation != nation && InCircle(u, target);
  const bool attack = attackers > 0 && enemies > 0;
  if (attack) OrderGroup(group, target.x, target.y, nation);
  outnumbered = attack && enemies > attackers;
  return attack;
}

// The mean place of the members, in 64-bit sums so that large groups cannot overflow. Without a
// matching member there is no centre, which callers must check.
std::optional<Point> World::Centre(int group, std::int32_t nation) const {
  std::int64_t sx = 0, sy = 0, n = 0;
  for (UnitId id : s_.groups[static_cast<std::size_t>(group)].units) {
    const Unit& u = s_.units[static_cast<std::size_t>(id - 1)];
    if (nation != AnyNation && u.nation != nation) continue;
    sx += u.x;
    sy += u.y;
    ++n;
  }
  if (n == 0) return std::nullopt;
  return Point{static_cast<std::int32_t>(sx / n), static_cast<std::int32_t>(sy / n)};
}

Circle World::ZoneCircle(int zone) const {
  const Zone& z = s_.zones[static_cast<std::size_t>(zone)];
  // The zone's index goes along so that CountInCircle can take the kept count instead of scanning
  // the units.
  return {z.x, z.y, z.radius, zone};
}

// ---- Counts and groups ------------------------------------------------------------------------

std::int32_t World::GroupCount(int group) const {
  return static_cast<std::int32_t>(s_.groups[group].units.size());
}

std::int32_t World::CountInCircle(std::int32_t x, std::int32_t y, std::int32_t radius,
                                  std::int32_t nation) const {
  std::int32_t n = 0;
  for (const Unit& u : s_.units) n += u.alive && u.nation == nation && InCircle(u, x, y, radius);
  return n;
}

// Needs no check for the living, since KillAll takes the dead out of the groups.
std::int32_t World::GroupCountOf(int group, std::int32_t nation) const {
  std::int32_t n = 0;
  for (UnitId id : s_.groups[static_cast<std::size_t>(group)].units)
    n += s_.units[static_cast<std::size_t>(id - 1)].nation == nation;
  return n;
}

std::int32_t World::GroupCountIn(int group, const Circle& circle) const {
  std::int32_t n = 0;
  for (UnitId id : s_.groups[static_cast<std::size_t>(group)].units)
    n += InCircle(s_.units[static_cast<std::size_t>(id - 1)], circle);
  return n;
}

std::int32_t World::CountInCircle(const Circle& circle, std::int32_t nation) const {
  if (circle.zone >= 0) return CountInZone(circle.zone, nation);
  return CountInCircle(circle.x, circle.y, circle.radius, nation);
}

// Builds the zone counts from nothing: a row of CachedNations counters for each zone, and a grid
// whose cells list the zones that may hold a point there. With the grid, counting a unit costs a
// look at the few zones near it rather than at all of them.
void World::Recount() const {
  Counts& c = counts_;
  c.zones = s_.zones.size();
  c.inZone.assign(s_.zones.size() * CachedNations, 0);
  // The cells cover the zones' bounding squares; a grid of at most 2^16 cells.
  std::int64_t minX = 0, minY = 0, maxX = -1, maxY = -1;
  for (const Zone& z : s_.zones) {
    const std::int64_t r = std::max<std::int32_t>(z.radius, 0);
    // True just for the first zone: the start values form an empty range, and a real one has maxX
    // at least minX as r is not negative.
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
    // Cells double until the spread fits: 100000 units make 390 steps of 256, too many, and 195 of
    // 512.
    int shift = 8;  // cells of 256 map units, or larger for a wide spread of zones
    while ((maxX - minX) >> shift >= 256 || (maxY - minY) >> shift >= 256) ++shift;
    const std::int64_t cell = std::int64_t{1} << shift;
    c.shift = shift;
    c.originX = static_cast<std::int32_t>(std::clamp<std::int64_t>(minX, INT32_MIN, INT32_MAX));
    c.originY = static_cast<std::int32_t>(std::clamp<std::int64_t>(minY, INT32_MIN, INT32_MAX));
    c.columns = static_cast<std::int32_t>((maxX - c.originX) / cell + 1);
    c.rows = static_cast<std::int32_t>((maxY - c.originY) / cell + 1);
    c.zonesNear.assign(static_cast<std::size_t>(c.columns) * c.rows, {});
    for (std::size_t i = 0; i < s_.zones.size(); ++i) {
      const Zone& z = s_.zones[i];
      const std::int64_t r = std::max<std::int32_t>(z.radius, 0);
      // Lists the zone in each cell its bounding square touches. With r = 300 and its left edge at
      // the origin it spans 0 to 600, so columns 0 to 2. The corners lie outside the circle, so
      // Holds still decides for each point.
      for (std::int64_t row = (z.y - r - c.originY) / cell; row <= (z.y + r - c.originY) / cell;
           ++row)
        for (std::int64_t col = (z.x - r - c.originX) / cell; col <= (z.x + r - c.originX) / cell;
             ++col)
          c.zonesNear[static_cast<std::size_t>(row * c.columns + col)].push_back(
              {z.x, z.y, std::int64_t{z.radius} * z.radius, i * CachedNations});
    }
  }
  counted_ = revision_;
  for (const Unit& u : s_.units)
    if (u.alive) CountInZones(u, u.x, u.y, +1, ZonesAt(u.x, u.y));
}

void World::RecountTypes() const {
  counts_.ofType.clear();
  counts_.ofNation.clear();
  for (const Unit& u : s_.units)
    if (u.alive) {
      // Type and nation in one key: type 2 and nation 3 give 2 * 2^32 + 3. Multiplying instead of
      // shifting keeps a type of -1 well defined.
      ++counts_.ofType[std::int64_t{u.type} * (std::int64_t{1} << 32) + u.nation];
      ++counts_.ofNation[u.nation];
    }
  typesCounted_ = revision_;
}

// Nations outside the cached range have no counters and are left out; CountInZone scans the units
// for them. A null list means no zone is near.
void World::CountInZones(const Unit& u, std::int32_t x, std::int32_t y, int change,
                         const std::vector<Counts::NearZone>* nearby) const {
  if (!nearby || u.nation < 0 || u.nation >= CachedNations) return;
  for (const Counts::NearZone& z : *nearby)
    if (z.Holds(x, y)) counts_.inZone[z.count + static_cast<std::size_t>(u.nation)] += change;
}

void World::CountStepNear(const Unit& u, std::int32_t fromX, std::int32_t fromY,
                          const std::vector<Counts::NearZone>* before,
                          const std::vector<Counts::NearZone>* after) const {
  // Different lists mean the step crossed into another cell, so the unit is taken out at the old
  // place and put in at the new one. Past this point both are the same list, which must not be
  // null.
  if (before != after) {
    CountInZones(u, fromX, fromY, -1, before);
    CountInZones(u, u.x, u.y, +1, after);
    return;
  }
  // A step within one cell, the most common near zones: only a zone it enters or leaves counts.
  if (u.nation < 0 || u.nation >= CachedNations) return;
  for (const Counts::NearZone& z : *before) {
    const bool was = z.Holds(fromX, fromY), is = z.Holds(u.x, u.y);
    if (was != is) counts_.inZone[z.count + static_cast<std::size_t>(u.nation)] += is ? 1 : -1;
  }
}

// Adjusts just the caches that are fresh. A stale one is made again from the units when next read,
// which will take this change in. Pass +1 for a unit that appears and -1 for one that goes.
void World::CountUnit(const Unit& u, std::int32_t x, std::int32_t y, int change) const {
  if (TypesFresh()) {
    counts_.ofType[std::int64_t{u.type} * (std::int64_t{1} << 32) + u.nation] += change;
    counts_.ofNation[u.nation] += change;
  }
  if (!CountsFresh()) return;
  CountInZones(u, x, y, change, ZonesAt(x, y));
}

std::int32_t World::CountInZone(int zone, std::int32_t nation) const {
  const Zone& z = s_.zones[zone];
  if (nation < 0 || nation >= CachedNations) return CountInCircle(z.x, z.y, z.radius, nation);
  // Tells Move that someone reads the counts, so that it goes on updating them.
  countsRead_ = true;
  if (!CountsFresh()) Recount();
  return counts_.inZone[static_cast<std::size_t>(zone) * CachedNations + nation];
}

std::int32_t World::CountOfType(int type, std::int32_t nation) const {
  if (!TypesFresh()) RecountTypes();
  // A search rather than an index, so that asking about an absent type adds no entry.
  auto it = counts_.ofType.find(std::int64_t{type} * (std::int64_t{1} << 32) + nation);
  return it == counts_.ofType.end() ? 0 : it->second;
}

std::int32_t World::CountOfType(int type, std::int32_t nation, const Circle& within) const {
  std::int32_t n = 0;
  for (const Unit& u : s_.units)
    n += u.alive && u.type == type && u.nation == nation && InCircle(u, within);
  return n;
}

void World::RemoveFromGroup(int group, std::int32_t position) {
  std::vector<UnitId>& members = s_.groups[static_cast<std::size_t>(group)].units;
  if (position >= 0 && position < static_cast<std::int32_t>(members.size()))
    members.erase(members.begin() + position);
}

void World::MoveGroupInto(int from, int to) {
  // Without this, a group moved into itself would gain nothing and then be cleared.
  if (from == to) return;
  std::vector<UnitId>& source = s_.groups[static_cast<std::size_t>(from)].units;
  std::vector<UnitId>& target = s_.groups[static_cast<std::size_t>(to)].units;
  AppendAbsent(target, source);
  source.clear();
}

// ---- Movement and combat ----------------------------------------------------------------------

void World::ListMover(const Unit& u) {
  if (moversAt_ != revision_) return;  // the list is made afresh anyway
  // Units may have been added since the list was made, so the flags grow with them.
  if (listed_.size() <= static_cast<std::size_t>(u.id)) listed_.resize(s_.units.size() + 1, false);
  if (listed_[static_cast<std::size_t>(u.id)]) return;
  listed_[static_cast<std::size_t>(u.id)] = true;
  // movers_ must stay in ascending ids. With 2 and 9 listed, 12 is appended but 5 waits in
  // joining_ for Move to merge it.
  if (!movers_.empty() && movers_.back() > u.id)
    joining_.push_back(u.id);  // merged in at the next step
  else
    movers_.push_back(u.id);
}

void World::Move() {
  // Nobody asked for a zone count since the last move, so the counts are marked stale, and walking
  // does not pay for updating them. The next CountInZone makes them again.
  if (!countsRead_) counted_ = ~std::uint64_t{0};
  countsRead_ = false;
  if (moversAt_ != revision_) {
    movers_.clear();
    joining_.clear();
    listed_.assign(s_.units.size() + 1, false);
    for (const Unit& u : s_.units)
      if (u.alive && u.hasOrder && !u.engaged && !u.inside) {
        movers_.push_back(u.id);
        listed_[static_cast<std::size_t>(u.id)] = true;
      }
    moversAt_ = revision_;
  }
  // Walk in unit order, as the rules say: who enters a building first gets the room.
  if (!joining_.empty()) {
    std::sort(joining_.begin(), joining_.end());
    merged_.resize(movers_.size() + joining_.size());
    std::merge(movers_.begin(), movers_.end(), joining_.begin(), joining_.end(), merged_.begin());
    movers_.swap(merged_);
    joining_.clear();
  }
  const bool fresh = CountsFresh();
  bool moved = false;
  // The list is compacted as it is walked: kept never passes the place being read, so no id is
  // overwritten before its turn.
  std::size_t kept = 0;
  for (UnitId id : movers_) {
    Unit& u = s_.units[static_cast<std::size_t>(id - 1)];
    if (u.alive && u.hasOrder && !u.engaged && !u.inside) {
      const std::int32_t fromX = u.x, fromY = u.y;
      std::int64_t dx = u.orderX - u.x, dy = u.orderY - u.y;
      std::int32_t dist = IntegerSqrt(dx * dx + dy * dy);
      // The distance is rounded down, so a unit 2 and 2 away (8, root 2) arrives with speed 2. It
      // is put exactly on the target.
      if (dist <= u.speed) {
        u.x = u.orderX;
        u.y = u.orderY;
        u.hasOrder = false;
        if (u.entering) Enter(u);
      } else {
        // Multiplies before dividing to keep the fraction: 300 and 400 away at speed 2 gives 600 /
        // 500 and 800 / 500, a step of 1 and 1. Quotients are cut toward zero.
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
      // A slow unit's step may be cut to nothing; then neither the battlefield nor the counts have
      // anything to learn.
      if (u.x != fromX || u.y != fromY) {
        battlefield_.Touch(static_cast<std::size_t>(id - 1));
        if (fresh) CountStep(u, fromX, fromY);
      }
      moved = true;
    }
    // An engaged unit with an order stays listed although it stood still. One that arrived is
    // unlisted, so that ListMover can take it again.
    if (u.alive && u.hasOrder)
      movers_[kept++] = id;
    else
      listed_[static_cast<std::size_t>(id)] = false;
  }
  movers_.resize(kept);
  if (moved) Changed();
}

void World::Fight() {
  if (s_.rules.combatRange <= 0) return;
  // A revision other than the one after the last round means the units may have changed in ways
  // Touch was not told of, so the battlefield must forget what it kept.
  if (foughtAt_ != revision_) battlefield_.Reset();
  battlefield_.Round(s_.units, s_.rules.combatRange, dead_);
  // The dead are removed after the whole round, so a unit that falls in it has still struck its
  // blow.
  KillAll(dead_);
  foughtAt_ = revision_;
  // The engaged stand until the next round: the walkers are listed afresh.
  moversAt_ = ~std::uint64_t{0};
}

// Combat comes before movement so that units it engages stand still in the same tick. With a
// combat period of 5 the rounds fall in ticks 4, 9 and 14; a period of 0 or less means none and
// keeps the remainder from dividing by zero.
void World::Step() {
  RunScripts();
  if (s_.rules.combatPeriod > 0 && (s_.tick + 1) % s_.rules.combatPeriod == 0) Fight();
  Move();
  Repair();
  // The game time stops at the largest value it can hold rather than wrap into the past.
  s_.time = static_cast<std::int32_t>(
      std::min<std::int64_t>(std::int64_t{s_.time} + s_.rules.timePerTick, INT32_MAX));
  ++s_.tick;
}

// ---- Mission rules ----------------------------------------------------------------------------

void World::SetBuildingCollector(std::int32_t nation, int group) {
  s_.buildingCollectors[nation] = group;
  Group& g = s_.groups[group];
  // The group is emptied of whatever it held and filled with the buildings standing now; AddUnit
  // adds later ones and KillAll removes the fallen.
  g.units.clear();
  for (const Unit& u : s_.units)
    if (u.alive && u.building && u.nation != nation) g.units.push_back(u.id);
}

void World::InviteIntoBuilding(UnitId building, UnitId unit) {
  Unit* b = EditUnit(building);
  Unit* u = EditUnit(unit);
  if (!b || !u || !b->alive || !b->building || !u->alive || u->building || u->inside) return;
  // Set directly, because Order would clear entering. Room is not checked until the unit arrives,
  // when Enter decides.
  u->entering = building;
  u->hasOrder = true;
  ListMover(*u);
  u->orderX = b->x;
  u->orderY = b->y;
}

// Called on arrival, with entering set. It is cleared first, so a unit turned away does not try
// again.
void World::Enter(Unit& u) {
  Unit& b = s_.units[u.entering - 1];
  u.entering = 0;
  if (!b.alive || b.occupants >= b.capacity) return;  // a full building leaves it outside
  u.inside = b.id;
  battlefield_.Touch(static_cast<std::size_t>(u.id - 1));
  ++b.occupants;
  // Die subtracts the same attack when the occupant falls, so attack must not change while a unit
  // is inside.
  b.occupantAttack += u.attack;
}

void World::OrderRepair(int crew, UnitId building) {
  const Unit* b = FindUnit(building);
  if (!b || !b->alive || !b->building) return;
  for (UnitId id : s_.groups[crew].units) {
    Unit& u = s_.units[id - 1];
    if (u.building || u.inside) continue;
    u.repairing = building;
    // Makes Repair look at the units at all; without it the job would not be noticed.
    repairsPending_ = true;
    u.hasOrder = true;
    ListMover(u);
    u.orderX = b->x;
    u.orderY = b->y;
  }
}

void World::Repair() {
  if (!repairsPending_) return;
  // Cleared, then set again by any living unit that has a job. After the last job ends one more
  // pass finds none, and from then on the scan is skipped.
  repairsPending_ = false;
  for (Unit& u : s_.units) {
    if (!u.repairing || !u.alive) continue;
    repairsPending_ = true;
    Unit& b = s_.units[u.repairing - 1];
    // The job ends when the building has fallen or is whole.
    if (!b.alive || b.strength >= b.fullStrength) {
      u.repairing = 0;
      continue;
    }
    // Squares are compared, so no root is needed: with a reach of 30, a unit 18 and 24 away (900)
    // is just near enough. Several units add up, capped at full strength.
    std::int64_t dx = b.x - u.x, dy = b.y - u.y;
    if (dx * dx + dy * dy <= std::int64_t{s_.rules.reach} * s_.rules.reach)
      b.strength = std::min(b.fullStrength, b.strength + s_.rules.repairPerTick);
  }
}

bool World::NationErased(std::int32_t nation) const {
  if (!TypesFresh()) RecountTypes();
  auto it = counts_.ofNation.find(nation);
  // A count lowered to 0 keeps its entry, so both cases mean erased. A nation that never had a
  // unit counts as erased too.
  return it == counts_.ofNation.end() || it->second == 0;
}

// Drops units inside a building as well as the dead. They do not rejoin the group when they come
// out.
void World::CleanGroup(int group) {
  std::vector<UnitId>& members = s_.groups[group].units;
  members.erase(std::remove_if(members.begin(), members.end(),
                               [this](UnitId id) {
                                 const Unit& u = s_.units[id - 1];
                                 return !u.alive || u.inside;
                               }),
                members.end());
}

// Sends each script's group toward its current step once a period. The first member's nation
// decides who the enemy is, and an empty group waits for its next turn.
void World::RunScripts() {
  for (PlayerScript& s : s_.scripts) {
    if (s_.tick < s.nextOrder || s.group < 0) continue;
    s.nextOrder = s_.tick + std::max<std::int32_t>(s_.rules.scriptPeriod, 1);
    const std::vector<UnitId>& members = s_.groups[s.group].units;
    if (members.empty()) continue;
    const std::int32_t own = s_.units[members.front() - 1].nation;
    // The place in the steps is kept between calls: a step without a target is passed for good,
    // even if enemies come back to its zone later. When the steps run out, no more orders are
    // given.
    for (; s.current < s.steps.size(); ++s.current) {
      // The target of the step is the centre of what is left of it.
      const ScriptStep& step = s.steps[s.current];
      std::optional<Point> target;
      if (step.zone >= 0)
        target = EnemyCentre(ZoneCircle(step.zone), own);
      else if (step.hunt >= 0)
        target = Centre(step.hunt);
      if (!target) continue;
      OrderGroup(s.group, target->x, target->y);
      break;
    }
  }
}

// The mean place of living units of other nations in the circle. No result tells RunScripts that
// the zone is cleared.
std::optional<Point> World::EnemyCentre(const Circle& circle, std::int32_t nation) const {
  std::int64_t sx = 0, sy = 0, n = 0;
  for (const Unit& u : s_.units)
    if (u.alive && u.nation != nation && InCircle(u, circle)) {
      sx += u.x;
      sy += u.y;
      ++n;
    }
  if (n == 0) return std::nullopt;
  return Point{static_cast<std::int32_t>(sx / n), static_cast<std::int32_t>(sy / n)};
}

}  // namespace gamehost
