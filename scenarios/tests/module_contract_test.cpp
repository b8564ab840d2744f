// Every module against the contract it declares with addon_module_contract() (its CMakeLists.txt):
// each bundled scenario plays to its outcome, in this host and in gamehost; a module's built-in
// scenario is its bundled default; and module code asks for no heap, from the real load through
// the last tick. The symbol tables are checked by contract.<module>.symbols.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "game/scenario.h"
#include "game/session.h"
#include "module_harness.h"
#include "subprocess.h"
#ifdef ADDON_COUNT_ALLOCATIONS
#include "alloc_hook.h"
#endif

namespace {

using gamehost::MissionEvent;
using gamehost::testing::ProcessResult;
using gamehost::testing::RunProcess;

struct Outcome {
  std::string file;
  std::string kind;  // "victory" or "defeat", for the local nation
  int localNation;
  int difficulty;                  // -1: the contract does not say
  std::vector<std::string> pages;  // every page shown up to the outcome, in order
};

struct ModuleContract {
  std::string module;
  std::string path;  // the module file
  std::vector<Outcome> scenarios;
};

const std::vector<ModuleContract>& Contracts() {
  static const std::vector<ModuleContract> table = {
#include MODULE_CONTRACTS
  };
  return table;
}

std::string ScenarioPath(const ModuleContract& c, const std::string& file) {
  return std::string(SCENARIOS_DIR) + "/" + c.module + "/" + file;
}

struct Bundled {
  const ModuleContract* contract;
  const Outcome* outcome;
};

void PrintTo(const Bundled& b, std::ostream* os) {
  *os << b.contract->module << "/" << b.outcome->file;
}

std::vector<Bundled> AllBundled() {
  std::vector<Bundled> all;
  for (const ModuleContract& c : Contracts())
    for (const Outcome& o : c.scenarios) all.push_back({&c, &o});
  return all;
}

std::string CaseName(const ::testing::TestParamInfo<Bundled>& info) {
  std::string name = info.param.contract->module + "_" + info.param.outcome->file;
  name.resize(name.size() - 5);  // ".toml"
  return name;
}

TEST(ModuleContract, EveryBundledScenarioHasItsOutcome) {
  ASSERT_FALSE(Contracts().empty());
  for (const ModuleContract& c : Contracts()) {
    std::set<std::string> declared;
    for (const Outcome& o : c.scenarios)
      EXPECT_TRUE(declared.insert(o.file).second) << c.module << ": " << o.file << " twice";
    EXPECT_EQ(gamehost::testing::ScenarioFiles(std::string(SCENARIOS_DIR) + "/" + c.module),
              declared)
        << c.module << ": each bundled scenario, and no other, needs its outcome in the contract";
  }
}

class BundledScenario : public ::testing::TestWithParam<Bundled> {};

// In this host, which counts the heap requests of module code: the load (static constructors and
// the load hook's OnInit) and every tick up to the outcome.
TEST_P(BundledScenario, PlaysToItsOutcomeInTheHost) {
  const ModuleContract& c = *GetParam().contract;
  const Outcome& expected = *GetParam().outcome;
  gamehost::Scenario scenario;
  std::string error;
  ASSERT_TRUE(gamehost::LoadScenarioFile(ScenarioPath(c, expected.file), scenario, error)) << error;
  EXPECT_EQ(scenario.world.localNation, expected.localNation);
  if (expected.difficulty >= 0) {
    EXPECT_EQ(scenario.world.difficulty, expected.difficulty);
  }

  gamehost::Session session;
  session.host.onWarning = [](const std::string& w) { ADD_FAILURE() << "host warning: " << w; };
#ifdef ADDON_COUNT_ALLOCATIONS
  const long before = gamehost::testing::ModuleAllocations();
#endif
  ASSERT_TRUE(session.Start(c.path, scenario, error)) << error;
  while (session.host.world.tick < scenario.ticks && !session.stopped() &&
         !session.host.HasOutcome())
    session.PlayTick();
#ifdef ADDON_COUNT_ALLOCATIONS
  EXPECT_EQ(gamehost::testing::ModuleAllocations() - before, 0)
      << "module code asked for the heap in the load or in the " << session.host.world.tick
      << " ticks";
#endif

  const std::vector<MissionEvent>& events = session.host.events;
  std::size_t outcome = events.size();
  std::vector<std::string> pages;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const MissionEvent& e = events[i];
    if (e.kind == MissionEvent::Kind::Page) {
      pages.push_back(e.key);
      EXPECT_LT(i, outcome) << "page " << e.key << " comes after the outcome";
    }
    if (outcome == events.size() &&
        (e.kind == MissionEvent::Kind::Victory || e.kind == MissionEvent::Kind::Defeat))
      outcome = i;
  }
  ASSERT_LT(outcome, events.size()) << "no outcome after " << session.host.world.tick << " ticks";
  EXPECT_EQ(events[outcome].kind == MissionEvent::Kind::Victory ? "victory" : "defeat",
            expected.kind);
  EXPECT_EQ(pages, expected.pages);
}

