// The null host of the battle benchmarks: the 20 host functions that the battles import (clash1's
// set; clash5 and clash6 use part of it), each folding its number and integer arguments into the
// running trace, and the answers they give.
#ifndef ADDON_BENCH_NULL_BATTLE_HOST_H
#define ADDON_BENCH_NULL_BATTLE_HOST_H

#include <cstdint>

#include "null_host.h"

namespace null_host {

// What the null battle host answers; each benchmark sets it before it loads the module, never a
// host function. A plain global, so that no compiler can fold the answers into the loop.
struct BattleAnswers {
  std::int32_t army = 0;   // GetTotalAmount0 of any group
  std::int32_t ships = 0;  // GetTotalAmount1: of each type
  std::int32_t inZone = 0;
  std::int32_t time = 0;
  std::int32_t localNation = 0;
  // Triggers 10 to 18 are still set, trigger 0 already cleared: the middle of a battle.
  bool TriggerSet(std::int32_t t) const { return t >= 10 && t <= 18; }
};

extern BattleAnswers g_battle;

// The references that the plain loop passes, as the module passes its own.
inline HostObjectRef g_zones[5];
inline HostObjectRef g_armies[2];

// A side's army count as clash5 and clash6 make it: the group alone.
inline std::int32_t PlainGroupCount(int side) {
  return GetTotalAmount0(&g_armies[side]);
}

// The calls of one tick of the battle rules as the null host answers them, written out flat;
// ArmyCount makes the calls of a side's army count.
template <std::int32_t (*ArmyCount)(int side)>
void PlainRulesTick() {
  Trigg(0);
  for (HostObjectRef& zone : g_zones) {
    GetUnitsAmount0(&zone, 0);
    GetUnitsAmount0(&zone, 1);
  }
  if (Trigg(10)) GetGlobalTime();
  GetGlobalTime();
  if (Trigg(15)) benchmark::DoNotOptimize(ArmyCount(0));
  if (Trigg(16)) benchmark::DoNotOptimize(ArmyCount(1));
  benchmark::DoNotOptimize(ArmyCount(0));
  benchmark::DoNotOptimize(ArmyCount(1));
  if (Trigg(11)) GetGlobalTime();
  if (Trigg(12)) GetGlobalTime();
  if (Trigg(17)) GetTotalAmount0(&g_armies[0]);
  if (Trigg(18)) GetTotalAmount0(&g_armies[1]);
}

}  // namespace null_host

#endif  // ADDON_BENCH_NULL_BATTLE_HOST_H
