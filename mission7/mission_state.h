// The whole state of mission7 besides the catalogue: static data owned by the module, zero at
// load, filled by OnInit and worked on by the AI routines and the tick.
//
// Nation 0 is the human player, nation 1 the computer opponent.
#pragma once

#include <stdint.h>

#include "catalogue.h"
#include "host_ai.h"
#include "host_api.h"

constexpr int MissionZones = 6;  // zone i belongs with producer group i; names count from 1
constexpr int DangerTableSize = 256;
constexpr int DangerMapSize = HOST_MAX_TOP_ZONES;

constexpr uint32_t AttackRadiusWord = HOST_POINT_TAG + 2000;  // 0x400007D0
constexpr uint32_t MarchRadiusWord = HOST_POINT_TAG + 400;    // 0x40000190

// A point record passed where the host takes a zone reference.
inline HostObjectRef* AsZone(HostPointRef& point) {
  return reinterpret_cast<HostObjectRef*>(&point);
}

// The three rosters that the module builds at load, before OnInit (mission_state.cpp).
extern NationRosterUS RosterUS;
extern NationRosterHU RosterHU;
extern NationRosterDE RosterDE;

// Map objects, registered by OnInit.
extern HostObjectRef ProducerGroups[MissionZones];  // "G1" to "G6": the opponent's producers
extern HostObjectRef Zones[MissionZones];           // "Z1" to "Z6"
extern HostObjectRef LeaderGroup;                   // "Leader"
extern HostObjectRef MissionFormation;              // "#ODIN"; registered only

// Dynamic groups saved with the game (each registered as 8 bytes).
extern HostObjectRef ZoneArmies[MissionZones];    // units produced in zone i gather here
extern HostObjectRef AttackGroups[MissionZones];  // units that attack from zone i
extern HostObjectRef GarrisonPool;                // produced units waiting for a building
extern HostObjectRef TargetGroup;                 // the player's units the attacks aim at
extern HostObjectRef BuildingCollector1;          // named to the host for nation 1; never read
extern HostObjectRef BuildingCollector0;          // named for nation 0: the buildings to garrison

// Dynamic groups not saved.
extern HostObjectRef SavedSelection;  // the player's selection while one tick runs
extern HostObjectRef ScratchGroup;    // work group of the full-strength check

extern int32_t Difficulty;  // saved; GetDiff(0) from the start step, 0 until then

// Not saved: OnInit or the tick set them again.
extern int32_t DangerTable[DangerTableSize];  // 10, then zeros
extern uint8_t DangerMap[DangerMapSize];      // the host's, filled by CreateDangerMap
extern HostPointRef AttackPoint;              // radius 2000 once the start step ran
extern HostPointRef MarchPoint;               // radius 400
extern HostObjectRef* TargetZone;             // one of Zones, or null for none
extern int32_t WayScore;                      // written by FindNextZoneOnTheSafeWay
extern int32_t AttackFlag;                    // written by Attack3
