/*
 * Reads zones, army counts, triggers and game time from the host on each tick, and answers with
 * messages, pages and a win or loss for the local player. Zone owners and starting strengths
 * persist in the caller's BattleState, while the host's triggers make the hints and warnings fire
 * once. An outcome does not end the tick, so several can be declared in a row. Objects must be
 * registered and zone owners cleared before the first tick.
 */
#include "battle_rules.h"

namespace {

constexpr const char* ZoneNames[5] = {"Zone1", "Zone2", "Zone3", "Zone4", "Zone5"};

// Triggers that the rules read and clear; the host reports each as set from the start.
constexpr int32_t TriggerStart = 0;
constexpr int32_t TriggerLateHint = 10;
constexpr int32_t TriggerFirstHint = 11;
constexpr int32_t TriggerSecondHint = 12;
constexpr int32_t TriggerWeak[2] = {15, 16};
constexpr int32_t TriggerHalved[2] = {17, 18};

constexpr int32_t ZonesForVictory = 3;
constexpr int32_t WeakArmy = 20;
constexpr int32_t FirstHintTime = 20000;
constexpr int32_t SecondHintTime = 30000;
constexpr int32_t LateHintTime = 38000;
constexpr int32_t TimeLimit = 40000;
constexpr int32_t MessageDisplay = 100;

// The half-strength rule uses this group count for both start and current strength, so the two
// stay comparable even if armyCount adds ships.
int32_t GroupCount(BattleState& battle, int side) {
  return GetTotalAmount0(&battle.armies[side]);
}

void ShowMessage(const char* key) {
  ShowCentralText(key, MessageDisplay);
}

void ClearTrigger(int32_t trigger) {
  SetTrigg(trigger, 0);
}

// A timed hint: tested by its trigger first, the time only while the trigger is set.
void TimedHint(int32_t trigger, int32_t after, const char* key) {
  if (Trigg(trigger) && GetGlobalTime() > after) {
    ClearTrigger(trigger);
    ShowMessage(key);
  }
}

void UpdateZoneOwners(BattleState& battle) {
  for (int z = 0; z < 5; ++z) {
    int32_t side0 = GetUnitsAmount0(&battle.zones[z], 0);
    int32_t side1 = GetUnitsAmount0(&battle.zones[z], 1);
    // An empty or contested zone matches neither test and keeps its last owner, so a side can
    // leave a zone and still hold it.
    if (side0 > 0 && side1 == 0) battle.zoneOwner[z] = ZoneOwner::Side0;
    if (side1 > 0 && side0 == 0) battle.zoneOwner[z] = ZoneOwner::Side1;
  }
}

void CheckZoneVictory(const BattleState& battle) {
  int32_t held = 0;
  // Each comparison adds 0 or 1. Zones of side 1 are not counted, so holding them brings that side
  // no victory.
  for (ZoneOwner owner : battle.zoneOwner) held += owner == ZoneOwner::Side0;
  if (held >= ZonesForVictory) {
    ShowPage(GetMyNation() == 0 ? "#BATL02" : "#BATL12");
    DeclareSide0Victory();
  }
}

void CheckTimeLimit() {
  if (GetGlobalTime() > TimeLimit) {
    ShowPage(GetMyNation() == 0 ? "#BATL20" : "#BATL21");
    DeclareSide1Victory();
  }
}

// The warning goes to the other side only, but the trigger is cleared whoever sees it.
void CheckWeak(int side, ArmyCountFn armyCount) {
  if (Trigg(TriggerWeak[side]) && armyCount(side) < WeakArmy) {
    ClearTrigger(TriggerWeak[side]);
    if (GetMyNation() == 1 - side) ShowMessage("#TEXT4");
  }
}

void CheckDestroyed(int side, ArmyCountFn armyCount) {
  // No trigger guards this, so it repeats on every tick while the count is 0.
  if (armyCount(side) == 0) {
    ShowPage(GetMyNation() == 1 - side ? "#BATL01" : "#BATL11");
    if (side == 0)
      DeclareSide1Victory();
    else
      DeclareSide0Victory();
  }
}

void CheckHalved(BattleState& battle, int side) {
  // The division drops the remainder: from 7 the limit is 3, so 3 is quiet and 2 warns. A start
  // strength of 0 can never warn.
  if (Trigg(TriggerHalved[side]) && GroupCount(battle, side) < battle.startStrength[side] / 2) {
    ClearTrigger(TriggerHalved[side]);
    ShowMessage(GetMyNation() == 1 - side ? "#TEXT8" : "#TEXT9");
  }
}

}  // namespace

void RegisterBattleObjects(BattleState& battle) {
  for (int z = 0; z < 5; ++z) RegisterVisibleZone(&battle.zones[z], ZoneNames[z]);
  RegisterUnits(&battle.armies[0], "Player0");
  RegisterUnits(&battle.armies[1], "Player1");
}

void ClearZoneOwners(BattleState& battle) {
  for (ZoneOwner& owner : battle.zoneOwner) owner = ZoneOwner::None;
}

void DeclareSide0Victory() {
  // A local nation that commands neither army takes the losing branch here and in the counterpart
  // below.
  if (GetMyNation() == 0)
    ShowVictory();
  else
    LooseGame();
}

void DeclareSide1Victory() {
  if (GetMyNation() == 1)
    ShowVictory();
  else
    LooseGame();
}

void RunBattleRules(BattleState& battle, ArmyCountFn armyCount) {
  // Clearing the trigger makes this a single recording, and it comes before the half-strength
  // checks that depend on it.
  if (Trigg(TriggerStart)) {
    battle.startStrength[0] = GroupCount(battle, 0);
    battle.startStrength[1] = GroupCount(battle, 1);
    ClearTrigger(TriggerStart);
  }
  UpdateZoneOwners(battle);
  CheckZoneVictory(battle);
  TimedHint(TriggerLateHint, LateHintTime, "#TEXT3");
  CheckTimeLimit();
  CheckWeak(0, armyCount);
  CheckWeak(1, armyCount);
  CheckDestroyed(0, armyCount);
  CheckDestroyed(1, armyCount);
  TimedHint(TriggerFirstHint, FirstHintTime, "#TEXT0");
  TimedHint(TriggerSecondHint, SecondHintTime, "#TEXT1");
  CheckHalved(battle, 0);
  CheckHalved(battle, 1);
}
