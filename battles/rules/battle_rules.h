// The rule set that the battle modules share: two armies, five capture zones, a time limit,
// army-strength warnings, and an outcome by the side that the local player commands.
#pragma once

#include <stdint.h>

#include "host_api.h"

enum class ZoneOwner : int32_t { None = 0, Side0 = 1, Side1 = 2 };

struct BattleState {
  HostObjectRef zones[5];    // "Zone1" to "Zone5"
  HostObjectRef armies[2];   // "Player0" (side 0), "Player1" (side 1)
  int32_t startStrength[2];  // group count of each side when trigger 0 was first seen; 0 before
  ZoneOwner zoneOwner[5];
};

// A side's army count (0 or 1 in, signed count out): the group count, or more where a battle
// also counts ships.
using ArmyCountFn = int32_t (*)(int32_t side);

// Registers the zones, then "Player0", then "Player1".
void RegisterBattleObjects(BattleState& battle);
void ClearZoneOwners(BattleState& battle);

// One tick of the rules. Every step runs on every tick, in a fixed order.
void RunBattleRules(BattleState& battle, ArmyCountFn armyCount);

void DeclareSide0Victory();
void DeclareSide1Victory();
