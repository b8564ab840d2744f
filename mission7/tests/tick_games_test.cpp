// Whole games of the real mission7 module file: the bundled scenarios to their outcomes, a game
// saved after the general attack and played on in a freshly loaded module, the module's heap use,
// and the host functions the module file imports.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "module_harness.h"
#include "cli/runner.h"
#include "game/save_game.h"
#ifdef ADDON_COUNT_ALLOCATIONS
#include "alloc_hook.h"
#endif

namespace {

using gamehost::MissionEvent;
using gamehost::testing::ModuleHarness;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Scenario(const char* name) {
  return ReadFile(std::string(MISSION7_SCENARIOS) + "/" + name);
}

// Plays until the first outcome or the tick limit, without a transcript.
const MissionEvent* PlayToOutcome(ModuleHarness& h, std::int64_t limit) {
  while (h.world().tick < limit) {
    std::size_t before = h.host().events.size();
    h.Tick();
    for (std::size_t i = before; i < h.host().events.size(); ++i) {
      const MissionEvent& e = h.host().events[i];
      if (e.kind == MissionEvent::Kind::Victory || e.kind == MissionEvent::Kind::Defeat) return &e;
    }
  }
  return nullptr;
}

// The page shown just before the outcome.
std::string PageBefore(ModuleHarness& h, const MissionEvent* outcome) {
  std::string page;
  for (const MissionEvent& e : h.host().events) {
    if (&e == outcome) break;
    if (e.kind == MissionEvent::Kind::Page) page = e.key;
  }
  return page;
}

TEST(Mission7Games, BundledScenariosPlayToTheirOutcomes) {
  struct {
    const char* file;
    int difficulty;
    MissionEvent::Kind outcome;
    const char* page;
  } cases[] = {
      {"default.toml", 0, MissionEvent::Kind::Victory, "#PAGE3"},
      {"leader.toml", 1, MissionEvent::Kind::Victory, "#PAGE1"},
      {"defeat.toml", 3, MissionEvent::Kind::Defeat, "#PAGE2"},
  };
  for (const auto& c : cases) {
    ModuleHarness h(MISSION7_MODULE, Scenario(c.file));
    ASSERT_TRUE(h.ok()) << c.file << ": " << h.error();
    h.host().transcript.Off();
    EXPECT_EQ(h.world().difficulty, c.difficulty) << c.file;
    const MissionEvent* outcome = PlayToOutcome(h, 60000);
    ASSERT_NE(outcome, nullptr) << c.file;
    EXPECT_EQ(outcome->kind, c.outcome) << c.file;
    EXPECT_EQ(PageBefore(h, outcome), c.page) << c.file;
    EXPECT_EQ(h.world().triggers[100], 0) << c.file;
  }
}

// The opponent's side of the default game at work: its forts take units in, its producers fill
// the zone armies and the pool, and its leader has left its starting place.
TEST(Mission7Games, OpponentGarrisonsProducesAndMarchesInTheDefaultGame) {
  ModuleHarness h(MISSION7_MODULE, Scenario("default.toml"));
  ASSERT_TRUE(h.ok()) << h.error();
  h.host().transcript.Off();
  const gamehost::Group& leader =
      h.world().groups[static_cast<std::size_t>(h.GroupIndex("Leader"))];
  const std::int32_t startX = h.world().units[static_cast<std::size_t>(leader.units[0] - 1)].x;
  h.Tick(3000);
  int garrisoned = 0, produced = 0;
  for (const gamehost::Unit& u : h.world().units) {
    garrisoned += u.alive && u.inside != 0;
    produced += u.type == h.world().FindUnitType("DelLut(DE)") ||
                u.type == h.world().FindUnitType("HurS15(HU)");
  }
  EXPECT_GT(garrisoned, 0);
  EXPECT_GT(produced, 0);
  ASSERT_FALSE(leader.units.empty());
  EXPECT_NE(h.world().units[static_cast<std::size_t>(leader.units[0] - 1)].x, startX);
}

TEST(Mission7Games, HostPlaysTheDefaultGameWithoutAScenarioFile) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  std::FILE* err = std::tmpfile();
  gamehost::RunOptions o;
  o.modulePath = MISSION7_MODULE;
  EXPECT_EQ(gamehost::RunGame(o, out, err), 0);
  std::fclose(out);
  std::fclose(err);
  std::string printed(text, size);
  std::free(text);
  EXPECT_NE(printed.find("page     #PAGE3"), std::string::npos) << printed;
  EXPECT_NE(printed.find("result: victory for local nation 0"), std::string::npos) << printed;
}

