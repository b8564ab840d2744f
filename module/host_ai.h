/* The host scripting functions of a scripted computer opponent, beside those of host_api.h:
 * dynamic groups, production, selections, orders, the coarse path grid, timers (mission7 uses
 * them).
 *
 * Same conventions as host_api.h: C linkage, __cdecl on 32-bit Windows, every argument one
 * 32-bit slot. A nation is 8-bit (HostNation), a yes/no result 8-bit (HostBool); "add" and
 * "flag" arguments are 8-bit too. A 16-bit value (HostWord) travels zero-extended in its slot;
 * other integers are 32-bit. Where a zone is expected, a HostPointRef may stand instead.
 *
 * Buffers the host fills (HostUnitInfo, HostBuildingInfo, the danger map) are the module's
 * static data. Pointers to ints the host writes through are valid only during the call.
 */
#ifndef ADDON_MODULE_HOST_AI_H
#define ADDON_MODULE_HOST_AI_H

#include "host_api.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint16_t HostWord;

/* What GetUnitInfo fills for the unit at one position of a group. The reserved bytes are the
 * host's; the stand-in host writes zeros there. */
typedef struct HostUnitInfo {
  uint16_t unitIndex; /* the host's number of the unit; 0 is no unit */
  uint8_t reserved2[2];
  uint16_t strength;     /* current, at most 65535 */
  uint16_t fullStrength; /* a building below it is damaged */
  uint8_t reserved8[12];
  int32_t x; /* map coordinates */
  int32_t y;
  uint8_t reserved28[16];
} HostUnitInfo;

/* What GetUnitInfo2 fills for a building; its two counts lie unaligned. */
#pragma pack(push, 1)
typedef struct HostBuildingInfo {
  uint8_t reserved0[2];
  int32_t unitsInside;
  int32_t capacity; /* units the building can take */
  uint8_t reserved10[14];
} HostBuildingInfo;
#pragma pack(pop)

/* InitialUpgradeNew's level for the upgrade's full level. */
#define HOST_FULL_UPGRADE_LEVEL 0xFFFFu
/* The most units one ProduceUnit call makes. */
#define HOST_MAX_PRODUCED 100
/* The most top zones a map has: a danger map of this many bytes holds every one. */
#define HOST_MAX_TOP_ZONES 1000
/* GetTopZoneCoor tells a centre in units of this many map units. */
#define HOST_TOP_ZONE_UNIT 64

/* ---- Registrations ---------------------------------------------------------------------- */

/* Fills group for a new, empty dynamic unit group. Registering the 8 bytes with RegisterVar
 * keeps the group across a saved game. */
HOSTFN void HOSTCALL RegisterDynGroup(HostObjectRef* group);
/* Fills zone for the map's zone of that name (as RegisterVisibleZone). */
HOSTFN void HOSTCALL RegisterZone(HostObjectRef* zone, const char* name);
/* Fills formation for the formation of that name; every name is a formation. */
HOSTFN void HOSTCALL RegisterFormation(HostObjectRef* formation, const char* name);

/* ---- Unit types and upgrades per nation ------------------------------------------------- */

/* state 0: the nation cannot build the type; nonzero: it can. */
HOSTFN void HOSTCALL SetUnitEnableState(HostNation nation, HostObjectRef* type, int32_t state);
/* state 0: the nation cannot research the upgrade; nonzero: it can again. */
HOSTFN void HOSTCALL SetUpgradeEnableStatus(HostNation nation, HostObjectRef* upgrade,
                                            int32_t state);
/* The nation starts with the upgrade at that level; HOST_FULL_UPGRADE_LEVEL is its full level.
 * An upgrade the module did not register is warned about and not granted. */
HOSTFN void HOSTCALL InitialUpgradeNew(HostNation nation, HostObjectRef* upgrade, HostWord level);

/* ---- Production ------------------------------------------------------------------------- */

/* Units made by production or CreateObject0 stand finished at once: the host knows neither
 * facing nor construction. They have the scenario's produced strength, attack and speed, and
 * stand on the map (a position past its edge is held to it). */

/* amount units of the type (at most HOST_MAX_PRODUCED) come out of the building with that unit
 * index, in no group, in a 4 x 4 square beside it; the number made, 0 when the building is gone. */
HOSTFN int32_t HOSTCALL ProduceUnit(int32_t building, HostObjectRef* type, int32_t amount);
/* One unit of the type comes out of the producer group, beside its first unit, and joins
 * destination; yes when made. The group then waits its production period. flag is the module's
 * production mode; every unit is made the same way. */
HOSTFN HostBool HOSTCALL ProduceUnitFast(HostObjectRef* producers, HostObjectRef* type,
                                         HostObjectRef* destination, uint8_t flag);
/* yes when the producer group has a unit and its production period has passed. */
HOSTFN HostBool HOSTCALL CheckProduction(HostObjectRef* producers);
/* A unit of the type for the nation at (x, y), in no group; its unit index, or 0 when none was
 * made. direction (its facing) and ready (a building comes up finished) change nothing. */
