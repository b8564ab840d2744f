/* The host scripting functions that only mission7 uses, beside those of host_api.h.
 *
 * Same conventions as host_api.h: C linkage, __cdecl on 32-bit Windows, every argument one
 * 32-bit slot. A nation is 8-bit (HostNation), a yes/no result 8-bit (HostBool); "add" and
 * "flag" arguments are 8-bit too. A 16-bit value (HostWord) travels zero-extended in its slot;
 * other integers are 32-bit.
 *
 * Where a zone is expected, the module may pass a point record of its own making instead of a
 * registered zone: x in bytes 0-1, y in bytes 2-3 (unsigned 16-bit, little-endian), 0x40000000
 * plus the radius in bytes 4-7.
 *
 * Buffers the host fills (the unit and building records, the danger map) are the module's
 * static data; their layout is the module's side of the contract and is given at each call.
 * Pointers to ints the host writes through are valid only during the call.
 */
#ifndef ADDON_MODULE_HOST_MISSION7_H
#define ADDON_MODULE_HOST_MISSION7_H

#include "host_api.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint16_t HostWord;

/* ---- Registrations ---------------------------------------------------------------------- */

/* Fills group for a new, empty dynamic unit group. Registering the 8 bytes with RegisterVar
 * keeps the group across a saved game. */
HOSTFN void HOSTCALL RegisterDynGroup(HostObjectRef* group);
HOSTFN void HOSTCALL RegisterZone(HostObjectRef* zone, const char* name);
HOSTFN void HOSTCALL RegisterFormation(HostObjectRef* formation, const char* name);

/* ---- Unit types and upgrades per nation ------------------------------------------------- */

/* state 0: the nation cannot build the type; nonzero: it can. */
HOSTFN void HOSTCALL SetUnitEnableState(HostNation nation, HostObjectRef* type, int32_t state);
/* state 0: the nation cannot research the upgrade; nonzero: it can again. */
HOSTFN void HOSTCALL SetUpgradeEnableStatus(HostNation nation, HostObjectRef* upgrade,
                                            int32_t state);
/* The nation starts with the upgrade at that level; 0xFFFF means its full level. */
HOSTFN void HOSTCALL InitialUpgradeNew(HostNation nation, HostObjectRef* upgrade, HostWord level);

/* ---- Production ------------------------------------------------------------------------- */

/* amount units of the type come out of the building with that unit index; the number made. */
HOSTFN int32_t HOSTCALL ProduceUnit(int32_t building, HostObjectRef* type, int32_t amount);
/* One unit of the type comes out of the producer group and joins destination; yes when made. */
HOSTFN HostBool HOSTCALL ProduceUnitFast(HostObjectRef* producers, HostObjectRef* type,
                                         HostObjectRef* destination, uint8_t flag);
/* yes when the producer group can produce now. */
HOSTFN HostBool HOSTCALL CheckProduction(HostObjectRef* producers);
/* A unit of the type for nation at (x, y), facing direction, in no group; its unit index, or 0
 * when none was made. ready nonzero: a building comes up finished. */
HOSTFN int32_t HOSTCALL CreateObject0(int32_t x, int32_t y, HostObjectRef* type, HostNation nation,
                                      int32_t direction, uint8_t ready);

/* ---- Counts ----------------------------------------------------------------------------- */

/* The nation's units of the type inside the zone (or point record). */
HOSTFN int32_t HOSTCALL GetUnitsAmount2(HostObjectRef* zone, HostObjectRef* type,
                                        HostNation nation);
/* The group's units inside the zone (or point record). */
HOSTFN int32_t HOSTCALL GetUnitsAmount1(HostObjectRef* zone, HostObjectRef* group);
HOSTFN int32_t HOSTCALL GetUnitsByNation(HostObjectRef* group, HostNation nation);

/* ---- Selections: each nation has one ----------------------------------------------------- */

/* The nation's units of the type become its selection (add 0) or join it (add nonzero);
 * the size of the selection afterwards. */
HOSTFN int32_t HOSTCALL SelectUnitsType(HostObjectRef* type, HostNation nation, uint8_t add);
/* As SelectUnitsType, for the units inside the zone (or point record) only. */
HOSTFN int32_t HOSTCALL SelectTypeOfUnitsInZone(HostObjectRef* zone, HostObjectRef* type,
                                                HostNation nation, uint8_t add);
/* The nation's selected units become the group's units (flag 0) or join them (flag nonzero);
 * the size of the group afterwards. The units stay in their other groups. */