// The saved variables: twelve zone and attack groups, the pool, the target group, the two
// collectors, then Difficulty.
struct SavedState {
  std::vector<std::vector<gamehost::UnitId>> groups;
  std::vector<unsigned char> difficulty;
};

SavedState Saved(ModuleHarness& h) {
  SavedState s;
  const auto& vars = h.host().vars;
  EXPECT_EQ(vars.size(), 17u);
  for (std::size_t i = 0; i + 1 < vars.size(); ++i) {
    int g = h.host().GroupOf(reinterpret_cast<const HostObjectRef*>(vars[i].address));
    EXPECT_GE(g, 0) << "saved variable " << i << " names a group";
    s.groups.push_back(g < 0 ? std::vector<gamehost::UnitId>{}
                             : h.world().groups[static_cast<std::size_t>(g)].units);
  }
  s.difficulty.assign(vars.back().address, vars.back().address + vars.back().size);
  return s;
}

TEST(Mission7Games, SavedGameAfterTheGeneralAttackGoesOnInAFreshModule) {
  const std::string path = ::testing::TempDir() + "mission7_after_attack.save";
  const std::string scenario = Scenario("defeat.toml");  // general attack at 19000
  SavedState before;
  {
    ModuleHarness h(MISSION7_MODULE, scenario);
    ASSERT_TRUE(h.ok()) << h.error();
    h.host().transcript.Off();
    h.Tick(20000);
    ASSERT_FALSE(h.host().HasOutcome());
    before = Saved(h);
    std::size_t attacking = 0;
    for (int i = 0; i < 6; ++i)
      attacking += before.groups[static_cast<std::size_t>(2 * i + 1)].size();
    EXPECT_GT(attacking, 50u) << "the attack groups hold the zone armies";
    EXPECT_GT(before.groups[12].size(), 0u) << "the pool";
    std::vector<gamehost::UnitId> army =
        h.world().groups[static_cast<std::size_t>(h.GroupIndex("Army"))].units;
    EXPECT_EQ(std::set<gamehost::UnitId>(before.groups[13].begin(), before.groups[13].end()),
              std::set<gamehost::UnitId>(army.begin(), army.end()))
        << "the target group: what is left of the player's army";
    std::string error;
    ASSERT_TRUE(gamehost::SaveGame(h.session(), path, error)) << error;
  }
  ModuleHarness h(MISSION7_MODULE, scenario);
  ASSERT_TRUE(h.ok()) << h.error();
  h.host().transcript.Off();
  SavedState fresh = Saved(h);
  EXPECT_TRUE(fresh.groups[0].empty());
  EXPECT_EQ(fresh.difficulty, std::vector<unsigned char>(4, 0)) << "0 until the start step";
  std::string error;
  ASSERT_TRUE(gamehost::LoadGame(h.session(), path, error)) << error;
  SavedState after = Saved(h);
  EXPECT_EQ(after.groups, before.groups);
  EXPECT_EQ(after.difficulty, (std::vector<unsigned char>{3, 0, 0, 0}));
  EXPECT_EQ(h.world().tick, 20000);
  const MissionEvent* outcome = PlayToOutcome(h, 60000);
  ASSERT_NE(outcome, nullptr);
  EXPECT_EQ(outcome->kind, MissionEvent::Kind::Defeat);
  std::remove(path.c_str());
}