HOSTFN int32_t HOSTCALL CreateObject0(int32_t x, int32_t y, HostObjectRef* type, HostNation nation,
                                      int32_t direction, uint8_t ready);

/* ---- Counts ----------------------------------------------------------------------------- */

/* A unit is inside a zone or point record when its distance to the centre is at most the
 * radius. A reference that is neither counts nothing. */

/* The nation's living units of the type inside the zone (or point record). */
HOSTFN int32_t HOSTCALL GetUnitsAmount2(HostObjectRef* zone, HostObjectRef* type,
                                        HostNation nation);
/* The group's units inside the zone (or point record). */
HOSTFN int32_t HOSTCALL GetUnitsAmount1(HostObjectRef* zone, HostObjectRef* group);
/* The group's units of the nation. */
HOSTFN int32_t HOSTCALL GetUnitsByNation(HostObjectRef* group, HostNation nation);

/* ---- Selections ------------------------------------------------------------------------- */

/* Each nation has one selection: its living units in the order they were chosen. A unit inside
 * a building cannot be chosen by type; a unit that dies leaves every selection. */

/* The nation's units of the type become its selection (add 0) or join it (add nonzero); the
 * size of the selection afterwards. */
HOSTFN int32_t HOSTCALL SelectUnitsType(HostObjectRef* type, HostNation nation, uint8_t add);
/* As SelectUnitsType, for the units inside the zone (or point record) only. */
HOSTFN int32_t HOSTCALL SelectTypeOfUnitsInZone(HostObjectRef* zone, HostObjectRef* type,
                                                HostNation nation, uint8_t add);
/* The nation's selected units become the group's units (flag 0) or join them (flag nonzero);
 * the size of the group afterwards. The units stay in their other groups. */
HOSTFN int32_t HOSTCALL SaveSelectedUnits(HostNation nation, HostObjectRef* group, uint8_t flag);
/* Each unit of the group joins its own nation's selection; with add 0, the selection of every
 * nation that has units in the group is emptied first. An empty group changes nothing. */
HOSTFN void HOSTCALL SelectUnits(HostObjectRef* group, int32_t add);
/* The nation's selection becomes empty. */
HOSTFN void HOSTCALL ClearSelection(HostNation nation);
/* The nation's selected units are ordered to the centre of the point (or zone). direction and
 * mode change nothing. */
HOSTFN void HOSTCALL SelSendTo(HostNation nation, HostObjectRef* point, int32_t direction,
                               int32_t mode);

/* ---- Groups and their units --------------------------------------------------------------- */

/* Drops the units that died or went into a building; afterwards positions 0 to count - 1 can be
 * read. */
HOSTFN void HOSTCALL CleanGroup(HostObjectRef* group);
/* Fills info (a HostUnitInfo) for the unit at that position of the group. A position outside
 * the group gives a record of zeros: unit index 0 is no unit. */
HOSTFN void HOSTCALL GetUnitInfo(HostObjectRef* group, int32_t position, void* info);
/* Fills info (a HostBuildingInfo) for the unit. A unit that is no living building gives zeros:
 * it has room for none. */
HOSTFN void HOSTCALL GetUnitInfo2(HostWord unit, void* info);
/* The unit at that position leaves the group; a position outside it changes nothing. */
HOSTFN void HOSTCALL RemoveUnitFromGroup(HostObjectRef* group, int32_t position);
/* Every unit of from moves into to; units already in to keep their place there. */
HOSTFN void HOSTCALL RemoveGroup(HostObjectRef* from, HostObjectRef* to);
/* The unit walks to the building and goes in on arrival if it has room; mode changes nothing. */
HOSTFN void HOSTCALL InviteUnitIntoBuilding(HostWord building, int32_t unit, int32_t mode);
/* The centre of the group's units, map coordinates: the mean of their positions, rounded toward
 * zero; (0, 0) for an empty group. */
HOSTFN void HOSTCALL GetGrpCenter(HostObjectRef* group, int32_t* x, int32_t* y);
/* The centre of the zone (or point record), map coordinates; (0, 0) for anything else. */
HOSTFN void HOSTCALL GetZoneCoor(HostObjectRef* zone, int32_t* x, int32_t* y);

/* ---- Orders ----------------------------------------------------------------------------- */

/* An ordered unit walks to the point, held to the map, and gives up walking into or repairing a
 * building. Buildings and the units inside them take no order. */

/* The group's units of the nation attack the units of other nations inside the zone (or point
 * record): yes when there are any there and the group has units of the nation. *flag asks for
 * a retreat: 1 when the enemy there outnumbers the attackers, else 0. */
HOSTFN HostBool HOSTCALL Attack3(HostObjectRef* group, HostObjectRef* zone, HostNation nation,
                                 int32_t* flag);
