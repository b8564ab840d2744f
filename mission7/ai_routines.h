// The computer opponent's routines, each one short step that the tick runs when its timer is out.
// They keep no state of their own: everything they touch is in mission_state.h.
#pragma once

#include <stdint.h>

#include "mission_state.h"

// (a + b + max(a, b)) / 2 over a = |dx|, b = |dy|, in unsigned 32-bit arithmetic.
uint32_t ApproxDistance(int32_t dx, int32_t dy);

// Takes the group's unit nearest to (x, y), if nearer than 15000, out of the group; its unit
// index, or 0 for none. Of equally near units the lowest position wins.
int32_t TakeNearestUnit(HostObjectRef* group, int32_t x, int32_t y);

// Sends at most one unit of the pool into each building that holds fewer than limit units and
// has room; the unit nearest to the building goes.
void GarrisonBuildings(HostObjectRef* buildings, int32_t limit, HostObjectRef* pool);

// One unit of a random one of the four produced types into the army, unless the army already
// holds cap units or the producers cannot produce now.
void ProduceInZone(int32_t cap, HostObjectRef* producers, HostObjectRef* army, uint8_t flag);

// Aims the attackers at the target group's centre (or, for an empty target, at the point they
// aimed at before); steps toward it when nothing is there to attack, and falls back along the
// safest way when the host says the attack should not be pressed.
void AttackTarget(HostObjectRef* attackers, HostObjectRef* target, HostNation nation);

// One march step of the group toward the zone along the safest way: 1 while the march goes on,
// 0 when a new zone is wanted (no zone, an empty group, arrived, or the way is too dangerous).
int32_t MarchToZone(HostObjectRef* group, HostObjectRef* zone);

// The zone the leader marches to next: one of Zones, or null when no producer group holds an
// opponent unit.
HostObjectRef* PickTargetZone();

// The zone's army joins its attack group once the player has units in the zone.
void HandOverZoneArmy(uint8_t zone);

// Whether the player's first unit of the type is at full strength (no when it has none).
bool CheckFullStrength(HostObjectRef* type);

// Sends the crew to repair every damaged building of the group, taking the idle units into it;
// with nothing to repair the crew goes back to the idle group.
void RepairBuildings(HostObjectRef* buildings, HostObjectRef* idle, HostObjectRef* crew);
