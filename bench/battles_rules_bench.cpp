// One tick of a battle module that plays the rules unchanged (clash5, clash6) against a null
// host, beside the same host calls made by a plain loop. The ratio of the two is what the
// module's own code costs per tick on top of the host calls it must make (goal: at most 1.10).
// Built once per module: BATTLE names it in the benchmarks, MODULE_FILE is its file.
//
// The null host answers as in the middle of a battle: triggers 10 to 18 still set (trigger 0
// already cleared), both armies at 30, nobody in any zone, game time MID_BATTLE_TIME. The answers
// are read from a plain global, so that no compiler can fold them into the loop. Each of its
// functions folds its name and integer arguments into one running value, so that the module's
// tick and the plain loop can be checked to make the very same calls before anything is timed.
//
// Besides the two single benchmarks, BM_<BATTLE>TickToPlainLoop times both in turns within each
// iteration, so that a shared, noisy machine disturbs both alike; its counter "ratio" is the
// figure to report.
#include "null_battle_host.h"

namespace {

using null_host::Entry;

constexpr Entry PlainTick = null_host::PlainRulesTick<null_host::PlainGroupCount>;

// The module's tick, loaded with the null host's answers in place.
Entry MidBattleTick() {
  null_host::g_battle = {};
  null_host::g_battle.army = 30;
  null_host::g_battle.time = MID_BATTLE_TIME;
  return null_host::ModuleTick(MODULE_FILE);
}

void ModuleTick(benchmark::State& state) {
  null_host::Run<PlainTick>(state, MidBattleTick(), true);
}
void PlainLoop(benchmark::State& state) {
  null_host::Run<PlainTick>(state, MidBattleTick(), false);
}
void TickToPlainLoop(benchmark::State& state) {
  null_host::TickToPlainLoop<PlainTick>(state, MidBattleTick());
}

BENCHMARK(ModuleTick)->Name("BM_" BATTLE "ModuleTick");
BENCHMARK(PlainLoop)->Name("BM_" BATTLE "PlainLoop");
BENCHMARK(TickToPlainLoop)->Name("BM_" BATTLE "TickToPlainLoop");

}  // namespace

BENCHMARK_MAIN();
