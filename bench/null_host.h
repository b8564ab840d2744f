// What every null-host benchmark shares: the fold of the host calls, the loader of the module's
// tick, the check that the module's tick and a plain loop make the very same calls, and the two
// benchmark bodies (one side alone, both in turns).
//
// The executable that includes this is the host: it defines and exports the null host functions,
// each of which calls Note() with its own number and its integer arguments.
#ifndef ADDON_BENCH_NULL_HOST_H
#define ADDON_BENCH_NULL_HOST_H

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

#ifndef ADDON_HOST
#define ADDON_HOST
#endif
#include "host_api.h"

// Keeps the compiler from seeing through a host function into the plain loop that calls it, and
// starts each host function on a cache line of its own: where the linker happens to place them
// otherwise moves the ratio by up to a tenth, from one build of the same code to the next.
#if defined(__clang__)
#define NULL_HOST_FN __attribute__((noinline, aligned(64)))
#else
#define NULL_HOST_FN __attribute__((noipa, aligned(64)))
#endif

namespace null_host {

using Entry = void (*)();

// The calls since the last reset, and the running fold of their numbers and arguments.
inline std::uint64_t g_calls = 0;
inline std::uint64_t g_trace = 0;

inline void Note(std::uint32_t fn, std::int64_t a = 0, std::int64_t b = 0) {
  ++g_calls;
  g_trace = (g_trace * 1000003u) ^
            (fn * 7919u + static_cast<std::uint64_t>(a) * 31u + static_cast<std::uint64_t>(b));
  asm volatile("" ::: "memory");
}

// The tick that the module file exports, loaded on the first call; null when the module cannot
// be loaded. An executable loads one module only: later calls return the first answer.
inline Entry ModuleTick(const char* file) {
  static Entry tick = [file] {
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) std::fprintf(stderr, "%s\n", dlerror());
    return handle ? reinterpret_cast<Entry>(dlsym(handle, "ProcessScenary")) : nullptr;
  }();
  return tick;
}

// The plain loop is a template argument, so that it is called directly, not through a pointer.

// The host calls of one tick when the module's tick and the plain loop make the very same calls
// with the same integer arguments; 0 otherwise. The module first plays `firstTicks` ticks
// unchecked, for a module whose tick differs until it has run once.
template <Entry Plain>
std::uint64_t SameCalls(Entry tick, int firstTicks = 0) {
  for (int i = 0; i < firstTicks; ++i) tick();
  g_calls = g_trace = 0;
  tick();
  std::uint64_t calls = g_calls, trace = g_trace;
  g_calls = g_trace = 0;
  Plain();
  return calls == g_calls && trace == g_trace ? calls : 0;
}

// One side alone: the module's tick when `module`, else the plain loop.
template <Entry Plain>
void Run(benchmark::State& state, Entry tick, bool module, int firstTicks = 0) {
  if (!tick) return state.SkipWithError("the module did not load");
  std::uint64_t calls = SameCalls<Plain>(tick, firstTicks);
  if (calls == 0) return state.SkipWithError("the plain loop makes other calls than the module");
  if (module)
    for (auto _ : state) tick();
  else
    for (auto _ : state) Plain();
  state.counters["host_calls_per_tick"] = static_cast<double>(calls);
}

// Both in turns, 1000 ticks each per iteration, so that a shared, noisy machine disturbs both
// alike; the counter "ratio" is the figure to report. Returns the host calls of one tick, 0 when
// the benchmark was skipped.
template <Entry Plain>
std::uint64_t TickToPlainLoop(benchmark::State& state, Entry tick, int firstTicks = 0) {
  using Clock = std::chrono::steady_clock;
  constexpr int Batch = 1000;
  if (!tick) {
    state.SkipWithError("the module did not load");
    return 0;
  }
  std::uint64_t calls = SameCalls<Plain>(tick, firstTicks);
  if (calls == 0) {
    state.SkipWithError("the plain loop makes other calls than the module");
    return 0;
  }
  Clock::duration module{}, plain{};
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    for (int i = 0; i < Batch; ++i) tick();
    Clock::time_point t1 = Clock::now();
    for (int i = 0; i < Batch; ++i) Plain();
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
  return calls;
}

}  // namespace null_host

#endif  // ADDON_BENCH_NULL_HOST_H
