#include <gtest/gtest.h>

#include <algorithm>

#include "battle_map.h"
#include "module_harness.h"

namespace {

using gamehost::testing::ModuleHarness;

const std::string BattleMap = gamehost::testing::BattleMap("SpnMus(SP)", "EngMus(EN)");

const std::vector<std::string> OnInitCalls = {
    "load RegisterVisibleZone(@1, \"Zone1\")",
    "load RegisterVisibleZone(@2, \"Zone2\")",
    "load RegisterVisibleZone(@3, \"Zone3\")",
    "load RegisterVisibleZone(@4, \"Zone4\")",
    "load RegisterVisibleZone(@5, \"Zone5\")",
    "load RegisterUnits(@6, \"Player0\")",
    "load RegisterUnits(@7, \"Player1\")",
    "load RegisterUnitType(@8, \"EngKri(EN)\")",
    "load EnableUnit(0, type \"EngKri(EN)\", 0)",
    "load EnableUnit(1, type \"EngKri(EN)\", 0)",
    "load InitialUpgrade(\"Player1\", \"CEN01EN\")",
    "load InitialUpgrade(\"Player1\", \"CEN05EN\")",
    "load InitialUpgrade(\"Player1\", \"CEN12EN\")",
    "load InitialUpgrade(\"Player1\", \"CEN44EN\")",
    "load InitialUpgrade(\"Player1\", \"CEN46EN\")",
    "load InitialUpgrade(\"Player1\", \"CEN51ENA\")",
};

TEST(Clash5, OnInitRegistersLocksAndGrantsInOrder) {
  ModuleHarness h(CLASH5_MODULE, BattleMap);
  ASSERT_TRUE(h.ok()) << h.error();
  EXPECT_EQ(h.TakeLines(), OnInitCalls);
}

// The load hook runs OnInit once per load and the host never calls it again: no registration,
// lock or grant comes after the load, however long the battle runs.
TEST(Clash5, OnInitRunsOnceAtLoad) {
  ModuleHarness h(CLASH5_MODULE, BattleMap);
  ASSERT_TRUE(h.ok()) << h.error();
  h.Tick(50);
  std::vector<std::string> lines = h.TakeLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), OnInitCalls[0]), 1);
  std::vector<std::string> setUp =
      ModuleHarness::Only(lines, {"RegisterVisibleZone", "RegisterUnits", "RegisterUnitType",
                                  "EnableUnit", "InitialUpgrade", "RegisterVar"});
  EXPECT_EQ(setUp, OnInitCalls);
}

// Each load is a fresh copy of the module: state that OnInit does not reset (the starting
// strengths) is zero again after the module was unloaded and loaded anew.
TEST(Clash5, EachLoadStartsFromFreshState) {
  const std::string map = std::string(BattleMap) + "[rules]\ncombat_period = 0\n";
  {
    ModuleHarness first(CLASH5_MODULE, map);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(first.TakeLines(), OnInitCalls);
    first.Tick();  // trigger 0 is set: the starting strengths become 30 and 30
    first.SetTriggers({17});
    first.KeepUnits("Player0", 2);
    first.TakeLines();
    first.Tick();
    EXPECT_EQ(ModuleHarness::Calls(ModuleHarness::Only(first.TakeLines(), {"ShowCentralText"})),
              std::vector<std::string>{"ShowCentralText(\"#TEXT9\", 100)"});
  }
  ModuleHarness second(CLASH5_MODULE, map);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(second.TakeLines(), OnInitCalls);
  second.SetTriggers({17});
  second.KeepUnits("Player0", 2);
  second.Tick();
  // A starting strength left over from the first load would make 2 fall below its half.
  EXPECT_EQ(ModuleHarness::Only(second.TakeLines(), {"ShowCentralText"}),
            std::vector<std::string>{});
}

}  // namespace
