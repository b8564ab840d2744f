// The scripting functions of module/host_ai.h, over the world of world.h. Each reads the
// module's arguments, asks the world, and writes the call's transcript line; what the host does
// is told in the header, and the rules themselves live in the world.
//
// Out-parameters the host writes (centres, flags, scores) show as the call's result in the
// transcript; buffers the module hands over show by their address ordinal ("@N").
#include "host_ai.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "boundary/host_call.h"

using gamehost::Circle;
using gamehost::FillRef;
using gamehost::Host;
using gamehost::HostCall;
using gamehost::Point;
using gamehost::RefKind;
using gamehost::RegisterByName;
using gamehost::Unit;
using gamehost::UnitId;

namespace {

// Gives the transcript form of a point, without a space after the comma: Pair(120, -5) is
// "(120,-5)".
std::string Pair(std::int32_t x, std::int32_t y) {
  return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

// Writes a point the module asked for, and shows it as the call's result.
void WritePoint(HostCall& call, Point p, int32_t* x, int32_t* y) {
  *x = p.x;
  *y = p.y;
  // Pair builds strings, so it runs just for a traced call; the module's two integers are written
  // either way. GetGrpCenter, GetZoneCoor and GetTopZoneCoor all end here, and so leave x and y
  // set even when they found no point.
  if (call.tracing()) call.ResultText(Pair(p.x, p.y));
}

}  // namespace

extern "C" {

// ---- Registrations ----------------------------------------------------------------------------

HOSTFN void HOSTCALL RegisterDynGroup(HostObjectRef* group) {
  // The HostCall must come first and live to the end of the function. Its constructor counts the
  // call, raises the call depth and opens the transcript line; its destructor lowers the depth
  // and, where no result was given, closes the line with ")". The void functions below that write
  // nothing back to the module rely on that for the end of their line.
  HostCall call("RegisterDynGroup");
  // The reference has nothing to describe before it is filled, so the line shows the ordinal of
  // its address. Written ahead of the null check, the argument is in the line of an ignored call
  // too.
  call.NewRef(group);
  // This has to stand before AddDynamicGroup: a call that is ignored then leaves no group behind
  // in the world that no reference names.
  if (call.IgnoresNull(group)) return;
  Host& h = call.host();
  // The world makes the group first, and its index goes into the reference. Fill also remembers
  // the address in filledRefs, which a saved game needs. A dynamic group has no name to check a
  // kept description against, so AppendKept declines it and later calls describe it through
  // AppendDescription.
  h.Fill(group, RefKind::Group, static_cast<std::uint32_t>(h.world.AddDynamicGroup()));
}

// Makes no HostCall of its own: RegisterByName does the whole registration, its transcript line
// included, and a second HostCall here would count the call twice.
HOSTFN void HOSTCALL RegisterZone(HostObjectRef* zone, const char* name) {
  RegisterByName("RegisterZone", RefKind::Zone, zone, name);
}

HOSTFN void HOSTCALL RegisterFormation(HostObjectRef* formation, const char* name) {
  RegisterByName("RegisterFormation", RefKind::Formation, formation, name);
}

// ---- Unit types and upgrades per nation -------------------------------------------------------

HOSTFN void HOSTCALL SetUnitEnableState(HostNation nation, HostObjectRef* type, int32_t state) {
  // The exported name is passed along because no HostCall is made here.
  gamehost::EnableUnitType("SetUnitEnableState", nation, type, state);
}

HOSTFN void HOSTCALL SetUpgradeEnableStatus(HostNation nation, HostObjectRef* upgrade,
                                            int32_t state) {
  HostCall call("SetUpgradeEnableStatus");
  // Arguments go into the line in the order of the signature, before the world is asked or
  // changed. The calls chain because each returns the HostCall.
  call.Int(nation).Ref(upgrade).Int(state);
  Host& h = call.host();
  // UpgradeOf gives -1 for a reference of another kind, for an index past the end of the upgrades,
  // and for one that no registration filled, which it also notes. GroupOf and UnitTypeOf follow
  // the same rule, so the functions below test for a negative index before they hand it to the
  // world.
  int u = h.UpgradeOf(upgrade);
  // Any state other than 0 enables: 2 and -1 count the same as 1.
  if (u >= 0) h.world.EnableUpgrade(nation, u, state != 0);
}

HOSTFN void HOSTCALL InitialUpgradeNew(HostNation nation, HostObjectRef* upgrade, HostWord level) {
  HostCall call("InitialUpgradeNew");
  call.Int(nation).Ref(upgrade).Int(level);
  Host& h = call.host();
  int u = h.UpgradeOf(upgrade);
  // Here a bad reference draws a warning, where most functions pass over it in silence. Warn
  // passes each distinct text on once, so a module that repeats the grant on every tick does not
  // flood the output.
  if (u < 0) {
    h.Warn("the module grants an upgrade that it did not register, or that the game data lacks");
    return;
  }
  h.world.GrantUpgrade(nation, u, level);
}

// ---- Production -------------------------------------------------------------------------------

HOSTFN int32_t HOSTCALL ProduceUnit(int32_t building, HostObjectRef* type, int32_t amount) {
  HostCall call("ProduceUnit");
  call.Int(building).Ref(type).Int(amount);
  Host& h = call.host();
  int t = h.UnitTypeOf(type);
  // Result both ends the transcript line and returns its argument, so the line and the module get
  // the same number. An unknown type answers 0 without asking the world; the building is a plain
  // number that goes to the world unchecked.
  return call.Result(t < 0 ? 0 : h.world.ProduceAt(building, t, amount));
}

HOSTFN HostBool HOSTCALL ProduceUnitFast(HostObjectRef* producers, HostObjectRef* type,
                                         HostObjectRef* destination, uint8_t flag) {
  HostCall call("ProduceUnitFast");
  // The flag appears in the transcript but has no part in the production below. Int widens it to
  // 64 bits, so a uint8_t shows as a number and not as a character.
  call.Ref(producers).Ref(type).Ref(destination).Int(flag);
  Host& h = call.host();
  int g = h.GroupOf(producers), t = h.UnitTypeOf(type), d = h.GroupOf(destination);
  // All three references must resolve, the destination group too: with one of them bad, nothing is
  // produced and the answer is 0.
  if (g < 0 || t < 0 || d < 0) return call.Result<HostBool>(0);
  // Whatever Produce returns is reduced to 0 or 1, so 3 becomes 1. Naming HostBool makes Result
  // return that type instead of int.
  return call.Result<HostBool>(h.world.Produce(g, t, d) != 0 ? 1 : 0);
}

HOSTFN HostBool HOSTCALL CheckProduction(HostObjectRef* producers) {
  HostCall call("CheckProduction");
  call.Ref(producers);
  Host& h = call.host();
  int g = h.GroupOf(producers);
  // The condition groups as (g >= 0 && CanProduce(g)) ? 1 : 0, and the && keeps an index of -1
  // from reaching the world.
  return call.Result<HostBool>(g >= 0 && h.world.CanProduce(g) ? 1 : 0);
}

HOSTFN int32_t HOSTCALL CreateObject0(int32_t x, int32_t y, HostObjectRef* type, HostNation nation,
                                      int32_t direction, uint8_t ready) {
  HostCall call("CreateObject0");
  call.Int(x).Int(y).Ref(type).Int(nation).Int(direction).Int(ready);
  Host& h = call.host();
  int t = h.UnitTypeOf(type);
  // MakeUnit takes the nation and type ahead of the position, unlike this function's own
  // arguments. The direction and ready values are shown in the transcript and not passed on.
  return call.Result(t < 0 ? 0 : h.world.MakeUnit(nation, t, x, y, -1));
}

// ---- Counts -----------------------------------------------------------------------------------

HOSTFN int32_t HOSTCALL GetUnitsAmount2(HostObjectRef* zone, HostObjectRef* type,
                                        HostNation nation) {
  HostCall call("GetUnitsAmount2");
  call.Ref(zone).Ref(type).Int(nation);
  Host& h = call.host();
  int t = h.UnitTypeOf(type);
  // CircleOf accepts a zone reference or a module's point record, so either can be given as the
  // place to count in; anything else gives no circle, and the count is 0.
  const std::optional<Circle> c = h.CircleOf(zone);
  // The test of c has to come before *c, as an empty optional must not be dereferenced.
  return call.Result(t < 0 || !c ? 0 : h.world.CountOfType(t, nation, *c));
}

HOSTFN int32_t HOSTCALL GetUnitsAmount1(HostObjectRef* zone, HostObjectRef* group) {
  HostCall call("GetUnitsAmount1");
  call.Ref(zone).Ref(group);
  Host& h = call.host();
  int g = h.GroupOf(group);
  const std::optional<Circle> c = h.CircleOf(zone);
  return call.Result(g < 0 || !c ? 0 : h.world.GroupCountIn(g, *c));
}

HOSTFN int32_t HOSTCALL GetUnitsByNation(HostObjectRef* group, HostNation nation) {
  HostCall call("GetUnitsByNation");
  call.Ref(group).Int(nation);
  Host& h = call.host();
  int g = h.GroupOf(group);
  return call.Result(g < 0 ? 0 : h.world.GroupCountOf(g, nation));
}

// ---- Selections -------------------------------------------------------------------------------

HOSTFN int32_t HOSTCALL SelectUnitsType(HostObjectRef* type, HostNation nation, uint8_t add) {
  HostCall call("SelectUnitsType");
  call.Ref(type).Int(nation).Int(add);
  Host& h = call.host();
  int t = h.UnitTypeOf(type);
  std::vector<UnitId> chosen;
  // The null circle means no limit by place; SelectTypeOfUnitsInZone makes the same query with a
  // circle.
  if (t >= 0) chosen = h.world.UnitsOfType(t, nation, nullptr);
  // Select is called even when the type is unknown and chosen is empty. With add 0 that is the
  // very call ClearSelection makes, so a bad type still acts on the nation's selection rather than
  // leaving the call without effect.
  return call.Result(h.world.Select(nation, chosen, add != 0));
}

HOSTFN int32_t HOSTCALL SelectTypeOfUnitsInZone(HostObjectRef* zone, HostObjectRef* type,
                                                HostNation nation, uint8_t add) {
  HostCall call("SelectTypeOfUnitsInZone");
  call.Ref(zone).Ref(type).Int(nation).Int(add);
  Host& h = call.host();
  int t = h.UnitTypeOf(type);
  const std::optional<Circle> c = h.CircleOf(zone);
  std::vector<UnitId> chosen;
  // The pointer is to the circle inside the local optional, which outlives the query. A bad type
  // or zone leaves chosen empty, and the selection below goes ahead with no units.
  if (t >= 0 && c) chosen = h.world.UnitsOfType(t, nation, &*c);
  return call.Result(h.world.Select(nation, chosen, add != 0));
}

HOSTFN int32_t HOSTCALL SaveSelectedUnits(HostNation nation, HostObjectRef* group, uint8_t flag) {
  HostCall call("SaveSelectedUnits");
  call.Int(nation).Ref(group).Int(flag);
  Host& h = call.host();
  int g = h.GroupOf(group);
  return call.Result(g < 0 ? 0 : h.world.SaveSelection(nation, g, flag != 0));
}

HOSTFN void HOSTCALL SelectUnits(HostObjectRef* group, int32_t add) {
  HostCall call("SelectUnits");
  call.Ref(group).Int(add);
  Host& h = call.host();
  int g = h.GroupOf(group);
  // No nation is given to the world here, unlike the other selection functions: the group alone
  // says what to select.
  if (g >= 0) h.world.SelectGroup(g, add != 0);
}

HOSTFN void HOSTCALL ClearSelection(HostNation nation) {
  HostCall call("ClearSelection");
  call.Int(nation);
  // An empty list with add false replaces the selection by nothing.
  call.host().world.Select(nation, {}, false);
}

HOSTFN void HOSTCALL SelSendTo(HostNation nation, HostObjectRef* point, int32_t direction,
                               int32_t mode) {
  HostCall call("SelSendTo");
  call.Int(nation).Ref(point).Int(direction).Int(mode);
  Host& h = call.host();
  // The selection is sent to the centre of the circle and its radius is ignored. Direction and
  // mode are in the transcript but do not affect the order.
  if (const std::optional<Circle> c = h.CircleOf(point)) h.world.SendSelection(nation, c->x, c->y);
}

// ---- Groups and their units -------------------------------------------------------------------

HOSTFN void HOSTCALL CleanGroup(HostObjectRef* group) {
  HostCall call("CleanGroup");
  call.Ref(group);
  Host& h = call.host();
  int g = h.GroupOf(group);
  if (g >= 0) h.world.CleanGroup(g);
}

HOSTFN void HOSTCALL GetUnitInfo(HostObjectRef* group, int32_t position, void* info) {
  HostCall call("GetUnitInfo");
  // The buffer shows as an address ordinal, which keeps the line the same from run to run; what is
  // written into it does not appear.
  call.Ref(group).Int(position).NewRef(info);
  Host& h = call.host();
  // Starts as all zeros, and stays so for a bad group or a position with no unit: the module then
  // reads a strength of 0 instead of whatever its buffer held before.
  HostUnitInfo record{};
  int g = h.GroupOf(group);
  if (const Unit* u = g < 0 ? nullptr : h.world.UnitAt(g, position)) {
    record.unitIndex = static_cast<std::uint16_t>(u->id);
    // Clamped before the cast, because the field has 16 bits: 70000 becomes 65535, where a bare
    // cast would wrap it to 4464, and -3 becomes 0 rather than 65533.
    record.strength = static_cast<std::uint16_t>(std::clamp(u->strength, 0, 0xFFFF));
    record.fullStrength = static_cast<std::uint16_t>(std::clamp(u->fullStrength, 0, 0xFFFF));
    record.x = u->x;
    record.y = u->y;
  }
  // The whole record is copied on every path, so info must have room for a full HostUnitInfo. A
  // byte copy asks nothing of the alignment of the module's buffer.
  std::memcpy(info, &record, sizeof record);
}

HOSTFN void HOSTCALL GetUnitInfo2(HostWord unit, void* info) {
  HostCall call("GetUnitInfo2");
  call.Int(unit).NewRef(info);
  Host& h = call.host();
  HostBuildingInfo record{};
  const Unit* u = h.world.FindUnit(unit);
  // A unit that is missing, dead or not a building leaves the record at zeros. The null test must
  // come first, since FindUnit's pointer is used right after it.
  if (u && u->alive && u->building) {
    record.unitsInside = u->occupants;
    record.capacity = u->capacity;
  }
  // The room needed here is that of a HostBuildingInfo, not the HostUnitInfo that GetUnitInfo
  // writes.
  std::memcpy(info, &record, sizeof record);
}

HOSTFN void HOSTCALL RemoveUnitFromGroup(HostObjectRef* group, int32_t position) {
  HostCall call("RemoveUnitFromGroup");
  call.Ref(group).Int(position);
  Host& h = call.host();
  int g = h.GroupOf(group);
  if (g >= 0) h.world.RemoveFromGroup(g, position);
}

HOSTFN void HOSTCALL RemoveGroup(HostObjectRef* from, HostObjectRef* to) {
  HostCall call("RemoveGroup");
  call.Ref(from).Ref(to);
  Host& h = call.host();
  int a = h.GroupOf(from), b = h.GroupOf(to);
  // Both groups must resolve before anything moves, so a bad target cannot cost the source group
  // its units.
  if (a >= 0 && b >= 0) h.world.MoveGroupInto(a, b);
}

HOSTFN void HOSTCALL InviteUnitIntoBuilding(HostWord building, int32_t unit, int32_t mode) {
  HostCall call("InviteUnitIntoBuilding");
  call.Int(building).Int(unit).Int(mode);
  // Building and unit are plain numbers, not references, so there is no index to look up; the
  // world gets them as the module passed them. The mode is just shown.
  call.host().world.InviteIntoBuilding(building, unit);
}

HOSTFN void HOSTCALL GetGrpCenter(HostObjectRef* group, int32_t* x, int32_t* y) {
  HostCall call("GetGrpCenter");
  call.Ref(group);
  Host& h = call.host();
  int g = h.GroupOf(group);
  const std::optional<Point> c = g < 0 ? std::nullopt : h.world.Centre(g);
  // Without a centre, or with a bad group, the module gets a default Point.
  WritePoint(call, c.value_or(Point{}), x, y);
}

HOSTFN void HOSTCALL GetZoneCoor(HostObjectRef* zone, int32_t* x, int32_t* y) {
  HostCall call("GetZoneCoor");
  call.Ref(zone);
  const std::optional<Circle> c = call.host().CircleOf(zone);
  WritePoint(call, c ? Point{c->x, c->y} : Point{}, x, y);
}

// ---- Orders -----------------------------------------------------------------------------------

HOSTFN HostBool HOSTCALL Attack3(HostObjectRef* group, HostObjectRef* zone, HostNation nation,
                                 int32_t* flag) {
  HostCall call("Attack3");
  call.Ref(group).Ref(zone).Int(nation);
  Host& h = call.host();
  int g = h.GroupOf(group);
  const std::optional<Circle> c = h.CircleOf(zone);
  // Set before the test because Attack may not be called at all: with a bad group or zone the &&
  // stops early, and the flag written below is then 0.
  bool outnumbered = false;
  const bool attack = g >= 0 && c && h.world.Attack(g, *c, nation, outnumbered);
  *flag = outnumbered ? 1 : 0;
  // The line shows both answers, as in "1, flag 0" for an attack that goes ahead without being
  // outnumbered.
  if (call.tracing())
    call.ResultText(std::to_string(attack ? 1 : 0) + ", flag " + std::to_string(*flag));
  // A plain return, not call.Result: the result has already been written to the line as text.
  return attack ? 1 : 0;
}

HOSTFN void HOSTCALL SGP_MakeOneStepTo(HostNation nation, HostObjectRef* group, int32_t x,
                                       int32_t y, int32_t stride, int32_t spacing) {
  HostCall call("SGP_MakeOneStepTo");
  call.Int(nation).Ref(group).Int(x).Int(y).Int(stride).Int(spacing);
  Host& h = call.host();
  int g = h.GroupOf(group);
  // The spacing is shown in the transcript and not passed to the world.
  if (g >= 0) h.world.StepGroupToward(g, nation, x, y, stride);
}

HOSTFN void HOSTCALL SGP_MoveToPoint(HostNation nation, HostObjectRef* group, int32_t x, int32_t y,
                                     int32_t stride, int32_t mode, int32_t direction,
                                     int32_t formation) {
  HostCall call("SGP_MoveToPoint");
  call.Int(nation).Ref(group).Int(x).Int(y).Int(stride).Int(mode).Int(direction).Int(formation);
  Host& h = call.host();
  int g = h.GroupOf(group);
  // The order is made from the point and the nation alone; stride, mode, direction and formation
  // show in the transcript without changing it.
  if (g >= 0) h.world.OrderGroup(g, x, y, nation);
}

HOSTFN void HOSTCALL SGP_RepairBuilding(HostObjectRef* crew, int32_t mode, int32_t building) {
  HostCall call("SGP_RepairBuilding");
  call.Ref(crew).Int(mode).Int(building);
  Host& h = call.host();
  int g = h.GroupOf(crew);
  if (g >= 0) h.world.OrderRepair(g, building);
}

HOSTFN void HOSTCALL SetLightSpot(HostObjectRef* zone, int32_t size, int32_t kind) {
  // The world is not touched: the call is counted, kept among the recent calls and shown in the
  // transcript.
  HostCall call("SetLightSpot");
  call.Ref(zone).Int(size).Int(kind);
}

// ---- Top zones and the danger map -------------------------------------------------------------

HOSTFN int32_t HOSTCALL GetTopZone(int32_t x, int32_t y) {
  HostCall call("GetTopZone");
  call.Int(x).Int(y);
  return call.Result(call.host().world.TopZoneAt(x, y));
}

HOSTFN void HOSTCALL GetTopZoneCoor(int32_t zone, int32_t* x, int32_t* y) {
  HostCall call("GetTopZoneCoor");
  call.Int(zone);
  // Keeps its default value, undivided, when the world has no centre for the zone; otherwise the
  // centre is divided by HOST_TOP_ZONE_UNIT, integer division dropping the remainder.
  Point c;
  if (call.host().world.TopZoneCentre(zone, c.x, c.y))
    c = {c.x / HOST_TOP_ZONE_UNIT, c.y / HOST_TOP_ZONE_UNIT};
  WritePoint(call, c, x, y);
}

HOSTFN int32_t HOSTCALL GetNZones(void) {
  HostCall call("GetNZones");
  return call.Result(call.host().world.TopZoneCount());
}

HOSTFN void HOSTCALL CreateDangerMap(HostNation nation, void* dangerMap, int32_t zones,
                                     const int32_t* table, int32_t count) {
  HostCall call("CreateDangerMap");
  call.Int(nation).NewRef(dangerMap).Int(zones).NewRef(table).Int(count);
  // The world writes straight into the module's buffer, taken as bytes. The zones and count values
  // go along as the module gave them, so they have to match the memory it passed.
  call.host().world.FillDangerMap(nation, static_cast<std::uint8_t*>(dangerMap), zones, table,
                                  count);
}

HOSTFN int32_t HOSTCALL FindNextZoneOnTheSafeWay(int32_t from, int32_t to, void* dangerMap,
                                                 int32_t* score, int32_t step) {
  HostCall call("FindNextZoneOnTheSafeWay");
  call.Int(from).Int(to).NewRef(dangerMap).Int(step);
  // Starts at 0 so that the score has a defined value even if the search does not set it.
  std::int32_t danger = 0;
  std::int32_t next = call.host().world.NextOnSafeWay(
      from, to, static_cast<const std::uint8_t*>(dangerMap), step, danger);
  *score = danger;
  // The score is an out-parameter, so it is shown with the result and not among the arguments:
  // zone 7 with danger 12 reads "7, score 12".
  if (call.tracing()) call.ResultText(std::to_string(next) + ", score " + std::to_string(danger));
  return next;
}

// ---- Mission flow -----------------------------------------------------------------------------

HOSTFN int32_t HOSTCALL GetDiff(int32_t which) {
  HostCall call("GetDiff");
  call.Int(which);
  // The argument is shown but does not choose anything: every value of it gets the world's one
  // difficulty.
  return call.Result(call.host().world.difficulty());
}

HOSTFN void HOSTCALL SetResource(HostNation nation, int32_t kind, int32_t amount) {
  HostCall call("SetResource");
  call.Int(nation).Int(kind).Int(amount);
  call.host().world.SetResource(nation, kind, amount);
}

HOSTFN void HOSTCALL SetEnemyBuildingsCollector(HostNation nation, HostObjectRef* group) {
  HostCall call("SetEnemyBuildingsCollector");
  call.Int(nation).Ref(group);
  Host& h = call.host();
  int g = h.GroupOf(group);
  // A bad group reference leaves the nation's present collector as it was.
  if (g >= 0) h.world.SetBuildingCollector(nation, g);
}

HOSTFN void HOSTCALL RunTimer(int32_t timer, int32_t period) {
  HostCall call("RunTimer");
  call.Int(timer).Int(period);
  call.host().world.RunTimer(timer, period);
}

HOSTFN HostBool HOSTCALL TimerDoneFirst(int32_t timer) {
  HostCall call("TimerDoneFirst");
  call.Int(timer);
  // Asks the world a different question from TimerDone below, so the two are not interchangeable,
  // though both answer 0 or 1 for the same timer number.
  return call.Result<HostBool>(call.host().world.TimerRunOutFirst(timer) ? 1 : 0);
}

HOSTFN HostBool HOSTCALL TimerDone(int32_t timer) {
  HostCall call("TimerDone");
  call.Int(timer);
  return call.Result<HostBool>(call.host().world.TimerRunOut(timer) ? 1 : 0);
}

HOSTFN HostBool HOSTCALL NationIsErased(HostNation nation) {
  HostCall call("NationIsErased");
  call.Int(nation);
  return call.Result<HostBool>(call.host().world.NationErased(nation) ? 1 : 0);
}

}  // extern "C"
