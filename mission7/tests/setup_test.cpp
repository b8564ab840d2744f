// The set-up of the real mission7 module file, loaded into this test executable (a host).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/save_game.h"
#include "module_harness.h"
#include "subprocess.h"

namespace {

using gamehost::testing::ModuleHarness;
using Lines = std::vector<std::string>;

// A map with the six producer groups and zones and the leader, less the names in `without`.
std::string MissionMap(const std::set<std::string>& without = {}) {
  // The map is built as TOML text. Zone and group number n share the point x = n * 2000, y = 3000,
  // so Z3 and the building of G3 are both at x = 6000.
  std::string toml = "[world]\nlocal_nation = 0\n";
  for (int n = 1; n <= 6; ++n) {
    std::string z = "Z" + std::to_string(n), g = "G" + std::to_string(n);
    if (!without.count(z))
      toml += "[[zone]]\nname = \"" + z + "\"\nx = " + std::to_string(n * 2000) +
              "\ny = 3000\nradius = 500\n";
    // Tested apart from the zone, so a map can lack G4 and still have Z4.
    if (!without.count(g))
      toml += "[[group]]\nname = \"" + g +
              "\"\nnation = 1\n[[group.units]]\ntype = \"EngKre(SP)\"\n"
              "x = " +
              std::to_string(n * 2000) + "\ny = 3000\n";
  }
  if (!without.count("Leader"))
    toml +=
        "[[group]]\nname = \"Leader\"\nnation = 1\n[[group.units]]\ntype = \"DelKri(DE)\"\n"
        "count = 3\nx = 1000\ny = 1000\n";
  // Added whatever `without` says. The save test takes its army from these five units.
  toml +=
      "[[group]]\nname = \"Player0\"\nnation = 0\n[[group.units]]\ntype = \"EngKri(US)\"\n"
      "count = 5\nx = 9000\ny = 9000\n";
  return toml;
}

// The catalogue's registrations at load: RosterUS, RosterHU, RosterDE.
Lines RosterLines() {
  std::vector<std::pair<const char*, std::string>> calls = {{"RegisterUnitType", "EngKri(US)"},
                                                            {"RegisterUnitType", "UsaM18(US)"}};
  // The numbers come from the position in calls, so the order matters: RosterUS covers @1 to @15,
  // RosterHU @16 to @19 and RosterDE @20 to @24.
  for (const char* s : {"ATTACK", "ATTACK3", "ATTACK4", "ATTACK5", "ATTACK6", "ATTACK7", "SHIELD",
                        "SHIELD3", "SHIELD4", "SHIELD5", "SHIELD6", "SHIELD7"})
    calls.push_back({"RegisterUpgrade", std::string("UsaM18(US)") + s});
  for (const char* t : {"EngTap(US)", "PueVsd(HU)", "IroTam(HU)", "HurS15(HU)", "DelKri(HU)",
                        "PueVsd(DE)", "DelKri(DE)", "DelLut(DE)", "DelS15(DE)", "DelPik(DE)"})
    calls.push_back({"RegisterUnitType", t});
  Lines out;
  for (std::size_t i = 0; i < calls.size(); ++i)
    out.push_back("load " + std::string(calls[i].first) + "(@" + std::to_string(i + 1) + ", \"" +
                  calls[i].second + "\")");
  return out;
}

// OnInit's calls, its references numbered on from `next`.
Lines OnInitLines(int next) {
  Lines out;
  // Captures next by reference, so each call uses up one number. Starting from 25, the first three
  // lines take @25, @26 and @27.
  auto ref = [&next] { return "@" + std::to_string(next++); };
  out.push_back("load RegisterDynGroup(" + ref() + ")");  // SavedSelection: dyn #0
  out.push_back("load RegisterDynGroup(" + ref() + ")");  // ScratchGroup: dyn #1
  out.push_back("load RegisterFormation(" + ref() + ", \"#ODIN\")");
  // SavedSelection and ScratchGroup have already taken 0 and 1 and are not registered as
  // variables, so the first saved group is dyn #2.
  int dyn = 2;
  // The group is registered before the variable, so the host can already name the variable's
  // address as "dyn #N". That is why the second line uses up no reference number.
  auto saved = [&] {
    out.push_back("load RegisterDynGroup(" + ref() + ")");
    out.push_back("load RegisterVar(dyn #" + std::to_string(dyn++) + ", 8)");
  };
  // Each pass uses four reference numbers and two dynamic groups. After six passes dyn is 14,
  // which becomes the number of GarrisonPool.
  for (int n = 1; n <= 6; ++n) {
    out.push_back("load RegisterUnits(" + ref() + ", \"G" + std::to_string(n) + "\")");
    out.push_back("load RegisterZone(" + ref() + ", \"Z" + std::to_string(n) + "\")");
    saved();  // ZoneArmies[n - 1]
    saved();  // AttackGroups[n - 1]
  }
  for (int i = 0; i < 4; ++i) saved();  // GarrisonPool, TargetGroup, BuildingCollector1 and 0
  out.push_back("load RegisterUnits(" + ref() + ", \"Leader\")");
  // Difficulty is a plain integer and no registered reference, so the transcript gives its address
  // a number of its own.
  out.push_back("load RegisterVar(" + ref() + ", 4)");  // Difficulty
  return out;
}

// Copies the bytes instead of casting the pointer, so the address needs no alignment and no
// aliasing rule is broken.
std::int32_t Read32(const unsigned char* bytes) {
  std::int32_t v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

TEST(Mission7Setup, TheCatalogueRegistersFirstThenOnInitInItsOrder) {
  ModuleHarness h(MISSION7_MODULE, MissionMap());
  ASSERT_TRUE(h.ok()) << h.error();
  Lines expected = RosterLines();
  ASSERT_EQ(expected.size(), 15u + 4 + 5);
  // The references go on across both phases: 24 lines from the rosters, so OnInit begins at @25.
  Lines onInit = OnInitLines(static_cast<int>(expected.size()) + 1);
  expected.insert(expected.end(), onInit.begin(), onInit.end());
  EXPECT_EQ(h.TakeLines(), expected);
}

TEST(Mission7Setup, SavesSixteenGroupsOfEightBytesThenTheDifficultyOfFour) {
  ModuleHarness h(MISSION7_MODULE, MissionMap());
  ASSERT_TRUE(h.ok()) << h.error();
  const auto& vars = h.host().vars;
  // Six zones with two groups each, four single groups and the difficulty: 12 + 4 + 1 = 17.
  ASSERT_EQ(vars.size(), 17u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(vars[i].size, 8) << i;
    // ZoneArmies[0], AttackGroups[0], ... AttackGroups[5], then the pool, the target group and
    // the two collectors: the dynamic groups made after SavedSelection and ScratchGroup.
    EXPECT_EQ(h.host().Describe(reinterpret_cast<HostObjectRef*>(vars[i].address)),
              "dyn #" + std::to_string(i + 2));
  }
  EXPECT_EQ(vars[16].size, 4);
  EXPECT_EQ(Read32(vars[16].address), 0) << "Difficulty holds no value until the start step";
}

TEST(Mission7Setup, NamesTheMapLacksAreTheHostsAndTheSetUpGoesOn) {
  ModuleHarness h(MISSION7_MODULE, MissionMap({"G4", "Z2", "Leader"}));
  ASSERT_TRUE(h.ok()) << h.error();
  Lines calls =
      ModuleHarness::Only(h.TakeLines(), {"RegisterUnits", "RegisterZone", "RegisterVar"});
  // A missing name still costs its call: 6 groups, 6 zones, the leader and 17 variables make 30,
  // the same as with a complete map.
  EXPECT_EQ(calls.size(), 6u + 6 + 1 + 17);
  std::vector<std::string> missing;
  for (const auto& m : h.host().missing) missing.push_back(m.name);
  // The order is that of OnInit, which takes group and zone together for each number: Z2 in the
  // second pass, G4 in the fourth, and the leader after the loop.
  EXPECT_EQ(missing, (std::vector<std::string>{"Z2", "G4", "Leader"}));
  EXPECT_EQ(h.host().vars.size(), 17u);
}

TEST(Mission7Setup, EveryLoadStartsFromFreshStateAndRegistersAgain) {
  Lines first;
  {
    // The inner block ends this harness before the next one loads the module, so the value written
    // below could survive only in the module's own state.
    ModuleHarness h(MISSION7_MODULE, MissionMap());
    ASSERT_TRUE(h.ok()) << h.error();
    first = h.TakeLines();
    // Leave a value behind in the module's saved state.
    std::int32_t three = 3;
    std::memcpy(h.host().vars[16].address, &three, sizeof three);
  }
  ModuleHarness h(MISSION7_MODULE, MissionMap());
  ASSERT_TRUE(h.ok()) << h.error();
  // Equal lines include equal reference numbers, so the second load also counts from @1.
  EXPECT_EQ(h.TakeLines(), first);
  EXPECT_EQ(Read32(h.host().vars[16].address), 0);
}

TEST(Mission7Setup, DynamicGroupsComeBackWithASavedGame) {
  // A folder of this run's own: another run on the machine uses the same names at the same time.
  const gamehost::testing::ScratchDir scratch;
  ASSERT_FALSE(scratch.path().empty());
  std::string path = scratch.File("setup_save.txt");
  std::vector<gamehost::UnitId> armyUnits, poolUnits;
  {
    ModuleHarness h(MISSION7_MODULE, MissionMap());
    ASSERT_TRUE(h.ok()) << h.error();
    auto& vars = h.host().vars;
    int army = h.host().GroupOf(reinterpret_cast<HostObjectRef*>(vars[0].address));
    int pool = h.host().GroupOf(reinterpret_cast<HostObjectRef*>(vars[12].address));
    ASSERT_GE(army, 0);
    ASSERT_GE(pool, 0);
    const auto& groups = h.world().groups();
    // Both groups must start empty, so that the units compared at the end are exactly those joined
    // below.
    ASSERT_TRUE(groups[army].units.empty() && groups[pool].units.empty());
    for (gamehost::UnitId id : h.Members("Player0")) h.world().JoinGroup(army, id);
    for (gamehost::UnitId id : h.Members("Leader")) h.world().JoinGroup(pool, id);
    // Copied out, because the world they come from ends with this block.
    armyUnits = groups[army].units;
    poolUnits = groups[pool].units;
    std::int32_t two = 2;
    std::memcpy(vars[16].address, &two, sizeof two);
    std::string error;
    ASSERT_TRUE(gamehost::SaveGame(h.session(), path, error)) << error;
  }
  // A fresh load registers its dynamic groups anew; the saved bytes bring the old ones back.
  ModuleHarness h(MISSION7_MODULE, MissionMap());
  ASSERT_TRUE(h.ok()) << h.error();
  std::string error;
  ASSERT_TRUE(gamehost::LoadGame(h.session(), path, error)) << error;
  auto& vars = h.host().vars;
  // Looked up again after loading, since the load replaces the bytes of the reference and an index
  // found earlier might no longer fit.
  int army = h.host().GroupOf(reinterpret_cast<HostObjectRef*>(vars[0].address));
  int pool = h.host().GroupOf(reinterpret_cast<HostObjectRef*>(vars[12].address));
  ASSERT_GE(army, 0);
  ASSERT_GE(pool, 0);
  // The members are compared in order as well as by id, and the two groups hold different units,
  // so swapped references would show.
  EXPECT_EQ(h.world().groups()[army].units, armyUnits);
  EXPECT_EQ(h.world().groups()[pool].units, poolUnits);
  EXPECT_EQ(Read32(vars[16].address), 2);
  std::remove(path.c_str());
}

}  // namespace
