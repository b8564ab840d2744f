#include "world/world.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gamehost {

std::int32_t IntegerSqrt(std::int64_t v) {
  if (v <= 0) return 0;
  // The floating-point root is within one of the answer; the integer steps make it exact, so
  // the result is the same on every platform whatever its floating-point unit rounds.
  std::int64_t r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(v)));
  while (r > 0 && r * r > v) --r;
  constexpr std::int64_t Largest = 3037000499;  // the root of the largest int64_t
  while (r < Largest && (r + 1) * (r + 1) <= v) ++r;
  return static_cast<std::int32_t>(r);
}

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

int World::AddFormation(const std::string& name) {
  int i = IndexOf(formations, name);
  if (i >= 0) return i;
  formations.push_back(name);
  return static_cast<int>(formations.size()) - 1;
}

void World::Select(std::int32_t nation, const std::vector<UnitId>& chosen, bool add) {
  std::vector<UnitId>& selected = selections[nation];
  if (!add) selected.clear();
  for (UnitId id : chosen)
    if (std::find(selected.begin(), selected.end(), id) == selected.end()) selected.push_back(id);
}

UnitId World::AddUnit(Unit unit, int group) {
  unit.id = static_cast<UnitId>(units.size()) + 1;
  unit.alive = true;
  units.push_back(unit);
  if (group >= 0) groups[group].units.push_back(unit.id);
  if (unit.building)
    for (const auto& [nation, collector] : buildingCollectors)
      if (nation != unit.nation) groups[collector].units.push_back(unit.id);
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

void World::Kill(UnitId id) {
  Unit* u = FindUnit(id);
  if (!u || !u->alive) return;
  u->alive = false;
  for (Group& g : groups)
    g.units.erase(std::remove(g.units.begin(), g.units.end(), id), g.units.end());
  for (auto& [nation, selected] : selections)
    selected.erase(std::remove(selected.begin(), selected.end(), id), selected.end());
  if (u->inside) {
    Unit& b = units[u->inside - 1];
    --b.occupants;
    b.occupantAttack -= u->attack;
    u->inside = 0;
  }
  if (u->building && u->occupants > 0) {
    for (Unit& o : units)
      if (o.alive && o.inside == id) o.inside = 0;
    u->occupants = 0;
    u->occupantAttack = 0;
  }
  ++revision;
}

const Unit* World::UnitAt(int group, std::int32_t position) const {
  const std::vector<UnitId>& members = groups[static_cast<std::size_t>(group)].units;
  if (position < 0 || position >= static_cast<std::int32_t>(members.size())) return nullptr;
  return FindUnit(members[static_cast<std::size_t>(position)]);
}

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

int World::UnitTypeNamed(const std::string& code) {
  int i = FindUnitType(code);
  return i >= 0 || dataListed ? i : AddUnitType(code);
}

int World::UpgradeNamed(const std::string& code) {
  int i = FindUpgrade(code);
  return i >= 0 || dataListed ? i : AddUpgrade(code);
}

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
  if (!u.alive || u.building || u.inside) return;
  u.hasOrder = true;
  u.orderX = static_cast<std::int32_t>(std::clamp<std::int64_t>(x, 0, MaxCoordinate));
  u.orderY = static_cast<std::int32_t>(std::clamp<std::int64_t>(y, 0, MaxCoordinate));
  u.entering = 0;
  u.repairing = 0;
}

void World::OrderGroup(int group, std::int64_t x, std::int64_t y, std::int32_t nation) {
  for (UnitId id : groups[static_cast<std::size_t>(group)].units) {
    Unit& u = units[static_cast<std::size_t>(id - 1)];
    if (nation == AnyNation || u.nation == nation) Order(u, x, y);
  }
}

