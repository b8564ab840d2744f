// The computer opponent's routines over the state of mission_state.h.
//
// Where a host call takes the results of other host calls, they are made one by one into locals
// first, so that every build makes them in the same order.
#include "ai_routines.h"

#include <stdlib.h>

namespace {

constexpr uint32_t NearestUnitRange = 15000;  // a unit this far or farther is never taken
constexpr int32_t AttackStride = 512;         // SGP_MakeOneStepTo: how far one step goes
constexpr int32_t AttackStepMode = 32;
constexpr int32_t LightSpotKind = 8, LightSpotMode = 1;
constexpr int32_t RallyX = 14000, RallyY = 7000;  // where beaten attackers fall back to
constexpr int32_t SafeWayStep = 10;               // FindNextZoneOnTheSafeWay's last argument
constexpr int32_t MarchStride = 512;              // SGP_MoveToPoint's fifth argument
constexpr int32_t MarchNation = 1;                // the march order always goes to nation 1
constexpr int32_t DangerousWay = 50;              // a way this dangerous asks for a new zone
constexpr uint8_t Opponent = 1, Player = 0;

// a - b with the wrap-around of 32-bit arithmetic, as the distance takes it.
int32_t Difference(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Top zones are told in units of HOST_TOP_ZONE_UNIT map units.
uint16_t FromTopZoneUnits(int32_t v) {
  return static_cast<uint16_t>(static_cast<uint32_t>(v) * HOST_TOP_ZONE_UNIT);
}

void SetCentre(HostPointRef& point, int32_t x, int32_t y) {
  point.x = static_cast<uint16_t>(x);
  point.y = static_cast<uint16_t>(y);
}

// The four unit types the opponent produces, by the draw rand() % 4.
UnitEntry* ProducedType(int k) {
  switch (k) {
    case 0:
      return &RosterHU.hurS15;
    case 1:
      return &RosterHU.iroTam;
    case 2:
      return &RosterDE.delS15;
    default:
      return &RosterDE.delLut;
  }
}

// The next top zone on the safest way from (fromX, fromY) to (toX, toY), as map coordinates of
// its position in units of 64; WayScore tells how dangerous the way is.
void NextSafeStep(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int32_t& x, int32_t& y) {
  int32_t from = GetTopZone(fromX, fromY);
  int32_t to = GetTopZone(toX, toY);
  int32_t next = FindNextZoneOnTheSafeWay(from, to, DangerMap, &WayScore, SafeWayStep);
  GetTopZoneCoor(next, &x, &y);
}

}  // namespace

uint32_t ApproxDistance(int32_t dx, int32_t dy) {
  uint32_t a = dx < 0 ? 0u - static_cast<uint32_t>(dx) : static_cast<uint32_t>(dx);
  uint32_t b = dy < 0 ? 0u - static_cast<uint32_t>(dy) : static_cast<uint32_t>(dy);
  return (a + b + (a > b ? a : b)) / 2;
}

int32_t TakeNearestUnit(HostObjectRef* group, int32_t x, int32_t y) {
  CleanGroup(group);
  int32_t n = GetTotalAmount0(group);
  uint32_t best = NearestUnitRange;
  int32_t found = 0, position = 0;
  for (int32_t i = 0; i < n; ++i) {
    HostUnitInfo record;
    GetUnitInfo(group, i, &record);
    uint32_t d = ApproxDistance(Difference(x, record.x), Difference(y, record.y));
    if (d < best) {
      best = d;
      found = record.unitIndex;
      position = i;
    }
  }
  if (found != 0) RemoveUnitFromGroup(group, position);
  return found;
}

void GarrisonBuildings(HostObjectRef* buildings, int32_t limit, HostObjectRef* pool) {
  CleanGroup(buildings);
  CleanGroup(pool);
  int32_t n = GetTotalAmount0(buildings);
  for (int32_t i = 0; i < n; ++i) {
    HostUnitInfo record;
    HostBuildingInfo building;
    GetUnitInfo(buildings, i, &record);
    GetUnitInfo2(record.unitIndex, &building);
    if (building.unitsInside < limit && building.unitsInside < building.capacity &&
        GetTotalAmount0(pool) > 0) {
      int32_t u = TakeNearestUnit(pool, record.x, record.y);
      if (u != 0) InviteUnitIntoBuilding(record.unitIndex, u, 0);
    }
  }
}

void ProduceInZone(int32_t cap, HostObjectRef* producers, HostObjectRef* army, uint8_t flag) {
  CleanGroup(producers);
  if (GetTotalAmount0(army) >= cap) return;
  if (!(CheckProduction(producers) & 0xFF)) return;
  ProducedType(rand() % 4)->ProduceFast(producers, army, flag);
}

void AttackTarget(HostObjectRef* attackers, HostObjectRef* target, HostNation nation) {
  if (GetTotalAmount0(attackers) <= 0) return;
  // An empty target has no centre: the point keeps the centre it had.
  if (GetTotalAmount0(target) > 0) {
    int32_t x, y;
    GetGrpCenter(target, &x, &y);
    SetCentre(AttackPoint, x, y);
  }
  SetLightSpot(AsZone(AttackPoint), LightSpotKind, LightSpotMode);
  SelectUnits(attackers, 0);
  HostBool attacked = Attack3(attackers, AsZone(AttackPoint), nation, &AttackFlag);
  if (!(attacked & 0xFF)) {
    SGP_MakeOneStepTo(nation, attackers, AttackPoint.x, AttackPoint.y, AttackStride,
                      AttackStepMode);
    return;
  }
  if (AttackFlag == 0) return;
  int32_t cx, cy;
  GetGrpCenter(attackers, &cx, &cy);
  NextSafeStep(cx, cy, RallyX, RallyY, cx, cy);
  AttackPoint.x = FromTopZoneUnits(cx);
  AttackPoint.y = FromTopZoneUnits(cy);
  SelSendTo(nation, AsZone(AttackPoint), rand() % 255, 0);
}

int32_t MarchToZone(HostObjectRef* group, HostObjectRef* zone) {
  if (!zone) return 0;  // no zone to march to: the tick picks one
  int32_t x, y;
  GetZoneCoor(zone, &x, &y);
  SetCentre(MarchPoint, x, y);
  MarchPoint.radiusWord = MarchRadiusWord;
  if (GetTotalAmount0(group) == 0) return 0;
  if (GetUnitsAmount1(AsZone(MarchPoint), group) != 0) return 0;  // arrived
  int32_t cx, cy;
  GetGrpCenter(group, &cx, &cy);
  NextSafeStep(cx, cy, x, y, x, y);
  SGP_MoveToPoint(
      MarchNation, group, static_cast<int32_t>(static_cast<uint32_t>(x) * HOST_TOP_ZONE_UNIT),
      static_cast<int32_t>(static_cast<uint32_t>(y) * HOST_TOP_ZONE_UNIT), MarchStride, 0, 0, 0);
  return WayScore < DangerousWay ? 1 : 0;
}

HostObjectRef* PickTargetZone() {
  HostObjectRef* chosen = nullptr;
  for (int i = 0; i < MissionZones; ++i) {
    if (GetUnitsByNation(&ProducerGroups[i], Opponent) == 0) continue;
    if (GetUnitsAmount0(&Zones[i], Player) == 0) {
      if (!chosen) chosen = &Zones[i];
      if (rand() % 2 != 0) chosen = &Zones[i];
    }
    if (!chosen) chosen = &Zones[i];
  }
  return chosen;
}

void HandOverZoneArmy(uint8_t zone) {
  if (GetUnitsAmount0(&Zones[zone], Player) > 0)
    RemoveGroup(&ZoneArmies[zone], &AttackGroups[zone]);
}

bool CheckFullStrength(HostObjectRef* type) {
  if (GetTotalAmount1(type, Player) <= 0) return false;
  SelectUnitsType(type, Player, 0);
  SaveSelectedUnits(Player, &ScratchGroup, 0);
  HostUnitInfo record;
  GetUnitInfo(&ScratchGroup, 0, &record);
  return record.strength == record.fullStrength;
}

void RepairBuildings(HostObjectRef* buildings, HostObjectRef* idle, HostObjectRef* crew) {
  CleanGroup(buildings);
  int32_t n = GetTotalAmount0(buildings);
  bool repairing = false;
  for (int32_t i = 0; i < n; ++i) {
    HostUnitInfo record;
    GetUnitInfo(buildings, i, &record);
    if (record.strength < record.fullStrength) {
      RemoveGroup(idle, crew);
      SGP_RepairBuilding(crew, 0, record.unitIndex);
      repairing = true;
    }
  }
  if (!repairing && GetUnitsByNation(crew, Opponent) > 0) RemoveGroup(crew, idle);
}
