#include <gtest/gtest.h>

#include "module_harness.h"

namespace {

using gamehost::testing::ModuleHarness;

const char* BattleMap = R"toml(
[world]
local_nation = 0
triggers = [0, 10, 11, 12, 15, 16, 17, 18]
[[zone]]
name = "Zone1"
x = 1000
y = 1000
radius = 100
[[zone]]
name = "Zone2"
x = 2000
y = 1000
radius = 100
[[zone]]
name = "Zone3"
x = 3000
y = 1000
radius = 100
[[zone]]
name = "Zone4"
x = 4000
y = 1000
radius = 100
[[zone]]
name = "Zone5"
x = 5000
y = 1000
radius = 100
[[group]]
name = "Player0"
nation = 0
[[group.units]]
type = "SpnMus(SP)"
count = 30
x = 100
y = 5000
[[group]]
name = "Player1"
nation = 1
[[group.units]]
type = "EngMus(EN)"
count = 30
x = 9000
y = 5000
)toml";

TEST(Clash5, OnInitRegistersLocksAndGrantsInOrder) {
  ModuleHarness h(CLASH5_MODULE, BattleMap);
  ASSERT_TRUE(h.ok()) << h.error();
  std::vector<std::string> expected = {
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
  EXPECT_EQ(h.TakeLines(), expected);
}

}  // namespace
