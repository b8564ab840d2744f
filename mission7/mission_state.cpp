// The state of mission7 and its set-up at load.
#include "mission_state.h"

#include <stdio.h>

#include "module_frame.h"

// The rosters register their unit types and upgrades while they are built. Their priorities put
// them, in this order, ahead of every constructor without one, the load hook included, so the
// host sees all of the catalogue before anything OnInit registers.
__attribute__((init_priority(1001))) NationRosterUS RosterUS;
__attribute__((init_priority(1002))) NationRosterHU RosterHU;
__attribute__((init_priority(1003))) NationRosterDE RosterDE;

HostObjectRef ProducerGroups[MissionZones];
HostObjectRef Zones[MissionZones];
HostObjectRef LeaderGroup;
HostObjectRef MissionFormation;

HostObjectRef ZoneArmies[MissionZones];
HostObjectRef AttackGroups[MissionZones];
HostObjectRef GarrisonPool;
HostObjectRef TargetGroup;
HostObjectRef BuildingCollector1;
HostObjectRef BuildingCollector0;

HostObjectRef SavedSelection;
HostObjectRef ScratchGroup;

int32_t Difficulty;

int32_t DangerTable[DangerTableSize];
uint8_t DangerMap[DangerMapSize];
HostPointRef AttackPoint;
HostPointRef MarchPoint;
HostObjectRef* TargetZone;
int32_t WayScore;
int32_t AttackFlag;

namespace {

constexpr int32_t DangerTableFirst = 10;  // DangerTable[0]; every other entry is 0

// A dynamic group whose 8 bytes are saved with the game, so that it survives a load.
void RegisterSavedGroup(HostObjectRef& group) {
  RegisterDynGroup(&group);
  RegisterVar(&group, sizeof group);
}

}  // namespace

extern "C" void HOSTCALL OnInit(void) {
  RegisterDynGroup(&SavedSelection);
  RegisterDynGroup(&ScratchGroup);
  RegisterFormation(&MissionFormation, "#ODIN");
  for (int i = 0; i < MissionZones; ++i) {
    char name[16];
    sprintf(name, "G%d", i + 1);
    RegisterUnits(&ProducerGroups[i], name);
    sprintf(name, "Z%d", i + 1);
    RegisterZone(&Zones[i], name);
    RegisterSavedGroup(ZoneArmies[i]);
    RegisterSavedGroup(AttackGroups[i]);
  }
  RegisterSavedGroup(GarrisonPool);
  RegisterSavedGroup(TargetGroup);
  RegisterSavedGroup(BuildingCollector1);
  RegisterSavedGroup(BuildingCollector0);
  RegisterUnits(&LeaderGroup, "Leader");
  DangerTable[0] = DangerTableFirst;
  for (int i = 1; i < DangerTableSize; ++i) DangerTable[i] = 0;
  RegisterVar(&Difficulty, sizeof Difficulty);
}
