// clash5: the shared battle rules with no change to the tick; side 1 starts with a few upgrades
// and neither side may build "EngKri(EN)".
#include "battle_rules.h"
#include "module_frame.h"

namespace {

constexpr const char* StartUpgrades[] = {"CEN01EN", "CEN05EN", "CEN12EN",
                                         "CEN44EN", "CEN46EN", "CEN51ENA"};

BattleState Battle;
HostObjectRef ScratchUnitType;

int32_t ArmyCount(int32_t side) {
  return GetTotalAmount0(&Battle.armies[side]);
}

}  // namespace

extern "C" void HOSTCALL OnInit(void) {
  RegisterBattleObjects(Battle);
  RegisterUnitType(&ScratchUnitType, "EngKri(EN)");
  EnableUnit(0, &ScratchUnitType, 0);
  EnableUnit(1, &ScratchUnitType, 0);
  for (const char* upgrade : StartUpgrades) InitialUpgrade("Player1", upgrade);
  ClearZoneOwners(Battle);
}

extern "C" void HOSTCALL ProcessScenary(void) {
  RunBattleRules(Battle, ArmyCount);
}