void World::ShiftGroup(int group, std::int64_t dx, std::int64_t dy, std::int32_t nation) {
  for (UnitId id : groups[static_cast<std::size_t>(group)].units) {
    Unit& u = units[static_cast<std::size_t>(id - 1)];
    if (nation == AnyNation || u.nation == nation) Order(u, u.x + dx, u.y + dy);
  }
}

void World::StepGroupToward(int group, std::int32_t nation, std::int64_t x, std::int64_t y,
                            std::int32_t stride) {
  const std::optional<Point> c = Centre(group, nation);
  if (!c) return;
  std::int64_t dx = x - c->x, dy = y - c->y;
  const std::int32_t dist = IntegerSqrt(dx * dx + dy * dy);
  if (dist > stride && dist > 0) {
    dx = dx * std::max(stride, 0) / dist;
    dy = dy * std::max(stride, 0) / dist;
  }
  ShiftGroup(group, dx, dy, nation);
}

bool World::Attack(int group, const Circle& target, std::int32_t nation, bool& outnumbered) {
  const std::int32_t attackers = GroupCountOf(group, nation);
  std::int32_t enemies = 0;
  for (const Unit& u : units) enemies += u.alive && u.nation != nation && InCircle(u, target);
  const bool attack = attackers > 0 && enemies > 0;
  if (attack) OrderGroup(group, target.x, target.y, nation);
  outnumbered = attack && enemies > attackers;
  return attack;
}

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

std::int32_t World::CountInCircle(const Circle& circle, std::int32_t nation) const {
  if (circle.zone >= 0) return CountInZone(circle.zone, nation);
  return CountInCircle(circle.x, circle.y, circle.radius, nation);
}

std::int32_t World::CountInZone(int zone, std::int32_t nation) const {
  const Zone& z = zones[zone];
  if (nation < 0 || nation >= CachedNations) return CountInCircle(z.x, z.y, z.radius, nation);
  if (zoneCacheRevision_ != revision || zoneCache_.size() != zones.size() * CachedNations) {
    zoneCache_.assign(zones.size() * CachedNations, -1);
    zoneCacheRevision_ = revision;
  }
  if (zoneCache_[zone * CachedNations + nation] < 0) {
    // One pass over the units counts every zone for every nation: a battle asks for all of
    // them in turn, each tick.
    std::fill(zoneCache_.begin(), zoneCache_.end(), 0);
    for (const Unit& u : units) {
      if (!u.alive || u.nation < 0 || u.nation >= CachedNations) continue;
      for (std::size_t i = 0; i < zones.size(); ++i) {
        const Zone& c = zones[i];
        std::int64_t dx = u.x - c.x, dy = u.y - c.y;
        if (dx * dx + dy * dy <= std::int64_t{c.radius} * c.radius)
          ++zoneCache_[i * CachedNations + static_cast<std::size_t>(u.nation)];
      }
    }
  }
  return zoneCache_[zone * CachedNations + nation];
}

std::int32_t World::CountOfType(int type, std::int32_t nation) const {
  std::int32_t n = 0;
  for (const Unit& u : units) n += u.alive && u.type == type && u.nation == nation;
  return n;
}

std::int32_t World::CountOfType(int type, std::int32_t nation, const Circle& within) const {
  std::int32_t n = 0;
  for (const Unit& u : units)
    n += u.alive && u.type == type && u.nation == nation && InCircle(u, within);
  return n;
}

void World::RemoveFromGroup(int group, std::int32_t position) {
  std::vector<UnitId>& members = groups[static_cast<std::size_t>(group)].units;
  if (position >= 0 && position < static_cast<std::int32_t>(members.size()))
    members.erase(members.begin() + position);
}

void World::MoveGroupInto(int from, int to) {
  if (from == to) return;
  std::vector<UnitId>& source = groups[static_cast<std::size_t>(from)].units;
  std::vector<UnitId>& target = groups[static_cast<std::size_t>(to)].units;
  for (UnitId id : source)
    if (std::find(target.begin(), target.end(), id) == target.end()) target.push_back(id);
  source.clear();
}