HOSTFN int32_t HOSTCALL SaveSelectedUnits(HostNation nation, HostObjectRef* group, uint8_t flag);
/* The group's units become the selection of their nation. */
HOSTFN void HOSTCALL SelectUnits(HostObjectRef* group, int32_t add);
HOSTFN void HOSTCALL ClearSelection(HostNation nation);
/* The nation's selected units go to the point. */
HOSTFN void HOSTCALL SelSendTo(HostNation nation, HostObjectRef* point, int32_t direction,
                               int32_t mode);

/* ---- Groups and their units --------------------------------------------------------------- */

/* Drops dead units from the group; afterwards positions 0 to count - 1 can be read. */
HOSTFN void HOSTCALL CleanGroup(HostObjectRef* group);
/* Fills the 44-byte unit record of the unit at that position of the group: u16 unit index at
 * 0, u16 strength at 4, u16 full strength at 6, s32 x at 20, s32 y at 24. */
HOSTFN void HOSTCALL GetUnitInfo(HostObjectRef* group, int32_t position, void* info);
/* Fills the 24-byte building record of the unit: s32 units inside at 2, s32 capacity at 6. */
HOSTFN void HOSTCALL GetUnitInfo2(HostWord unit, void* info);
HOSTFN void HOSTCALL RemoveUnitFromGroup(HostObjectRef* group, int32_t position);
/* Every unit of from moves into to. */
HOSTFN void HOSTCALL RemoveGroup(HostObjectRef* from, HostObjectRef* to);
HOSTFN void HOSTCALL InviteUnitIntoBuilding(HostWord building, int32_t unit, int32_t mode);
/* The centre of the group's units, map coordinates. */
HOSTFN void HOSTCALL GetGrpCenter(HostObjectRef* group, int32_t* x, int32_t* y);
HOSTFN void HOSTCALL GetZoneCoor(HostObjectRef* zone, int32_t* x, int32_t* y);

/* ---- Orders ----------------------------------------------------------------------------- */

/* yes when the attack was ordered; *flag is written by the host. */
HOSTFN HostBool HOSTCALL Attack3(HostObjectRef* group, HostObjectRef* zone, HostNation nation,
                                 int32_t* flag);
HOSTFN void HOSTCALL SGP_MakeOneStepTo(HostNation nation, HostObjectRef* group, int32_t x,
                                       int32_t y, int32_t a, int32_t b);
HOSTFN void HOSTCALL SGP_MoveToPoint(HostNation nation, HostObjectRef* group, int32_t x, int32_t y,
                                     int32_t a, int32_t b, int32_t c, int32_t d);
HOSTFN void HOSTCALL SGP_RepairBuilding(HostObjectRef* crew, int32_t mode, int32_t building);
HOSTFN void HOSTCALL SetLightSpot(HostObjectRef* zone, int32_t a, int32_t b);

/* ---- Top zones and the danger map --------------------------------------------------------- */

HOSTFN int32_t HOSTCALL GetTopZone(int32_t x, int32_t y);
/* The top zone's position, in units of 64 map units. */
HOSTFN void HOSTCALL GetTopZoneCoor(int32_t zone, int32_t* x, int32_t* y);
HOSTFN int32_t HOSTCALL GetNZones(void);
/* Fills dangerMap (the module's 1000-byte buffer) for the nation from table (count entries). */
HOSTFN void HOSTCALL CreateDangerMap(HostNation nation, void* dangerMap, int32_t zones,
                                     const int32_t* table, int32_t count);
/* The next top zone on the safest way from one to the other; *score is written by the host. */
HOSTFN int32_t HOSTCALL FindNextZoneOnTheSafeWay(int32_t from, int32_t to, void* dangerMap,
                                                 int32_t* score, int32_t count);

/* ---- Mission flow ----------------------------------------------------------------------- */

HOSTFN int32_t HOSTCALL GetDiff(int32_t which);
HOSTFN void HOSTCALL SetResource(HostNation nation, int32_t kind, int32_t amount);
/* The host gathers the buildings for the nation into the dynamic group. */
HOSTFN void HOSTCALL SetEnemyBuildingsCollector(HostNation nation, HostObjectRef* group);
HOSTFN void HOSTCALL RunTimer(int32_t timer, int32_t period);
/* yes exactly once after each run-out of the timer. */
HOSTFN HostBool HOSTCALL TimerDoneFirst(int32_t timer);
/* yes for as long as the timer has run out. */
HOSTFN HostBool HOSTCALL TimerDone(int32_t timer);
HOSTFN HostBool HOSTCALL NationIsErased(HostNation nation);

#ifdef __cplusplus
}

static_assert(sizeof(HostWord) == 2, "16-bit values");
#endif

#endif
