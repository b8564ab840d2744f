// Every module against its contract: the imports that addon_module_contract() declares (checked
// by contract.<module>.symbols) and its bundled scenarios, each of which states in its [expect]
// the outcome for the local nation and every page shown up to it, in order. Each bundled
// scenario plays to that outcome, in this host and in gamehost; a module's built-in scenario is
// its bundled default; and module code asks for no heap, from the real load through the last
// tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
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

using gamehost::Expectation;
using gamehost::MissionEvent;
using gamehost::testing::ProcessResult;
using gamehost::testing::RunProcess;

struct ModuleContract {
  std::string module;
  std::string path;  // the module file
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
  std::string file;
};

void PrintTo(const Bundled& b, std::ostream* os) {
  *os << b.contract->module << "/" << b.file;
}

std::vector<Bundled> AllBundled() {
  std::vector<Bundled> all;
  for (const ModuleContract& c : Contracts())
    for (const std::string& file :
         gamehost::testing::ScenarioFiles(std::string(SCENARIOS_DIR) + "/" + c.module))
      all.push_back({&c, file});
  return all;
}

std::string CaseName(const ::testing::TestParamInfo<Bundled>& info) {
  std::string name = info.param.contract->module + "_" + info.param.file;
  name.resize(name.size() - 5);  // ".toml"
  return name;
}

TEST(ModuleContract, EveryModuleHasBundledScenarios) {
  ASSERT_FALSE(Contracts().empty());
  for (const ModuleContract& c : Contracts()) {
    bool hasDefault = false;
    for (const Bundled& b : AllBundled())
      hasDefault |= b.contract == &c && b.file == "default.toml";
    EXPECT_TRUE(hasDefault) << c.module << " has no scenarios/" << c.module << "/default.toml";
  }
}

class BundledScenario : public ::testing::TestWithParam<Bundled> {
 protected:
  // The scenario file and the outcome its [expect] states, which a bundled scenario must give.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(gamehost::LoadScenarioFile(Path(), scenario, error)) << error;
    const Expectation& e = scenario.expect;
    ASSERT_TRUE(e.given) << Path() << " has no [expect]";
    ASSERT_TRUE(e.outcome == Expectation::Outcome::Victory ||
                e.outcome == Expectation::Outcome::Defeat)
        << Path() << ": its [expect] must state the outcome, victory or defeat";
    outcome = e.outcome == Expectation::Outcome::Victory ? "victory" : "defeat";
  }
  const ModuleContract& contract() const { return *GetParam().contract; }
  std::string Path() const { return ScenarioPath(contract(), GetParam().file); }

  gamehost::Scenario scenario;
  std::string outcome;
};

// In this host, which counts the heap requests of module code: the load (static constructors and
// the load hook's OnInit) and every tick up to the outcome.
TEST_P(BundledScenario, PlaysToItsOutcomeInTheHost) {
  gamehost::Session session;
  session.host.onWarning = [](const std::string& w) { ADD_FAILURE() << "host warning: " << w; };
  std::string error;
#ifdef ADDON_COUNT_ALLOCATIONS
  const long before = gamehost::testing::ModuleAllocations();
#endif
  ASSERT_TRUE(session.Start(contract().path, scenario, error)) << error;
  while (session.host.world.tick() < scenario.ticks && !session.stopped() &&
         !session.host.HasOutcome())
    session.PlayTick();
#ifdef ADDON_COUNT_ALLOCATIONS
  EXPECT_EQ(gamehost::testing::ModuleAllocations() - before, 0)
      << "module code asked for the heap in the load or in the " << session.host.world.tick()
      << " ticks";
#endif

  const std::vector<MissionEvent>& events = session.host.events;
  std::size_t first = events.size();
  std::vector<std::string> pages;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const MissionEvent& e = events[i];
    if (e.kind == MissionEvent::Kind::Page) {
      pages.push_back(e.key);
      EXPECT_LT(i, first) << "page " << e.key << " comes after the outcome";
    }
    if (first == events.size() &&
        (e.kind == MissionEvent::Kind::Victory || e.kind == MissionEvent::Kind::Defeat))
      first = i;
  }
  ASSERT_LT(first, events.size()) << "no outcome after " << session.host.world.tick() << " ticks";
  EXPECT_EQ(events[first].kind == MissionEvent::Kind::Victory ? "victory" : "defeat", outcome);
  if (scenario.expect.byTick > 0) {
    EXPECT_LE(events[first].tick, scenario.expect.byTick);
  }
  EXPECT_EQ(pages, scenario.expect.pages) << "every page shown up to the outcome, in order";
}

// A line of the game's course as gamehost prints it: when, then what was shown or decided.
bool CourseLine(const std::string& l) {
  return l.rfind("  tick ", 0) == 0;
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
  ProcessResult r = Gamehost(contract(), {"--scenario", Path()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Some bundled battles are fought away from zones the module watches, by design: the hint
  // that says so is the only warning a bundled scenario may give.
  for (const std::string& line : r.ErrLines())
    EXPECT_EQ(line.rfind("gamehost: warning: the module registers zone", 0), 0u) << line;
  for (const std::string& line : r.ErrLines())
    EXPECT_NE(line.find(", which no unit ever entered"), std::string::npos) << line;
  EXPECT_EQ(PrintedPages(r), scenario.expect.pages) << r.out;
  const std::string result =
      "result: " + outcome + " for local nation " + std::to_string(scenario.world.localNation());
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

// Every bundled scenario under `gamehost test --strict`: no heap after the load, no thread, no
// output, in the real host's own watch.
TEST_P(BuiltInScenario, KeepsItsDutiesUnderStrict) {
  const ModuleContract& c = *GetParam().contract;
  const std::string folder =
      std::filesystem::path(ScenarioPath(c, "default.toml")).parent_path().string();
  ProcessResult r = RunProcess({GAMEHOST_EXE, "test", c.path, folder, "--strict"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
#ifdef GAMEHOST_WATCHES_DUTIES
  EXPECT_EQ(r.err, "");
#else
  // The sanitizers' build watches the budget only, and says so.
  EXPECT_EQ(r.ErrLines().size(), 1u) << r.err;
  EXPECT_EQ(r.err.rfind("gamehost: warning: --strict: this gamehost cannot see", 0), 0u) << r.err;
#endif
  // The one warning a bundled scenario may give is the hint about zones nobody entered.
  for (const std::string& line : r.OutLines()) {
    if (line.find("warning") == std::string::npos) continue;
    EXPECT_NE(line.find(", which no unit ever entered"), std::string::npos) << line;
  }
  EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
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
