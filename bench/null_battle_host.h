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

}  // namespace null_host

#endif  // ADDON_BENCH_NULL_BATTLE_HOST_H