// ---- Selections -------------------------------------------------------------------------------

void World::SelectGroup(int group, bool add) {
  std::map<std::int32_t, std::vector<UnitId>> byNation;
  for (UnitId id : groups[static_cast<std::size_t>(group)].units)
    byNation[units[static_cast<std::size_t>(id - 1)].nation].push_back(id);
  for (const auto& [nation, chosen] : byNation) Select(nation, chosen, add);
}

std::vector<UnitId> World::UnitsOfType(int type, std::int32_t nation, const Circle* within) const {
  std::vector<UnitId> out;
  for (const Unit& u : units) {
    if (!u.alive || u.inside || u.type != type || u.nation != nation) continue;
    if (within && !InCircle(u, *within)) continue;
    out.push_back(u.id);
  }
  return out;
}

std::int32_t World::SaveSelection(std::int32_t nation, int group, bool add) {
  std::vector<UnitId>& members = groups[static_cast<std::size_t>(group)].units;
  if (!add) members.clear();
  for (UnitId id : selections[nation])
    if (std::find(members.begin(), members.end(), id) == members.end()) members.push_back(id);
  return static_cast<std::int32_t>(members.size());
}

void World::SendSelection(std::int32_t nation, std::int32_t x, std::int32_t y) {
  auto it = selections.find(nation);
  if (it == selections.end()) return;
  for (UnitId id : it->second) Order(units[static_cast<std::size_t>(id - 1)], x, y);
}

// ---- Movement and combat ----------------------------------------------------------------------

void World::Move() {
  bool moved = false;
  for (Unit& u : units) {
    if (!u.alive || !u.hasOrder || u.engaged || u.inside) continue;
    std::int64_t dx = u.orderX - u.x, dy = u.orderY - u.y;
    std::int32_t dist = IntegerSqrt(dx * dx + dy * dy);
    if (dist <= u.speed) {
      u.x = u.orderX;
      u.y = u.orderY;
      u.hasOrder = false;
      if (u.entering) Enter(u);
    } else {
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
  // Bucket the living units by nation into square cells of the combat range: an enemy in range
  // is then in the unit's own cell or one of its eight neighbours, and a unit searches only the
  // other nations' buckets. An entry carries what the search reads, so that it runs over one
  // array.
  struct Entry {
    std::int32_t nation;
    std::int64_t cell;
    std::int32_t index, x, y;
  };
  // Keys in (column, row) order, rows in order within a column even below zero: the three cells
  // of a column next to a unit are one run of keys.
  auto cellOf = [](std::int32_t cx, std::int32_t cy) {
    return std::int64_t{cx} * (std::int64_t{1} << 32) +
           static_cast<std::int64_t>(static_cast<std::uint32_t>(cy) ^ 0x80000000u);
  };
  auto floorDiv = [](std::int32_t a, std::int32_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
  };
  std::vector<Entry> cells;
  cells.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const Unit& u = units[i];
    if (u.alive && !u.inside)
      cells.push_back({u.nation, cellOf(floorDiv(u.x, range), floorDiv(u.y, range)),
                       static_cast<std::int32_t>(i), u.x, u.y});
  }
  std::sort(cells.begin(), cells.end(), [](const Entry& a, const Entry& b) {
    if (a.nation != b.nation) return a.nation < b.nation;
    return a.cell != b.cell ? a.cell < b.cell : a.index < b.index;
  });
  struct Bucket {
    std::int32_t nation;
    std::size_t begin, end;
  };
  std::vector<Bucket> buckets;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (buckets.empty() || buckets.back().nation != cells[i].nation)
      buckets.push_back({cells[i].nation, i, i});
    buckets.back().end = i + 1;
  }
  // Blows add up in 64 bits: thousands of strong units on one target pass 32 bits.
  std::vector<std::int64_t> damage(units.size(), 0);
  const std::int64_t range2 = std::int64_t{range} * range;
  for (const Entry& e : cells) {
    Unit& u = units[e.index];
    std::int32_t cx = floorDiv(u.x, range), cy = floorDiv(u.y, range);
    std::int32_t best = -1;
    std::int64_t bestD2 = 0;
    for (const Bucket& b : buckets) {
      if (b.nation == u.nation) continue;
      const auto end = cells.begin() + static_cast<std::ptrdiff_t>(b.end);
      for (std::int32_t ox = -1; ox <= 1; ++ox) {
        const std::int64_t first = cellOf(cx + ox, cy - 1), last = cellOf(cx + ox, cy + 1);
        auto it = std::lower_bound(cells.begin() + static_cast<std::ptrdiff_t>(b.begin), end, first,
                                   [](const Entry& a, std::int64_t k) { return a.cell < k; });
        for (; it != end && it->cell <= last; ++it) {
          std::int64_t dx = it->x - u.x, dy = it->y - u.y, d2 = dx * dx + dy * dy;
          if (d2 > range2) continue;
          if (best < 0 || d2 < bestD2 || (d2 == bestD2 && it->index < best)) {
            best = it->index;
            bestD2 = d2;
          }
        }
      }
    }
    u.engaged = best >= 0;
    if (best >= 0) damage[best] += u.attack + u.occupantAttack;
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (damage[i] == 0) continue;
    const std::int64_t left = units[i].strength - damage[i];
    units[i].strength = static_cast<std::int32_t>(std::max<std::int64_t>(left, INT32_MIN));
    if (left <= 0) Kill(units[i].id);
  }
}

