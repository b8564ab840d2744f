// clash1: the shared battle rules on a map with forts, shipyards and ships. A side's army count
// also takes in its ships of two types, so an army whose group is gone but whose ships still sail
// is neither weak nor destroyed. The two starting strengths are saved with the game.
#include <stdio.h>

#include "battle_rules.h"
#include "module_frame.h"

namespace {

// The friendships the map's set-up asks of the game: nation 5, with the value 255. Nothing in the
// battle depends on what the game makes of them.
constexpr int32_t FriendsNation = 5, FriendsValue = 255;

constexpr const char* LockedUnitTypes[] = {
    "MayKri(AC)",    "AtcLut(AC)",    "AtcMet(AC)",   "AtcVog(AC)",   "AtcSha(AC)",
    "ShpKanoe1(AC)", "ShpKanoe3(AC)", "ShpLodka(SP)", "ShpPinta(SP)", "ShpParom(AC)",
};

// The ship types that count toward each side's army, from the locked types: never the ferry.
constexpr const char* CountedShips[2][2] = {
    {LockedUnitTypes[7], LockedUnitTypes[8]},  // side 0: "ShpLodka(SP)", "ShpPinta(SP)"
    {LockedUnitTypes[5], LockedUnitTypes[6]},  // side 1: "ShpKanoe1(AC)", "ShpKanoe3(AC)"
};

constexpr const char* FortNames[] = {"Fort1", "Fort2"};
constexpr const char* ShipyardNames[] = {"Shipyard0", "Shipyard1", "Shipyard2", "Shipyard3"};

struct GroupUpgrade {
  const char* group;
  const char* upgrade;
};

constexpr GroupUpgrade FortUpgrades[] = {
    {"Fort1", "UPSTATCKRE0"},
    {"Fort1", "UPSTATCKRE1"},
    {"Fort1", "UPSTATCKRE2"},
    {"Fort2", "UPSTATCKRE1"},
};

constexpr GroupUpgrade ShipyardUpgrades[] = {
    {"Shipyard0", "UPSTATCVER0"}, {"Shipyard0", "UPSTATCVER1"}, {"Shipyard1", "UPSTATCVER0"},
    {"Shipyard1", "UPSTATCVER1"}, {"Shipyard2", "UPSTATCVER0"}, {"Shipyard3", "UPSTATCVER1"},
};

// Upgrades locked for both nations, in three groups; each keeps a reference of its own.
constexpr const char* ShipyardLocks[] = {"UPSTATCVER0", "UPSTATCVER1"};
constexpr const char* FortLocks[] = {"UPSTATCKRE0", "UPSTATCKRE1", "UPSTATCKRE2"};
constexpr const char* TroopLocks[] = {
    "AtcMet(AC)ATTACK", "AtcLut(AC)ATTACK", "AtcVog(AC)ATTACK",
    "AtcMet(AC)SHIELD", "AtcLut(AC)SHIELD", "AtcVog(AC)SHIELD",
};

// Numbered upgrades "CEN01AC" to "CEN107AC": the leading zero of 1 to 9 is in the format.
constexpr int NumberedUpgrades = 107;
constexpr const char* NumberedFormatOneDigit = "CEN0%dAC";
constexpr const char* NumberedFormat = "CEN%dAC";

constexpr const char* StartUpgrades[] = {
    "AtcMet(AC)LIFE", "AtcKre(AC)RAZBROS", "AtcKre(AC)RAZBROS1",
    "AtcVoiS",        "ATC52AC",           "AtcDo2(AC)ENABLE",
};

struct RepeatedUpgrade {
  const char* upgrade;
  int times;
};

constexpr RepeatedUpgrade Side1ExtraUpgrades[] = {
    {"AtcMet(AC)ATTACK7", 2}, {"AtcMet(AC)SHIELD7", 2}, {"AtcLut(AC)ATTACK7", 3},
    {"AtcLut(AC)SHIELD7", 3}, {"AtcVog(AC)ATTACK7", 1}, {"AtcVog(AC)SHIELD7", 1},
};

constexpr const char* Side0ExtraUpgrades[] = {
    "SpnAlb(SP)ATTACK", "SpnAlb(SP)ATTACK3", "SpnAlb(SP)SHIELD", "SpnAlb(SP)SHIELD3",
    "SpnMus(SP)ATTACK", "SpnMus(SP)ATTACK3", "SpnMus(SP)SHIELD", "SpnMus(SP)SHIELD3",
};

constexpr HostNation Nations[] = {0, 1};

BattleState Battle;
HostObjectRef ScratchUnitType;
HostObjectRef FortGroups[2];
HostObjectRef ShipyardGroups[4];
HostObjectRef ShipyardLockRefs[2];
HostObjectRef FortLockRefs[3];
HostObjectRef TroopLockRefs[6];

// The type is registered afresh on every call: the scratch reference is shared with set-up.
int32_t CountShips(const char* type, HostNation nation) {
  RegisterUnitType(&ScratchUnitType, type);
  return GetTotalAmount1(&ScratchUnitType, nation);
}

// The group, then the side's two ship types, one call after the other.
int32_t ArmyCount(int32_t side) {
  const HostNation nation = static_cast<HostNation>(side);
  int32_t count = GetTotalAmount0(&Battle.armies[side]);
  count += CountShips(CountedShips[side][0], nation);
  count += CountShips(CountedShips[side][1], nation);
  return count;
}

// The whole group is registered first, then disabled for nation 0, then for nation 1.
template <int N>
void LockUpgradeGroup(const char* const (&codes)[N], HostObjectRef (&refs)[N]) {
  for (int i = 0; i < N; ++i) RegisterUpgrade(&refs[i], codes[i]);
  for (HostNation nation : Nations)
    for (int i = 0; i < N; ++i) DisableUpgrade(nation, &refs[i]);
}

}  // namespace

