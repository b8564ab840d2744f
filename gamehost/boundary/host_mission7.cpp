// The scripting functions of mission7's opponent: group walks and records, orders, top zones and
// the danger map, host timers and the mission's flow, over the world of world.h.
//
// Out-parameters the host writes (centres, flags, scores) show as the call's result in the
// transcript; buffers the module hands over show by their address ordinal ("@N").
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "boundary/host.h"
#include "host_mission7.h"

using gamehost::Group;
using gamehost::Host;
using gamehost::HostCall;
using gamehost::RefKind;
using gamehost::RefValue;
using gamehost::Unit;
using gamehost::UnitId;
using gamehost::World;

namespace {

// Carries out a mission's requests on groups, zones, production, selections, orders, timers and
// the danger map. Arguments go into a HostCall first, Host then resolves references to indexes or
// circles, and the world applies the rule; answers return through the call so that the transcript
// shows them. Some calls build on earlier ones: the selection functions fill a nation's selection,
// which SaveSelectedUnits and SelSendTo then use, and the map filled by CreateDangerMap is the
// kind of buffer FindNextZoneOnTheSafeWay reads. References that fail to resolve give zero, a
// default point or no action.
constexpr std::size_t UnitInfoSize = 44;
// Both sizes are byte counts that the info functions clear in the module's buffer, so the buffer
// must be at least that long even though only a few fields are filled afterwards.
constexpr std::size_t BuildingInfoSize = 24;

// A zone reference or a point record, as a circle; false for anything else.
bool CircleOf(const Host& h, const HostObjectRef* ref, std::int32_t& x, std::int32_t& y,
              std::int32_t& radius) {
  RefValue v = gamehost::ReadRef(ref);
  if (v.kind == RefKind::Point) {
    x = v.x;
    y = v.y;
    radius = v.radius;
    return true;
  }
  int z = h.ZoneOf(ref);
  if (z < 0) return false;
  const gamehost::Zone& zone = h.world.zones[static_cast<std::size_t>(z)];
  x = zone.x;
  y = zone.y;
  radius = zone.radius;
  return true;
}

// Writes the low byte first and drops everything above 16 bits: 0x12345 is stored as 45 23.
// Callers that want a limit instead of a wrapped value must clamp first.
void StoreLe16(unsigned char* b, std::uint32_t v) {
  b[0] = static_cast<unsigned char>(v);
  b[1] = static_cast<unsigned char>(v >> 8);
}

std::string Pair(std::int32_t x, std::int32_t y) {
  return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

// A new order replaces whatever the unit was walking to, a building to enter or to repair too.
void OrderUnit(Unit& u, std::int32_t x, std::int32_t y) {
  if (u.building || u.inside) return;
  u.hasOrder = true;
  u.orderX = std::clamp<std::int32_t>(x, 0, 65535);
  u.orderY = std::clamp<std::int32_t>(y, 0, 65535);
  u.entering = 0;
  u.repairing = 0;
}

// The centre of the group's units of the nation (every nation for -1); false when it has none.
bool CentreOf(const World& w, const Group& g, std::int32_t nation, std::int32_t& x,
              std::int32_t& y) {
  std::int64_t sx = 0, sy = 0, n = 0;
  for (UnitId id : g.units) {
    const Unit& u = w.units[static_cast<std::size_t>(id - 1)];
    if (nation >= 0 && u.nation != nation) continue;
    sx += u.x;
    sy += u.y;
    ++n;
  }
  if (n == 0) return false;
  x = static_cast<std::int32_t>(sx / n);
  y = static_cast<std::int32_t>(sy / n);
  return true;
}

gamehost::HostTimer* TimerOf(Host& h, std::int32_t timer) {
  if (timer < 0 || timer >= static_cast<std::int32_t>(h.world.timers.size())) return nullptr;
  return &h.world.timers[static_cast<std::size_t>(timer)];
}

bool TimerRunOut(const World& w, const gamehost::HostTimer& t) {
  return t.running && w.time >= t.end;
}

}  // namespace

extern "C" {

// ---- Groups and their units -------------------------------------------------------------------

HOSTFN void HOSTCALL CleanGroup(HostObjectRef* group) {
  HostCall call("CleanGroup");
  call.Ref(group);
  Host& h = call.host();
  int g = h.GroupOf(group);
  if (g >= 0) h.world.CleanGroup(g);
}

// A position outside the group gives a record of zeros: unit index 0 is no unit.
HOSTFN void HOSTCALL GetUnitInfo(HostObjectRef* group, int32_t position, void* info) {
  HostCall call("GetUnitInfo");
  call.Ref(group).Int(position).NewRef(info);
  Host& h = call.host();
  unsigned char* record = static_cast<unsigned char*>(info);
  std::memset(record, 0, UnitInfoSize);
  int g = h.GroupOf(group);
  if (g < 0 || position < 0 ||
      position >= static_cast<int32_t>(h.world.groups[static_cast<std::size_t>(g)].units.size()))
    return;
  const Unit& u = *h.world.FindUnit(
      h.world.groups[static_cast<std::size_t>(g)].units[static_cast<std::size_t>(position)]);
  StoreLe16(record + 0, static_cast<std::uint32_t>(u.id));
  StoreLe16(record + 4, static_cast<std::uint32_t>(std::clamp(u.strength, 0, 65535)));
  StoreLe16(record + 6, static_cast<std::uint32_t>(std::clamp(u.fullStrength, 0, 65535)));
  gamehost::StoreLe32(record + 20, static_cast<std::uint32_t>(u.x));
  gamehost::StoreLe32(record + 24, static_cast<std::uint32_t>(u.y));
}

// A unit that is no building has room for none.
HOSTFN void HOSTCALL GetUnitInfo2(HostWord unit, void* info) {
  HostCall call("GetUnitInfo2");
  call.Int(unit).NewRef(info);
  Host& h = call.host();
  unsigned char* record = static_cast<unsigned char*>(info);
  // Cleared first for the same reason as in GetUnitInfo: each early return below then leaves a
  // zeroed record.
  std::memset(record, 0, BuildingInfoSize);
  const Unit* u = h.world.FindUnit(unit);
  // The null test has to lead, since the other two read through u. A dead unit or one that is not
  // a building gives the same zeroed record as an unknown number.
  if (!u || !u->alive || !u->building) return;
  // The fields start at bytes 2 and 6, which are not multiples of four, so they are written
  // through a byte pointer and not as members of a naturally aligned struct.
  gamehost::StoreLe32(record + 2, static_cast<std::uint32_t>(u->occupants));
  gamehost::StoreLe32(record + 6, static_cast<std::uint32_t>(u->capacity));
}

HOSTFN void HOSTCALL RemoveUnitFromGroup(HostObjectRef* group, int32_t position) {
  HostCall call("RemoveUnitFromGroup");
  call.Ref(group).Int(position);
  Host& h = call.host();
  int g = h.GroupOf(group);
  if (g < 0) return;
  std::vector<UnitId>& members = h.world.groups[static_cast<std::size_t>(g)].units;
  if (position >= 0 && position < static_cast<int32_t>(members.size()))
    members.erase(members.begin() + position);
}

// Units already in the second group stay where they stand in it.
HOSTFN void HOSTCALL RemoveGroup(HostObjectRef* from, HostObjectRef* to) {
  HostCall call("RemoveGroup");
  call.Ref(from).Ref(to);
  Host& h = call.host();
  int a = h.GroupOf(from), b = h.GroupOf(to);
  if (a < 0 || b < 0 || a == b) return;
  std::vector<UnitId>& source = h.world.groups[static_cast<std::size_t>(a)].units;
  std::vector<UnitId>& target = h.world.groups[static_cast<std::size_t>(b)].units;
  for (UnitId id : source)
    if (std::find(target.begin(), target.end(), id) == target.end()) target.push_back(id);
  source.clear();
}

HOSTFN void HOSTCALL InviteUnitIntoBuilding(HostWord building, int32_t unit, int32_t mode) {
  HostCall call("InviteUnitIntoBuilding");
  call.Int(building).Int(unit).Int(mode);
  // Both arguments are plain unit numbers, not references, so there is nothing to resolve, and the
  // module gets no answer about whether the invitation took effect.
  call.host().world.InviteIntoBuilding(building, unit);
}

// An empty group, or a reference that names no group, has its centre at (0, 0).
HOSTFN void HOSTCALL GetGrpCenter(HostObjectRef* group, int32_t* x, int32_t* y) {
  HostCall call("GetGrpCenter");
  call.Ref(group);
  Host& h = call.host();
  int g = h.GroupOf(group);
  std::int32_t cx = 0, cy = 0;
  if (g >= 0) CentreOf(h.world, h.world.groups[static_cast<std::size_t>(g)], -1, cx, cy);
  *x = cx;
  *y = cy;
  if (call.tracing()) call.ResultText(Pair(cx, cy));
}

HOSTFN void HOSTCALL GetZoneCoor(HostObjectRef* zone, int32_t* x, int32_t* y) {
  HostCall call("GetZoneCoor");
  call.Ref(zone);
  std::int32_t cx = 0, cy = 0, radius = 0;
  CircleOf(call.host(), zone, cx, cy, radius);
  *x = cx;
  *y = cy;
  if (call.tracing()) call.ResultText(Pair(cx, cy));
}

HOSTFN int32_t HOSTCALL GetUnitsAmount1(HostObjectRef* zone, HostObjectRef* group) {
  HostCall call("GetUnitsAmount1");
  call.Ref(zone).Ref(group);
  Host& h = call.host();
  std::int32_t x = 0, y = 0, radius = 0;
  int g = h.GroupOf(group);
  std::int32_t n = 0;
  if (g >= 0 && CircleOf(h, zone, x, y, radius))
    for (UnitId id : h.world.groups[static_cast<std::size_t>(g)].units)
      n += gamehost::InCircle(*h.world.FindUnit(id), x, y, radius);
  return call.Result(n);
}

HOSTFN int32_t HOSTCALL GetUnitsByNation(HostObjectRef* group, HostNation nation) {
  HostCall call("GetUnitsByNation");
  call.Ref(group).Int(nation);
  Host& h = call.host();
  int g = h.GroupOf(group);
  std::int32_t n = 0;
  if (g >= 0)
    for (UnitId id : h.world.groups[static_cast<std::size_t>(g)].units)
      n += h.world.FindUnit(id)->nation == nation;
  return call.Result(n);
}

HOSTFN HostBool HOSTCALL CheckProduction(HostObjectRef* producers) {
  HostCall call("CheckProduction");
  call.Ref(producers);
  Host& h = call.host();
  int g = h.GroupOf(producers);
  // The index test must stay first: it keeps a negative index from reaching CanProduce.
  return call.Result<HostBool>(g >= 0 && h.world.CanProduce(g) ? 1 : 0);
}

// ---- Orders -----------------------------------------------------------------------------------

// The group's units of the nation attack what other nations have inside the circle: yes when
// there is something to attack. The flag asks for a retreat: 1 when the enemy there outnumbers
// the attackers, else 0.
HOSTFN HostBool HOSTCALL Attack3(HostObjectRef* group, HostObjectRef* zone, HostNation nation,
                                 int32_t* flag) {
  HostCall call("Attack3");
  call.Ref(group).Ref(zone).Int(nation);
  Host& h = call.host();
  World& w = h.world;
  int g = h.GroupOf(group);
  std::int32_t x = 0, y = 0, radius = 0;
  std::int32_t attackers = 0, enemies = 0;
  if (g >= 0 && CircleOf(h, zone, x, y, radius)) {
    for (UnitId id : w.groups[static_cast<std::size_t>(g)].units)
      attackers += w.FindUnit(id)->nation == nation;
    for (const Unit& u : w.units)
      enemies += u.alive && u.nation != nation && gamehost::InCircle(u, x, y, radius);
  }
  bool attack = attackers > 0 && enemies > 0;
  if (attack)
    for (UnitId id : w.groups[static_cast<std::size_t>(g)].units) {
      Unit& u = *w.FindUnit(id);
      if (u.nation == nation) OrderUnit(u, x, y);
    }
  *flag = attack && enemies > attackers ? 1 : 0;
  if (call.tracing())
    call.ResultText(std::to_string(attack ? 1 : 0) + ", flag " + std::to_string(*flag));
  return attack ? 1 : 0;
}

// The group's units of the nation move by the same step, at most `stride` map units long,
// toward the point; they keep their places to each other. The last argument is not used.
HOSTFN void HOSTCALL SGP_MakeOneStepTo(HostNation nation, HostObjectRef* group, int32_t x,
                                       int32_t y, int32_t stride, int32_t b) {
  HostCall call("SGP_MakeOneStepTo");
  call.Int(nation).Ref(group).Int(x).Int(y).Int(stride).Int(b);
  Host& h = call.host();
  World& w = h.world;
  int g = h.GroupOf(group);
  std::int32_t cx = 0, cy = 0;
  if (g < 0 || !CentreOf(w, w.groups[static_cast<std::size_t>(g)], nation, cx, cy)) return;
  std::int64_t dx = x - cx, dy = y - cy;
  std::int32_t dist = gamehost::IntegerSqrt(dx * dx + dy * dy);
  if (dist > stride && dist > 0) {
    dx = dx * std::max(stride, 0) / dist;
    dy = dy * std::max(stride, 0) / dist;
  }
  for (UnitId id : w.groups[static_cast<std::size_t>(g)].units) {
    Unit& u = *w.FindUnit(id);
    if (u.nation == nation)
      OrderUnit(u, u.x + static_cast<std::int32_t>(dx), u.y + static_cast<std::int32_t>(dy));
  }
}

// The group's units of the nation go to the point; the other arguments are not used.
HOSTFN void HOSTCALL SGP_MoveToPoint(HostNation nation, HostObjectRef* group, int32_t x, int32_t y,
                                     int32_t a, int32_t b, int32_t c, int32_t d) {
  HostCall call("SGP_MoveToPoint");
  call.Int(nation).Ref(group).Int(x).Int(y).Int(a).Int(b).Int(c).Int(d);
  Host& h = call.host();
  int g = h.GroupOf(group);
  if (g < 0) return;
  for (UnitId id : h.world.groups[static_cast<std::size_t>(g)].units) {
    Unit& u = *h.world.FindUnit(id);
    if (u.nation == nation) OrderUnit(u, x, y);
  }
}

HOSTFN void HOSTCALL SGP_RepairBuilding(HostObjectRef* crew, int32_t mode, int32_t building) {
  HostCall call("SGP_RepairBuilding");
  call.Ref(crew).Int(mode).Int(building);
  Host& h = call.host();
  int g = h.GroupOf(crew);
  // The building is a plain number passed on as given; mode is only logged.
  if (g >= 0) h.world.OrderRepair(g, building);
}

// A light spot only shows on the map; the stand-in has nothing to show it on.
HOSTFN void HOSTCALL SetLightSpot(HostObjectRef* zone, int32_t a, int32_t b) {
  HostCall call("SetLightSpot");
  call.Ref(zone).Int(a).Int(b);
}

// ---- Selections -------------------------------------------------------------------------------

// Each unit of the group joins its own nation's selection; without add, the selection of every
// nation that has units in the group is emptied first.
HOSTFN void HOSTCALL SelectUnits(HostObjectRef* group, int32_t add) {
  HostCall call("SelectUnits");
  call.Ref(group).Int(add);
  Host& h = call.host();
  int g = h.GroupOf(group);
  if (g < 0) return;
  std::map<std::int32_t, std::vector<UnitId>> byNation;
  for (UnitId id : h.world.groups[static_cast<std::size_t>(g)].units)
    byNation[h.world.FindUnit(id)->nation].push_back(id);
  for (const auto& [nation, chosen] : byNation) h.world.Select(nation, chosen, add != 0);
}

HOSTFN void HOSTCALL ClearSelection(HostNation nation) {
  HostCall call("ClearSelection");
  call.Int(nation);
  call.host().world.selections[nation].clear();
}

// The nation's selected units go to the point's centre; direction and mode are not used.
HOSTFN void HOSTCALL SelSendTo(HostNation nation, HostObjectRef* point, int32_t direction,
                               int32_t mode) {
  HostCall call("SelSendTo");
  call.Int(nation).Ref(point).Int(direction).Int(mode);
  Host& h = call.host();
  std::int32_t x = 0, y = 0, radius = 0;
  if (!CircleOf(h, point, x, y, radius)) return;
  auto it = h.world.selections.find(nation);
  if (it == h.world.selections.end()) return;
  for (UnitId id : it->second) OrderUnit(*h.world.FindUnit(id), x, y);
}

// ---- Top zones and the danger map -------------------------------------------------------------

HOSTFN int32_t HOSTCALL GetTopZone(int32_t x, int32_t y) {
  HostCall call("GetTopZone");
  call.Int(x).Int(y);
  return call.Result(call.host().world.TopZoneAt(x, y));
}

// The centre of the top zone; (0, 0) for a number outside the grid.
HOSTFN void HOSTCALL GetTopZoneCoor(int32_t zone, int32_t* x, int32_t* y) {
  HostCall call("GetTopZoneCoor");
  call.Int(zone);
  std::int32_t cx = 0, cy = 0;
  if (call.host().world.TopZoneCentre(zone, cx, cy)) {
    cx /= 64;
    cy /= 64;
  }
  *x = cx;
  *y = cy;
  if (call.tracing()) call.ResultText(Pair(cx, cy));
}

// The number of top zones: the length of the danger map.
HOSTFN int32_t HOSTCALL GetNZones(void) {
  HostCall call("GetNZones");
  return call.Result(call.host().world.TopZoneCount());
}

HOSTFN void HOSTCALL CreateDangerMap(HostNation nation, void* dangerMap, int32_t zones,
                                     const int32_t* table, int32_t count) {
  HostCall call("CreateDangerMap");
  // The map and the table are logged as addresses, not contents. The zones and count arguments are
  // the only sizes given for them, so they must match the buffers the module hands over.
  call.Int(nation).NewRef(dangerMap).Int(zones).NewRef(table).Int(count);
  call.host().world.FillDangerMap(nation, static_cast<std::uint8_t*>(dangerMap), zones, table,
                                  count);
}

// The last argument is what entering one top zone costs besides its danger.
HOSTFN int32_t HOSTCALL FindNextZoneOnTheSafeWay(int32_t from, int32_t to, void* dangerMap,
                                                 int32_t* score, int32_t count) {
  HostCall call("FindNextZoneOnTheSafeWay");
  call.Int(from).Int(to).NewRef(dangerMap).Int(count);
  std::int32_t danger = 0;
  std::int32_t next = call.host().world.NextOnSafeWay(
      from, to, static_cast<const std::uint8_t*>(dangerMap), count, danger);
  *score = danger;
  if (call.tracing()) call.ResultText(std::to_string(next) + ", score " + std::to_string(danger));
  return next;
}

// ---- Mission flow -----------------------------------------------------------------------------

HOSTFN int32_t HOSTCALL GetDiff(int32_t which) {
  HostCall call("GetDiff");
  call.Int(which);
  // The argument is logged but does not choose anything: every value of which gets the world's
  // single difficulty.
  return call.Result(call.host().world.difficulty);
}

HOSTFN void HOSTCALL SetResource(HostNation nation, int32_t kind, int32_t amount) {
  HostCall call("SetResource");
  call.Int(nation).Int(kind).Int(amount);
  // Sets the amount and does not add to it: 500 followed by 200 for the same nation and kind
  // leaves 200. Negative amounts are stored as given.
  call.host().world.resources[{nation, kind}] = amount;
}

HOSTFN void HOSTCALL SetEnemyBuildingsCollector(HostNation nation, HostObjectRef* group) {
  HostCall call("SetEnemyBuildingsCollector");
  call.Int(nation).Ref(group);
  Host& h = call.host();
  int g = h.GroupOf(group);
  // The collector is stored by group index, so the group must have been registered first;
  // otherwise the call changes nothing.
  if (g >= 0) h.world.SetBuildingCollector(nation, g);
}

HOSTFN void HOSTCALL RunTimer(int32_t timer, int32_t period) {
  HostCall call("RunTimer");
  call.Int(timer).Int(period);
  Host& h = call.host();
  // Past the largest game time the timer never runs out (the sum would wrap round below it).
  const std::int64_t end = std::min<std::int64_t>(std::int64_t{h.world.time} + period, INT32_MAX);
  if (gamehost::HostTimer* t = TimerOf(h, timer))
    *t = {true, false, static_cast<std::int32_t>(end)};
}

HOSTFN HostBool HOSTCALL TimerDoneFirst(int32_t timer) {
  HostCall call("TimerDoneFirst");
  call.Int(timer);
  Host& h = call.host();
  gamehost::HostTimer* t = TimerOf(h, timer);
  bool first = t && TimerRunOut(h.world, *t) && !t->reported;
  if (first) t->reported = true;
  return call.Result<HostBool>(first ? 1 : 0);
}

HOSTFN HostBool HOSTCALL TimerDone(int32_t timer) {
  HostCall call("TimerDone");
  call.Int(timer);
  Host& h = call.host();
  gamehost::HostTimer* t = TimerOf(h, timer);
  return call.Result<HostBool>(t && TimerRunOut(h.world, *t) ? 1 : 0);
}

HOSTFN HostBool HOSTCALL NationIsErased(HostNation nation) {
  HostCall call("NationIsErased");
  call.Int(nation);
  return call.Result<HostBool>(call.host().world.NationErased(nation) ? 1 : 0);
}

}  // extern "C"