/* The group's units of the nation step together toward (x, y), at most stride map units, and
 * keep their places to each other. spacing changes nothing. */
HOSTFN void HOSTCALL SGP_MakeOneStepTo(HostNation nation, HostObjectRef* group, int32_t x,
                                       int32_t y, int32_t stride, int32_t spacing);
/* The group's units of the nation go to (x, y). stride, mode, direction and formation change
 * nothing. */
HOSTFN void HOSTCALL SGP_MoveToPoint(HostNation nation, HostObjectRef* group, int32_t x, int32_t y,
                                     int32_t stride, int32_t mode, int32_t direction,
                                     int32_t formation);
/* The crew's units outside buildings walk to the building and mend it while within reach, until
 * it is whole; mode changes nothing. */
HOSTFN void HOSTCALL SGP_RepairBuilding(HostObjectRef* crew, int32_t mode, int32_t building);
/* Lights the point on the map for the player; the host shows no map, so nothing changes. */
HOSTFN void HOSTCALL SetLightSpot(HostObjectRef* zone, int32_t size, int32_t kind);

/* ---- Top zones and the danger map --------------------------------------------------------- */

/* Top zones are the squares of the host's coarse path grid, numbered row by row; a map has at
 * most HOST_MAX_TOP_ZONES. */

/* The number of the top zone that holds the point (a point off the map: the nearest one). */
HOSTFN int32_t HOSTCALL GetTopZone(int32_t x, int32_t y);
/* The centre of the top zone, in units of HOST_TOP_ZONE_UNIT map units (rounded down); (0, 0)
 * for a number outside the grid. */
HOSTFN void HOSTCALL GetTopZoneCoor(int32_t zone, int32_t* x, int32_t* y);
/* The number of top zones: the length of the danger map. */
HOSTFN int32_t HOSTCALL GetNZones(void);
/* Fills dangerMap (the module's buffer, one byte a top zone; the first zones bytes, at most
 * GetNZones()) with the danger of each top zone for the nation: the sum of table[r] over the
 * units of other nations r top zones away (the larger of the two steps), for r below count,
 * at most 255. */
HOSTFN void HOSTCALL CreateDangerMap(HostNation nation, void* dangerMap, int32_t zones,
                                     const int32_t* table, int32_t count);
/* The next top zone on the safest way from one to the other (to itself when there, from itself
 * when either lies outside the grid); *score is the danger summed along the way. Entering a top
 * zone costs step besides its danger. */
HOSTFN int32_t HOSTCALL FindNextZoneOnTheSafeWay(int32_t from, int32_t to, void* dangerMap,
                                                 int32_t* score, int32_t step);

/* ---- Mission flow ----------------------------------------------------------------------- */

/* The scenario's difficulty level; which (always 0 in mission7) changes nothing. */
HOSTFN int32_t HOSTCALL GetDiff(int32_t which);
/* The nation's stock of the resource kind (0 to HOST_RESOURCE_KINDS - 1; which goods they are
 * lies in the host's data) becomes amount. */
HOSTFN void HOSTCALL SetResource(HostNation nation, int32_t kind, int32_t amount);
#define HOST_RESOURCE_KINDS 6
/* The host keeps the living buildings of every nation but this one in the dynamic group, as
 * they are made and fall. */
HOSTFN void HOSTCALL SetEnemyBuildingsCollector(HostNation nation, HostObjectRef* group);
/* The timer (0 to 255) starts, or starts again, and runs out period game-time units later; past
 * the largest game time it never runs out. */
HOSTFN void HOSTCALL RunTimer(int32_t timer, int32_t period);
/* yes exactly once after each run-out of the timer. */
HOSTFN HostBool HOSTCALL TimerDoneFirst(int32_t timer);
/* yes for as long as the timer has run out. */
HOSTFN HostBool HOSTCALL TimerDone(int32_t timer);
/* yes when no unit of the nation lives. */
HOSTFN HostBool HOSTCALL NationIsErased(HostNation nation);

#ifdef __cplusplus
}
#endif

ADDON_STATIC_ASSERT(sizeof(HostWord) == 2, "16-bit values");
ADDON_STATIC_ASSERT(sizeof(HostUnitInfo) == 44, "unit record");
ADDON_STATIC_ASSERT(offsetof(HostUnitInfo, unitIndex) == 0 &&
                        offsetof(HostUnitInfo, strength) == 4 &&
                        offsetof(HostUnitInfo, fullStrength) == 6 &&
                        offsetof(HostUnitInfo, x) == 20 && offsetof(HostUnitInfo, y) == 24,
                    "unit record fields");
ADDON_STATIC_ASSERT(sizeof(HostBuildingInfo) == 24, "building record");
ADDON_STATIC_ASSERT(offsetof(HostBuildingInfo, unitsInside) == 2 &&
                        offsetof(HostBuildingInfo, capacity) == 6,
                    "building record fields");

#endif
