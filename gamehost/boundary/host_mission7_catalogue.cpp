// The scripting functions behind mission7's catalogue and set-up: dynamic groups, zones and
// formations, unit types and upgrades per nation, production, counts and selections.
//
// Rules of the stand-in:
//  - a selection belongs to a nation and holds its living units in the order they were chosen;
//    units inside a building cannot be selected.
//  - SaveSelectedUnits copies the selection into a group; the units stay in their other groups.
//  - ProduceUnit makes units beside a building, in no group; CreateObject0 places one anywhere.
//    Neither knows facing or construction: what they make stands finished at once.
#include <algorithm>
#include <vector>

#include "boundary/host.h"
#include "host_mission7.h"

using gamehost::FillRef;
using gamehost::Host;
using gamehost::HostCall;
using gamehost::RefKind;
using gamehost::RefValue;
using gamehost::SafeString;
using gamehost::Unit;
using gamehost::UnitId;

namespace {

constexpr std::int32_t MaxProducedAtOnce = 100;

struct Circle {
  std::int32_t x = 0, y = 0, radius = 0;
};

// A registered zone or a point record of the module's making; false for anything else.
bool CircleOf(const Host& h, const HostObjectRef* zone, Circle& c) {
  RefValue v = gamehost::ReadRef(zone);
  if (v.kind == RefKind::Point) {
    c = {v.x, v.y, v.radius};
    return true;
  }
  int z = h.ZoneOf(zone);
  if (z < 0) return false;
  const gamehost::Zone& found = h.world.zones[z];
  c = {found.x, found.y, found.radius};
  return true;
}

// The nation's living units of the type outside buildings, inside the circle if one is given.
std::vector<UnitId> UnitsOfType(const Host& h, int type, std::int32_t nation,
                                const Circle* within) {
  std::vector<UnitId> out;
  for (const Unit& u : h.world.units) {
    if (!u.alive || u.inside || u.type != type || u.nation != nation) continue;
    if (within && !gamehost::InCircle(u, within->x, within->y, within->radius)) continue;
    out.push_back(u.id);
  }
  return out;
}

Unit MadeUnit(const gamehost::World& world, std::int32_t nation, int type, std::int32_t x,
              std::int32_t y) {
  Unit u;
  u.nation = nation;
  u.type = type;
  u.x = x;
  u.y = y;
  u.strength = u.fullStrength = world.rules.producedStrength;
  u.attack = world.rules.producedAttack;
  u.speed = world.rules.producedSpeed;
  return u;
}

}  // namespace