void World::Step() {
  RunScripts();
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
  const std::int32_t size = std::max<std::int32_t>(rules.topZoneSize, 1);
  return std::max<std::int32_t>((rules.mapWidth + size - 1) / size, 1);
}

std::int32_t World::TopZoneCount() const {
  const std::int32_t size = std::max<std::int32_t>(rules.topZoneSize, 1);
  return TopZoneColumns() * std::max<std::int32_t>((rules.mapHeight + size - 1) / size, 1);
}

std::int32_t World::TopZoneAt(std::int32_t x, std::int32_t y) const {
  const std::int32_t size = std::max<std::int32_t>(rules.topZoneSize, 1);
  const std::int32_t columns = TopZoneColumns(), rows = TopZoneCount() / columns;
  const std::int32_t col = std::clamp<std::int32_t>(x / size, 0, columns - 1);
  const std::int32_t row = std::clamp<std::int32_t>(y / size, 0, rows - 1);
  return row * columns + col;
}

bool World::TopZoneCentre(std::int32_t zone, std::int32_t& x, std::int32_t& y) const {
  if (zone < 0 || zone >= TopZoneCount()) return false;
  const std::int32_t size = std::max<std::int32_t>(rules.topZoneSize, 1);
  x = zone % TopZoneColumns() * size + size / 2;
  y = zone / TopZoneColumns() * size + size / 2;
  return true;
}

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
      if (table[r] == 0) continue;
      std::int64_t ring = 0;  // enemy units exactly r top zones away (the larger of the two steps)
      for (std::int32_t y = std::max(cy - r, 0); y <= std::min(cy + r, rows - 1); ++y)
        for (std::int32_t x = std::max(cx - r, 0); x <= std::min(cx + r, columns - 1); ++x)
          if (std::max(std::abs(x - cx), std::abs(y - cy)) == r) ring += enemies[y * columns + x];
      danger += ring * table[r];
    }
    map[c] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(danger, 0, 255));
  }
}