#ifdef ADDON_COUNT_ALLOCATIONS
TEST(Mission7Games, ModuleAllocatesNothingOnTheHeap) {
  long before = gamehost::testing::ModuleAllocations();
  ModuleHarness h(MISSION7_MODULE, Scenario("default.toml"));
  ASSERT_TRUE(h.ok()) << h.error();
  h.host().transcript.Off();
  const MissionEvent* outcome = PlayToOutcome(h, 60000);
  ASSERT_NE(outcome, nullptr);
  EXPECT_EQ(gamehost::testing::ModuleAllocations() - before, 0);
}
#endif

// Exactly the host functions of the interface stay undefined in the module file, for the loader
// to bind; nothing else of a host is needed.
TEST(Mission7Games, ModuleImportsExactlyItsHostFunctions) {
  const std::set<std::string> expected = {"Attack3",
                                          "CheckProduction",
                                          "CleanGroup",
                                          "ClearSelection",
                                          "CreateDangerMap",
                                          "CreateObject0",
                                          "DisableUpgrade",
                                          "EnableUnit",
                                          "FindNextZoneOnTheSafeWay",
                                          "GetDiff",
                                          "GetGrpCenter",
                                          "GetNZones",
                                          "GetTopZone",
                                          "GetTopZoneCoor",
                                          "GetTotalAmount0",
                                          "GetTotalAmount1",
                                          "GetUnitInfo",
                                          "GetUnitInfo2",
                                          "GetUnitsAmount0",
                                          "GetUnitsAmount1",
                                          "GetUnitsAmount2",
                                          "GetUnitsByNation",
                                          "GetZoneCoor",
                                          "InitialUpgradeNew",
                                          "InviteUnitIntoBuilding",
                                          "LooseGame",
                                          "NationIsErased",
                                          "ProduceUnit",
                                          "ProduceUnitFast",
                                          "RegisterDynGroup",
                                          "RegisterFormation",
                                          "RegisterUnitType",
                                          "RegisterUnits",
                                          "RegisterUpgrade",
                                          "RegisterVar",
                                          "RegisterZone",
                                          "RemoveGroup",
                                          "RemoveUnitFromGroup",
                                          "RunTimer",
                                          "SGP_MakeOneStepTo",
                                          "SGP_MoveToPoint",
                                          "SGP_RepairBuilding",
                                          "SaveSelectedUnits",
                                          "SelSendTo",
                                          "SelectTypeOfUnitsInZone",
                                          "SelectUnits",
                                          "SelectUnitsType",
                                          "SetEnemyBuildingsCollector",
                                          "SetLightSpot",
                                          "SetResource",
                                          "SetTrigg",
                                          "SetUnitEnableState",
                                          "SetUpgradeEnableStatus",
                                          "ShowPage",
                                          "ShowVictory",
                                          "TimerDone",
                                          "TimerDoneFirst",
                                          "Trigg"};
  ASSERT_EQ(expected.size(), 58u);
  std::string command = std::string(NM_TOOL) + " -D --undefined-only " + MISSION7_MODULE;
  std::FILE* nm = popen(command.c_str(), "r");
  ASSERT_NE(nm, nullptr);
  std::set<std::string> imported;
  char line[512];
  while (std::fgets(line, sizeof line, nm)) {
    char kind[8], name[400];
    // Versioned names ("rand@GLIBC_2.2.5") are the C library's, weak ones the toolchain's, and
    // reserved ones ("__asan_report_load4") a sanitizer runtime's, which also brings its own
    // unversioned sprintf.
    if (std::sscanf(line, " %7s %399s", kind, name) == 2 && std::strcmp(kind, "U") == 0 &&
        !std::strchr(name, '@') && std::strncmp(name, "__", 2) != 0 &&
        std::strcmp(name, "sprintf") != 0 && std::strcmp(name, "rand") != 0)
      imported.insert(name);
  }
  ASSERT_EQ(pclose(nm), 0);
  EXPECT_EQ(imported, expected);
}

}  // namespace