extern "C" {

// ---- Registrations ---------------------------------------------------------------------------

HOSTFN void HOSTCALL RegisterDynGroup(HostObjectRef* group) {
  HostCall call("RegisterDynGroup");
  call.NewRef(group);
  if (call.IgnoresNull(group)) return;
  Host& h = call.host();
  FillRef(group, RefKind::Group, static_cast<std::uint32_t>(h.world.AddDynamicGroup()));
}

HOSTFN void HOSTCALL RegisterZone(HostObjectRef* zone, const char* name) {
  HostCall call("RegisterZone");
  call.NewRef(zone).Str(name);
  if (call.IgnoresNull(zone)) return;
  Host& h = call.host();
  int z = h.world.FindZone(SafeString(name));
  if (z < 0)
    h.FillMissing(zone, RefKind::Zone, SafeString(name));
  else
    FillRef(zone, RefKind::Zone, static_cast<std::uint32_t>(z));
}

// Formations are game data the stand-in does not list: every name is one.
HOSTFN void HOSTCALL RegisterFormation(HostObjectRef* formation, const char* name) {
  HostCall call("RegisterFormation");
  call.NewRef(formation).Str(name);
  if (call.IgnoresNull(formation)) return;
  Host& h = call.host();
  int f = h.world.AddFormation(SafeString(name));
  FillRef(formation, RefKind::Formation, static_cast<std::uint32_t>(f));
}

// ---- Unit types and upgrades per nation --------------------------------------------------

HOSTFN void HOSTCALL SetUnitEnableState(HostNation nation, HostObjectRef* type, int32_t state) {
  HostCall call("SetUnitEnableState");
  call.Int(nation).Ref(type).Int(state);
  Host& h = call.host();
  int t = h.UnitTypeOf(type);
  if (t >= 0) h.world.typeEnabled[{nation, t}] = state != 0;
}

HOSTFN void HOSTCALL SetUpgradeEnableStatus(HostNation nation, HostObjectRef* upgrade,
                                            int32_t state) {
  HostCall call("SetUpgradeEnableStatus");
  call.Int(nation).Ref(upgrade).Int(state);
  Host& h = call.host();
  int u = h.UpgradeOf(upgrade);
  if (u < 0) return;
  if (state == 0)
    h.world.upgradeDisabled.insert({nation, u});
  else
    h.world.upgradeDisabled.erase({nation, u});
}

HOSTFN void HOSTCALL InitialUpgradeNew(HostNation nation, HostObjectRef* upgrade, HostWord level) {
  HostCall call("InitialUpgradeNew");
  call.Int(nation).Ref(upgrade).Int(level);
  Host& h = call.host();
  int u = h.UpgradeOf(upgrade);
  if (u < 0) {
    h.Warn("the module grants an upgrade that it did not register, or that the game data lacks");
    return;
  }
  h.world.grantedUpgrades.push_back({nation, u, level});
}

// ---- Production --------------------------------------------------------------------------

HOSTFN int32_t HOSTCALL ProduceUnit(int32_t building, HostObjectRef* type, int32_t amount) {
  HostCall call("ProduceUnit");
  call.Int(building).Ref(type).Int(amount);
  Host& h = call.host();
  int t = h.UnitTypeOf(type);
  const Unit* b = h.world.FindUnit(building);
  if (t < 0 || !b || !b->alive || amount <= 0) return call.Result(0);
  const std::int32_t n = std::min(amount, MaxProducedAtOnce);
  const std::int32_t nation = b->nation, x = b->x, y = b->y;
  for (std::int32_t k = 0; k < n; ++k)
    h.world.AddUnit(MadeUnit(h.world, nation, t, x + 60 + k % 4 * 20, y + 60 + k / 4 % 4 * 20), -1);
  return call.Result(n);
}

// The flag is the module's production mode; the stand-in makes every unit the same way.
HOSTFN HostBool HOSTCALL ProduceUnitFast(HostObjectRef* producers, HostObjectRef* type,
                                         HostObjectRef* destination, uint8_t flag) {
  HostCall call("ProduceUnitFast");
  call.Ref(producers).Ref(type).Ref(destination).Int(flag);
  Host& h = call.host();
  int g = h.GroupOf(producers), t = h.UnitTypeOf(type), d = h.GroupOf(destination);
  if (g < 0 || t < 0 || d < 0) return call.Result<HostBool>(0);
  return call.Result<HostBool>(h.world.Produce(g, t, d) != 0 ? 1 : 0);
}

HOSTFN int32_t HOSTCALL CreateObject0(int32_t x, int32_t y, HostObjectRef* type, HostNation nation,
                                      int32_t direction, uint8_t ready) {
  HostCall call("CreateObject0");
  call.Int(x).Int(y).Ref(type).Int(nation).Int(direction).Int(ready);
  Host& h = call.host();
  int t = h.UnitTypeOf(type);
  if (t < 0) return call.Result(0);
  return call.Result(h.world.AddUnit(MadeUnit(h.world, nation, t, x, y), -1));
}

// ---- Counts and selections ---------------------------------------------------------------

HOSTFN int32_t HOSTCALL GetUnitsAmount2(HostObjectRef* zone, HostObjectRef* type,
                                        HostNation nation) {
  HostCall call("GetUnitsAmount2");
  call.Ref(zone).Ref(type).Int(nation);
  Host& h = call.host();
  int t = h.UnitTypeOf(type);
  Circle c;
  if (t < 0 || !CircleOf(h, zone, c)) return call.Result(0);
  std::int32_t n = 0;
  for (const Unit& u : h.world.units)
    n += u.alive && u.type == t && u.nation == nation && gamehost::InCircle(u, c.x, c.y, c.radius);
  return call.Result(n);
}

HOSTFN int32_t HOSTCALL SelectUnitsType(HostObjectRef* type, HostNation nation, uint8_t add) {
  HostCall call("SelectUnitsType");
  call.Ref(type).Int(nation).Int(add);
  Host& h = call.host();
  int t = h.UnitTypeOf(type);
  std::vector<UnitId> chosen;
  if (t >= 0) chosen = UnitsOfType(h, t, nation, nullptr);
  h.world.Select(nation, chosen, add != 0);
  return call.Result(static_cast<int32_t>(h.world.selections[nation].size()));
}

HOSTFN int32_t HOSTCALL SelectTypeOfUnitsInZone(HostObjectRef* zone, HostObjectRef* type,
                                                HostNation nation, uint8_t add) {
  HostCall call("SelectTypeOfUnitsInZone");
  call.Ref(zone).Ref(type).Int(nation).Int(add);
  Host& h = call.host();
  int t = h.UnitTypeOf(type);
  Circle c;
  std::vector<UnitId> chosen;
  if (t >= 0 && CircleOf(h, zone, c)) chosen = UnitsOfType(h, t, nation, &c);
  h.world.Select(nation, chosen, add != 0);
  return call.Result(static_cast<int32_t>(h.world.selections[nation].size()));
}

HOSTFN int32_t HOSTCALL SaveSelectedUnits(HostNation nation, HostObjectRef* group, uint8_t flag) {
  HostCall call("SaveSelectedUnits");
  call.Int(nation).Ref(group).Int(flag);
  Host& h = call.host();
  int g = h.GroupOf(group);
  if (g < 0) return call.Result(0);
  std::vector<UnitId>& members = h.world.groups[g].units;
  if (flag == 0) members.clear();
  for (UnitId id : h.world.selections[nation])
    if (std::find(members.begin(), members.end(), id) == members.end()) members.push_back(id);
  return call.Result(static_cast<int32_t>(members.size()));
}

}  // extern "C"