std::int32_t World::NextOnSafeWay(std::int32_t from, std::int32_t to, const std::uint8_t* danger,
                                  std::int32_t step, std::int32_t& wayDanger) const {
  const std::int32_t count = TopZoneCount(), columns = TopZoneColumns();
  wayDanger = 0;
  if (from < 0 || from >= count || to < 0 || to >= count) return from;
  if (from == to) return to;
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
    if (c != cost[zone]) continue;
    if (zone == to) break;
    const std::int32_t x = zone % columns;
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

Point World::PlaceBeside(const Unit& producer, std::int32_t k) const {
  const std::int64_t x = std::int64_t{producer.x} + 60 + k % 4 * 20;
  const std::int64_t y = std::int64_t{producer.y} + 60 + k / 4 % 4 * 20;
  return {static_cast<std::int32_t>(std::clamp<std::int64_t>(x, 0, MaxCoordinate)),
          static_cast<std::int32_t>(std::clamp<std::int64_t>(y, 0, MaxCoordinate))};
}

UnitId World::Produce(int producers, int type, int destination) {
  if (!CanProduce(producers)) return 0;
  Group& g = groups[static_cast<std::size_t>(producers)];
  const Unit& producer = units[static_cast<std::size_t>(g.units.front() - 1)];
  const Point at = PlaceBeside(producer, g.produced++);
  const std::int32_t period = g.productionPeriod > 0 ? g.productionPeriod : rules.productionPeriod;
  g.nextProduction =
      static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{time} + period, INT32_MAX));
  return MakeUnit(producer.nation, type, at.x, at.y, destination);
}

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
  timers[static_cast<std::size_t>(timer)] = {true, false, static_cast<std::int32_t>(end)};
}

bool World::TimerRunOut(std::int32_t timer) const {
  if (timer < 0 || timer >= static_cast<std::int32_t>(timers.size())) return false;
  const HostTimer& t = timers[static_cast<std::size_t>(timer)];
  return t.running && time >= t.end;
}

bool World::TimerRunOutFirst(std::int32_t timer) {
  if (!TimerRunOut(timer)) return false;
  HostTimer& t = timers[static_cast<std::size_t>(timer)];
  if (t.reported) return false;
  t.reported = true;
  return true;
}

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
  if (!b || !u || !b->alive || !b->building || !u->alive || u->building || u->inside) return;
  u->entering = building;
  u->hasOrder = true;
  u->orderX = b->x;
  u->orderY = b->y;
}

void World::Enter(Unit& u) {
  Unit& b = units[u.entering - 1];
  u.entering = 0;
  if (!b.alive || b.occupants >= b.capacity) return;  // a full building leaves it outside
  u.inside = b.id;
  ++b.occupants;
  b.occupantAttack += u.attack;
}

void World::OrderRepair(int crew, UnitId building) {
  const Unit* b = FindUnit(building);
  if (!b || !b->alive || !b->building) return;
  for (UnitId id : groups[crew].units) {
    Unit& u = units[id - 1];
    if (u.building || u.inside) continue;
    u.repairing = building;
    repairsPending_ = true;
    u.hasOrder = true;
    u.orderX = b->x;
    u.orderY = b->y;
  }
}

void World::Repair() {
  if (!repairsPending_) return;
  repairsPending_ = false;
  for (Unit& u : units) {
    if (!u.repairing || !u.alive) continue;
    repairsPending_ = true;
    Unit& b = units[u.repairing - 1];
    if (!b.alive || b.strength >= b.fullStrength) {
      u.repairing = 0;
      continue;
    }
    std::int64_t dx = b.x - u.x, dy = b.y - u.y;
    if (dx * dx + dy * dy <= std::int64_t{rules.reach} * rules.reach)
      b.strength = std::min(b.fullStrength, b.strength + rules.repairPerTick);
  }
}

bool World::NationErased(std::int32_t nation) const {
  for (const Unit& u : units)
    if (u.alive && u.nation == nation) return false;
  return true;
}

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
    s.nextOrder = tick + std::max<std::int32_t>(rules.scriptPeriod, 1);
    const std::vector<UnitId>& members = groups[s.group].units;
    if (members.empty()) continue;
    const std::int32_t own = units[members.front() - 1].nation;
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