extern "C" void HOSTCALL OnInit(void) {
  ChangeFriends(FriendsNation, FriendsValue);
  RegisterVar(&Battle.startStrength[0], 4);
  RegisterVar(&Battle.startStrength[1], 4);
  RegisterBattleObjects(Battle);
  for (HostNation nation : Nations) {
    for (const char* type : LockedUnitTypes) {
      RegisterUnitType(&ScratchUnitType, type);
      EnableUnit(nation, &ScratchUnitType, 0);
    }
  }
  for (int i = 0; i < 2; ++i) RegisterUnits(&FortGroups[i], FortNames[i]);
  for (const GroupUpgrade& g : FortUpgrades) InitialUpgrade(g.group, g.upgrade);
  for (int i = 0; i < 4; ++i) RegisterUnits(&ShipyardGroups[i], ShipyardNames[i]);
  for (const GroupUpgrade& g : ShipyardUpgrades) InitialUpgrade(g.group, g.upgrade);
  LockUpgradeGroup(ShipyardLocks, ShipyardLockRefs);
  LockUpgradeGroup(FortLocks, FortLockRefs);
  LockUpgradeGroup(TroopLocks, TroopLockRefs);
  for (int k = 1; k <= NumberedUpgrades; ++k) {
    char name[16];
    sprintf(name, k < 10 ? NumberedFormatOneDigit : NumberedFormat, k);
    InitialUpgrade("Player0", name);
    InitialUpgrade("Player1", name);
  }
  for (const char* upgrade : StartUpgrades) {
    InitialUpgrade("Player0", upgrade);
    InitialUpgrade("Player1", upgrade);
  }
  for (const RepeatedUpgrade& extra : Side1ExtraUpgrades)
    for (int i = 0; i < extra.times; ++i) InitialUpgrade("Player1", extra.upgrade);
  for (const char* upgrade : Side0ExtraUpgrades) InitialUpgrade("Player0", upgrade);
  ClearZoneOwners(Battle);
}

extern "C" void HOSTCALL ProcessScenary(void) {
  RunBattleRules(Battle, ArmyCount);
}