// A line of the game's course as gamehost prints it: when, then what was shown or decided.
bool CourseLine(const std::string& l) {
  return l.rfind("  time ", 0) == 0 || l.rfind("  tick ", 0) == 0;
}

// The pages that a run of gamehost printed, in order.
std::vector<std::string> PrintedPages(const ProcessResult& r) {
  std::vector<std::string> pages;
  for (const std::string& l : r.OutLines()) {
    std::string::size_type at = l.find(" page ");
    if (CourseLine(l) && at != std::string::npos) pages.push_back(l.substr(l.find('#', at)));
  }
  return pages;
}

std::string ResultLine(const ProcessResult& r) {
  for (const std::string& l : r.OutLines())
    if (l.rfind("result: ", 0) == 0) return l;
  return {};
}

ProcessResult Gamehost(const ModuleContract& c, std::vector<std::string> args) {
  args.insert(args.begin(), {GAMEHOST_EXE, "run", c.path});
  return RunProcess(args);
}

TEST_P(BundledScenario, PlaysToItsOutcomeInGamehost) {
  const ModuleContract& c = *GetParam().contract;
  const Outcome& expected = *GetParam().outcome;
  ProcessResult r = Gamehost(c, {"--scenario", ScenarioPath(c, expected.file)});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(PrintedPages(r), expected.pages) << r.out;
  const std::string result =
      "result: " + expected.kind + " for local nation " + std::to_string(expected.localNation);
  EXPECT_EQ(ResultLine(r).rfind(result, 0), 0u) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Contract, BundledScenario, ::testing::ValuesIn(AllBundled()), CaseName);

// What a run showed a person: every line of the game's course and the result.
std::vector<std::string> Shown(const ProcessResult& r) {
  std::vector<std::string> shown;
  for (const std::string& l : r.OutLines())
    if (CourseLine(l) || l.rfind("result: ", 0) == 0) shown.push_back(l);
  return shown;
}

struct Module {
  const ModuleContract* contract;
};

void PrintTo(const Module& m, std::ostream* os) {
  *os << m.contract->module;
}

class BuiltInScenario : public ::testing::TestWithParam<Module> {};

TEST_P(BuiltInScenario, IsTheBundledDefault) {
  const ModuleContract& c = *GetParam().contract;
  ProcessResult builtIn = Gamehost(c, {});
  ProcessResult file = Gamehost(c, {"--scenario", ScenarioPath(c, "default.toml")});
  ASSERT_EQ(builtIn.exitCode, 0) << builtIn.err;
  ASSERT_EQ(file.exitCode, 0) << file.err;
  ASSERT_FALSE(ResultLine(builtIn).empty()) << builtIn.out;
  EXPECT_EQ(Shown(builtIn), Shown(file));
}

std::vector<Module> AllModules() {
  std::vector<Module> all;
  for (const ModuleContract& c : Contracts()) all.push_back({&c});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Contract, BuiltInScenario, ::testing::ValuesIn(AllModules()),
                         [](const ::testing::TestParamInfo<Module>& info) {
                           return info.param.contract->module;
                         });

#ifdef ADDON_COUNT_ALLOCATIONS
// The counter that the no-heap check reads sees what module code asks for, at load and in a
// tick, and nothing else.
TEST(AllocationCounter, CountsModuleRequestsAtLoadAndInEachTick) {
  const long before = gamehost::testing::ModuleAllocations();
  gamehost::testing::ModuleHarness h(ALLOCATING_MODULE, "[[group]]\nname = \"Player0\"\n");
  ASSERT_TRUE(h.ok()) << h.error();
  EXPECT_EQ(gamehost::testing::ModuleAllocations() - before, 1) << "one request in OnInit";
  h.Tick(10);
  EXPECT_EQ(gamehost::testing::ModuleAllocations() - before, 11) << "and one in each tick";
}
#endif

}  // namespace
