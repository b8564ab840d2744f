// One tick of the real clash1 module against a null host, beside the same host calls made by a
// plain loop. The ratio of the two is what the module's own code costs per tick on top of the
// host calls it must make (goal: at most 1.10).
//
// The null host answers as in the middle of a battle: triggers 10 to 18 still set (trigger 0
// already cleared), both armies at 30 with two ships of each counted type, nobody in any zone, game
// time 1000. The answers are read from a plain global, so that no compiler can fold them into the
// loop. Each of its functions folds its name, integer arguments and type codes into one running
// value, so that the module's tick and the plain loop can be checked to make the very same calls
// before anything is timed.
//
// Besides the two single benchmarks, BM_Clash1TickToPlainLoop times both in turns within each
// iteration, so that a shared, noisy machine disturbs both alike; its counter "ratio" is the
// figure to report.
#include "null_battle_host.h"

namespace {

using null_host::Entry;

HostObjectRef ScratchType;

constexpr const char* Ships[2][2] = {{"ShpLodka(SP)", "ShpPinta(SP)"},
                                     {"ShpKanoe1(AC)", "ShpKanoe3(AC)"}};

// The group, then each of the side's two ship types, registered afresh before it is counted.
int32_t PlainArmyCount(int side) {
  int32_t count = GetTotalAmount0(&null_host::g_armies[side]);
  RegisterUnitType(&ScratchType, Ships[side][0]);
  count += GetTotalAmount1(&ScratchType, static_cast<HostNation>(side));
  RegisterUnitType(&ScratchType, Ships[side][1]);
  count += GetTotalAmount1(&ScratchType, static_cast<HostNation>(side));
  return count;
}

constexpr Entry PlainTick = null_host::PlainRulesTick<PlainArmyCount>;

// The module's tick, loaded with the null host's answers in place.
Entry MidBattleTick() {
  null_host::g_battle = {};
  null_host::g_battle.army = 30;
  null_host::g_battle.ships = 2;
  null_host::g_battle.time = 1000;
  return null_host::ModuleTick(MODULE_FILE);
}

void BM_Clash1ModuleTick(benchmark::State& state) {
  null_host::Run<PlainTick>(state, MidBattleTick(), true);
}
void BM_Clash1PlainLoop(benchmark::State& state) {
  null_host::Run<PlainTick>(state, MidBattleTick(), false);
}
void BM_Clash1TickToPlainLoop(benchmark::State& state) {
  null_host::TickToPlainLoop<PlainTick>(state, MidBattleTick());
}

BENCHMARK(BM_Clash1ModuleTick);
BENCHMARK(BM_Clash1PlainLoop);
BENCHMARK(BM_Clash1TickToPlainLoop);

}  // namespace

BENCHMARK_MAIN();
