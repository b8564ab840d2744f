// One tick of the real clash5 module against a null host, beside the same host calls made by a
// plain loop. The ratio of the two is what the module's own code costs per tick on top of the
// host calls it must make (goal: at most 1.10).
//
// The null host answers as in the middle of a battle: triggers 10 to 18 still set (trigger 0
// already cleared), both armies at 30, nobody in any zone, game time 10000. The answers are read
// from a plain global, so that no compiler can fold them into the loop. Each function folds its
// name and integer arguments into one running value, so that the module's tick and the plain
// loop are checked to make the very same calls before anything is timed.
//
// Besides the two single benchmarks, BM_Clash5TickToPlainLoop times both in turns within each
// iteration, so that a shared, noisy machine disturbs both alike; its counter "ratio" is the
// figure to report.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

// This executable is the host: it defines and exports the functions that the module imports.
#define ADDON_HOST
#include "host_api.h"

#if defined(__clang__)
#define NULL_HOST_FN __attribute__((noinline))
#else
#define NULL_HOST_FN __attribute__((noipa))
#endif

namespace {

std::uint64_t g_calls = 0;
std::uint64_t g_trace = 0;

inline void Note(std::uint32_t fn, std::int64_t a = 0, std::int64_t b = 0) {
  ++g_calls;
  g_trace = (g_trace * 1000003u) ^
            (fn * 7919u + static_cast<std::uint64_t>(a) * 31u + static_cast<std::uint64_t>(b));
  asm volatile("" ::: "memory");
}

enum Fn : std::uint32_t {
  FnRegisterUnits = 1,
  FnRegisterVisibleZone,
  FnRegisterUnitType,
  FnEnableUnit,
  FnInitialUpgrade,
  FnGetTotalAmount0,
  FnGetUnitsAmount0,
  FnTrigg,
  FnSetTrigg,
  FnGetGlobalTime,
  FnGetMyNation,
  FnShowPage,
  FnShowCentralText,
  FnShowVictory,
  FnLooseGame,
};

// What the null host answers; written once in main's time, never by a host function.
struct MidBattle {
  std::int32_t army = 30;
  std::int32_t inZone = 0;
  std::int32_t time = 10000;
  std::int32_t localNation = 0;
  bool TriggerSet(std::int32_t t) const { return t >= 10 && t <= 18; }
} g_answers;

}  // namespace

