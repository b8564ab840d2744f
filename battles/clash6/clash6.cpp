// clash6: the shared battle rules with no change to the tick. Both nations lose sixteen land and
// ship types and a large set of upgrades, and both armies start with the same three upgrades,
// granted twenty times over.
#include <stdio.h>

#include "battle_rules.h"
#include "module_frame.h"

namespace {

// The friendships the map's set-up asks of the game: nation 5, with the value 255. Nothing in the
// battle depends on what the game makes of them.
constexpr int32_t FriendsNation = 5, FriendsValue = 255;

constexpr const char* LockedUnitTypes[] = {
    "EngKri(EN)",   "EngTap(EN)",   "SpnSha(EN)",    "EngKri(US)",
    "EngTap(US)",   "SpnSha(US)",   "ShpLodka(EN)",  "ShpParom(EN)",
    "ShpPinta(EN)", "ShpSanta(EN)", "ShpFregat(EN)", "ShpLodka(FR)",
    "ShpParom(FR)", "ShpPinta(FR)", "ShpSanta(FR)",  "ShpFregat(FR)",
};

// Numbered upgrades "CEN01EN" to "CEN64US", the "EN" name of a number before its "US" name; the
// leading zero of 1 to 9 is in the format.
constexpr int NumberedUpgrades = 64;
constexpr const char* NumberedFormatsOneDigit[] = {"CEN0%dEN", "CEN0%dUS"};
constexpr const char* NumberedFormats[] = {"CEN%dEN", "CEN%dUS"};

// Entry 11 repeats entry 9: that upgrade is disabled twice.
constexpr const char* LockedUpgrades[] = {
    "CEN50ENA",           "CEN51ENA",
    "KUZ20(EN)",          "InEngDo2(EN)ENABLE",
    "Heal(EN)ENABLE",     "ArtHeal(EN)ENABLE",
    "ShipHeal(EN)ENABLE", "KonHeal(EN)ENABLE",
    "EngDo2(EN)ENABLE",   "CEN21EN(EN)SpnRudINS(EN)ENABLE",
    "EngDo2(EN)ENABLE",   "KUZ20(US)",
    "EngMel(US)GETRES",   "EngMel(US)GETRES2",
    "EngMus(EN)ATTACK",   "EngMus(EN)SHIELD",
};

// Granted to both armies in every pass; "CEN37EN" and "CEN37US" were disabled above.
constexpr const char* StartUpgrades[] = {"CEN37EN", "CEN37FR", "CEN37US"};
constexpr int StartUpgradePasses = 20;

constexpr HostNation Nations[] = {0, 1};

BattleState Battle;
HostObjectRef ScratchUnitType;
HostObjectRef ScratchUpgrade;

void LockUpgrade(HostNation nation, const char* code) {
  RegisterUpgrade(&ScratchUpgrade, code);
  DisableUpgrade(nation, &ScratchUpgrade);
}

int32_t ArmyCount(int32_t side) {
  return GetTotalAmount0(&Battle.armies[side]);
}

}  // namespace

extern "C" void HOSTCALL OnInit(void) {
  ChangeFriends(FriendsNation, FriendsValue);
  RegisterBattleObjects(Battle);
  for (HostNation nation : Nations) {
    for (const char* type : LockedUnitTypes) {
      RegisterUnitType(&ScratchUnitType, type);
      EnableUnit(nation, &ScratchUnitType, 0);
    }
  }
  for (HostNation nation : Nations) {
    for (int k = 1; k <= NumberedUpgrades; ++k) {
      const char* const* formats = k < 10 ? NumberedFormatsOneDigit : NumberedFormats;
      for (int f = 0; f < 2; ++f) {
        char name[16];
        sprintf(name, formats[f], k);
        LockUpgrade(nation, name);
      }
    }
  }
  for (HostNation nation : Nations)
    for (const char* upgrade : LockedUpgrades) LockUpgrade(nation, upgrade);
  for (int pass = 0; pass < StartUpgradePasses; ++pass) {
    for (const char* upgrade : StartUpgrades) {
      InitialUpgrade("Player0", upgrade);
      InitialUpgrade("Player1", upgrade);
    }
  }
  ClearZoneOwners(Battle);
}

extern "C" void HOSTCALL ProcessScenary(void) {
  RunBattleRules(Battle, ArmyCount);
}
