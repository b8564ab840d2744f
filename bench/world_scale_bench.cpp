// The stand-in world as the armies grow: each module's built-in default scenario with every
// `count` multiplied by 1, 10 and 100. Goals: the cost of a tick per unit at x100 within 1.5
// times that at x1; the whole x100 clash5 battle under 1 s and mission7's 60,000 ticks under 3 s.
#include <benchmark/benchmark.h>

#include <memory>
#include <regex>
#include <string>

#include "game/scenario.h"
#include "game/session.h"

namespace {

struct Module {
  const char* name;
  const char* file;
};
constexpr Module Modules[] = {{"clash5", CLASH5_MODULE},
                              {"clash6", CLASH6_MODULE},
                              {"clash1", CLASH1_MODULE},
                              {"mission7", MISSION7_MODULE}};

// The module's default scenario with every count (units placed, added or removed) times factor.
bool Multiplied(const Module& m, int factor, gamehost::Scenario& scenario, std::string& error) {
  static const std::regex count(R"(^(\s*count\s*=\s*)(\d+))", std::regex::multiline);
  const std::string text = gamehost::EmbeddedScenario(m.name);
  std::string out;
  auto last = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), count), end; it != end; ++it) {
    out.append(last, (*it)[0].first);
    out += (*it)[1].str() + std::to_string(std::stoll((*it)[2].str()) * factor);
    last = (*it)[0].second;
  }
  out.append(last, text.cend());
  return gamehost::ParseScenario(out, std::string(m.name) + " x" + std::to_string(factor), scenario,
                                 error);
}

std::int64_t LivingUnits(const gamehost::World& world) {
  std::int64_t n = 0;
  for (const gamehost::Unit& u : world.units()) n += u.alive;
  return n;
}

// The first 2000 ticks (or fewer when the game ends before): the cost of a tick, and of a tick
// per living unit at the start.
void BM_TickPerUnit(benchmark::State& state, Module m, int factor) {
  constexpr int Ticks = 2000;
  gamehost::Scenario scenario;
  std::string error;
  if (!Multiplied(m, factor, scenario, error)) return state.SkipWithError(error.c_str());
  std::int64_t units = 0, played = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<gamehost::Session>();
    session->host.onWarning = [](const std::string&) {};
    if (!session->Start(m.file, scenario, error)) return state.SkipWithError(error.c_str());
    units = LivingUnits(session->host.world);
    state.ResumeTiming();
    for (played = 0; played < Ticks && !session->stopped(); ++played) session->PlayTick();
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
  const double ticks = static_cast<double>(played);
  state.counters["units"] = static_cast<double>(units);
  state.counters["per_tick"] = benchmark::Counter(
      ticks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["per_unit_tick"] = benchmark::Counter(
      ticks * static_cast<double>(units),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A whole game: to the first outcome, or to the scenario's end.
void BM_WholeGame(benchmark::State& state, Module m, int factor) {
  gamehost::Scenario scenario;
  std::string error;
  if (!Multiplied(m, factor, scenario, error)) return state.SkipWithError(error.c_str());
  std::int64_t ticks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<gamehost::Session>();
    session->host.onWarning = [](const std::string&) {};
    if (!session->Start(m.file, scenario, error)) return state.SkipWithError(error.c_str());
    state.ResumeTiming();
    while (session->host.world.tick() < scenario.ticks && !session->stopped() &&
           !session->host.HasOutcome())
      session->PlayTick();
    ticks = session->host.world.tick();
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
  state.counters["ticks"] = static_cast<double>(ticks);
}

const bool Registered = [] {
  for (const Module& m : Modules)
    for (int factor : {1, 10, 100})
      benchmark::RegisterBenchmark(
          (std::string("BM_TickPerUnit/") + m.name + "/x" + std::to_string(factor)).c_str(),
          BM_TickPerUnit, m, factor)
          ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_WholeGame/clash5/x100", BM_WholeGame, Modules[0], 100)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_WholeGame/mission7/x100", BM_WholeGame, Modules[3], 100)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