// The 15 host functions that clash5 imports.
extern "C" {
NULL_HOST_FN HOSTFN void HOSTCALL RegisterUnits(HostObjectRef*, const char*) {
  Note(FnRegisterUnits);
}
NULL_HOST_FN HOSTFN void HOSTCALL RegisterVisibleZone(HostObjectRef*, const char*) {
  Note(FnRegisterVisibleZone);
}
NULL_HOST_FN HOSTFN void HOSTCALL RegisterUnitType(HostObjectRef*, const char*) {
  Note(FnRegisterUnitType);
}
NULL_HOST_FN HOSTFN void HOSTCALL EnableUnit(HostNation nation, HostObjectRef*, int32_t state) {
  Note(FnEnableUnit, nation, state);
}
NULL_HOST_FN HOSTFN void HOSTCALL InitialUpgrade(const char*, const char*) {
  Note(FnInitialUpgrade);
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL GetTotalAmount0(HostObjectRef*) {
  Note(FnGetTotalAmount0);
  return g_answers.army;
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL GetUnitsAmount0(HostObjectRef*, HostNation nation) {
  Note(FnGetUnitsAmount0, nation);
  return g_answers.inZone;
}
NULL_HOST_FN HOSTFN HostBool HOSTCALL Trigg(int32_t trigger) {
  Note(FnTrigg, trigger);
  return g_answers.TriggerSet(trigger);
}
NULL_HOST_FN HOSTFN void HOSTCALL SetTrigg(int32_t trigger, int32_t value) {
  Note(FnSetTrigg, trigger, value);
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL GetGlobalTime(void) {
  Note(FnGetGlobalTime);
  return g_answers.time;
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL GetMyNation(void) {
  Note(FnGetMyNation);
  return g_answers.localNation;
}
NULL_HOST_FN HOSTFN void HOSTCALL ShowPage(const char*) {
  Note(FnShowPage);
}
NULL_HOST_FN HOSTFN void HOSTCALL ShowCentralText(const char*, int32_t display) {
  Note(FnShowCentralText, display);
}
NULL_HOST_FN HOSTFN void HOSTCALL ShowVictory(void) {
  Note(FnShowVictory);
}
NULL_HOST_FN HOSTFN void HOSTCALL LooseGame(void) {
  Note(FnLooseGame);
}
}  // extern "C"

namespace {

HostObjectRef Zones[5];
HostObjectRef Armies[2];

// The calls of one tick of the battle rules as the null host answers them, written out flat.
void PlainTick() {
  Trigg(0);
  for (HostObjectRef& zone : Zones) {
    GetUnitsAmount0(&zone, 0);
    GetUnitsAmount0(&zone, 1);
  }
  if (Trigg(10)) GetGlobalTime();
  GetGlobalTime();
  if (Trigg(15)) GetTotalAmount0(&Armies[0]);
  if (Trigg(16)) GetTotalAmount0(&Armies[1]);
  GetTotalAmount0(&Armies[0]);
  GetTotalAmount0(&Armies[1]);
  if (Trigg(11)) GetGlobalTime();
  if (Trigg(12)) GetGlobalTime();
  if (Trigg(17)) GetTotalAmount0(&Armies[0]);
  if (Trigg(18)) GetTotalAmount0(&Armies[1]);
}

using Entry = void (*)();

// The module's tick, loaded once; null when the module cannot be loaded.
Entry ModuleTick() {
  static Entry tick = [] {
    void* handle = dlopen(MODULE_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!handle) std::fprintf(stderr, "%s\n", dlerror());
    return handle ? reinterpret_cast<Entry>(dlsym(handle, "ProcessScenary")) : nullptr;
  }();
  return tick;
}

// The host calls of one tick when the module's tick and the plain loop make the very same
// calls with the same arguments; 0 otherwise.
std::uint64_t SameCalls(Entry tick) {
  g_calls = g_trace = 0;
  tick();
  std::uint64_t calls = g_calls, trace = g_trace;
  g_calls = g_trace = 0;
  PlainTick();
  return calls == g_calls && trace == g_trace ? calls : 0;
}

void Run(benchmark::State& state, bool module) {
  Entry tick = ModuleTick();
  if (!tick) return state.SkipWithError("the module did not load");
  std::uint64_t calls = SameCalls(tick);
  if (calls == 0) return state.SkipWithError("the plain loop makes other calls than the module");
  if (module)
    for (auto _ : state) tick();
  else
    for (auto _ : state) PlainTick();
  state.counters["host_calls_per_tick"] = static_cast<double>(calls);
}

void BM_Clash5ModuleTick(benchmark::State& state) {
  Run(state, true);
}
void BM_Clash5PlainLoop(benchmark::State& state) {
  Run(state, false);
}

// Both in turns, 1000 ticks each per iteration.
void BM_Clash5TickToPlainLoop(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  constexpr int Batch = 1000;
  Entry tick = ModuleTick();
  if (!tick) return state.SkipWithError("the module did not load");
  if (SameCalls(tick) == 0)
    return state.SkipWithError("the plain loop makes other calls than the module");
  Clock::duration module{}, plain{};
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    for (int i = 0; i < Batch; ++i) tick();
    Clock::time_point t1 = Clock::now();
    for (int i = 0; i < Batch; ++i) PlainTick();
    Clock::time_point t2 = Clock::now();
    module += t1 - t0;
    plain += t2 - t1;
  }
  const double ticks = static_cast<double>(state.iterations()) * Batch;
  state.counters["module_ns_per_tick"] =
      std::chrono::duration<double, std::nano>(module).count() / ticks;
  state.counters["plain_ns_per_tick"] =
      std::chrono::duration<double, std::nano>(plain).count() / ticks;
  state.counters["ratio"] =
      std::chrono::duration<double>(module).count() / std::chrono::duration<double>(plain).count();
}

BENCHMARK(BM_Clash5ModuleTick);
BENCHMARK(BM_Clash5PlainLoop);
BENCHMARK(BM_Clash5TickToPlainLoop);

}  // namespace

BENCHMARK_MAIN();
