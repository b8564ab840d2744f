/*
 * Loads the real clash6 module into a harness with a small battle map and checks the host calls
 * that it makes. The set-up tests share a fixture that keeps the calls made while the module was
 * loaded. One of them compares these with a full list built here from separate copies of the
 * battle's tables, others pick out single rules by name and position, and one reads the host's
 * world instead. The tick tests load their own module and drop the set-up lines first, so that
 * only the calls of one tick are judged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "battle_map.h"
#include "boundary/escape.h"
#include "module_harness.h"

namespace {

using gamehost::testing::ModuleHarness;

const std::string BattleMap = gamehost::testing::BattleMap("EngMus(EN)", "FraMus(FR)");

// ---- The set-up as the host must see it, written out from the battle's tables --------------

std::string Quoted(const std::string& s) {
  // Nothing is escaped, which suits these tables because no name in them holds a quote or a
  // backslash.
  return "\"" + s + "\"";
}

// "CEN" + two or more digits + suffix, as the game data names the numbered upgrades.
std::string Numbered(int k, const std::string& suffix) {
  // Pads only below ten: 9 gives "CEN09EN" and 10 gives "CEN10EN". The module reaches the same
  // names by switching between two format strings.
  return "CEN" + std::string(k < 10 ? "0" : "") + std::to_string(k) + suffix;
}

// The order counts as much as the names, since the transcript is compared call by call. A change
// to the module's table has to be made here too.
const std::vector<std::string> LockedTypes = {
    "EngKri(EN)",   "EngTap(EN)",   "SpnSha(EN)",    "EngKri(US)",
    "EngTap(US)",   "SpnSha(US)",   "ShpLodka(EN)",  "ShpParom(EN)",
    "ShpPinta(EN)", "ShpSanta(EN)", "ShpFregat(EN)", "ShpLodka(FR)",
    "ShpParom(FR)", "ShpPinta(FR)", "ShpSanta(FR)",  "ShpFregat(FR)",
};

// Keep the repeated "EngDo2(EN)ENABLE": it accounts for one register and disable pair per nation,
// and the totals below count sixteen entries.
const std::vector<std::string> ListedUpgrades = {
    "CEN50ENA",           "CEN51ENA",
    "KUZ20(EN)",          "InEngDo2(EN)ENABLE",
    "Heal(EN)ENABLE",     "ArtHeal(EN)ENABLE",
    "ShipHeal(EN)ENABLE", "KonHeal(EN)ENABLE",
    "EngDo2(EN)ENABLE",   "CEN21EN(EN)SpnRudINS(EN)ENABLE",
    "EngDo2(EN)ENABLE",   "KUZ20(US)",
    "EngMel(US)GETRES",   "EngMel(US)GETRES2",
    "EngMus(EN)ATTACK",   "EngMus(EN)SHIELD",
};

// Adds up to 768 calls: 8 for friendships, zones and armies, 64 for unit types, 512 for numbered
// upgrades, 64 for listed ones and 120 grants.
std::vector<std::string> ExpectedOnInit() {
  std::vector<std::string> out = {"ChangeFriends(5, 255)"};
  for (int z = 1; z <= 5; ++z)
    out.push_back("RegisterVisibleZone(@" + std::to_string(z) + ", \"Zone" + std::to_string(z) +
                  "\")");
  // The five zones took @1 to @5, so registering the armies earlier or later would change the
  // numbers expected here.
  out.push_back("RegisterUnits(@6, \"Player0\")");
  out.push_back("RegisterUnits(@7, \"Player1\")");
  // The scratch type is the 8th address the host sees, the scratch upgrade the 9th.
  for (int nation = 0; nation < 2; ++nation) {
    for (const std::string& type : LockedTypes) {
      out.push_back("RegisterUnitType(@8, " + Quoted(type) + ")");
      // The address is @8 for every type, so it is the name in this line that shows which
      // registration the call acted on.
      out.push_back("EnableUnit(" + std::to_string(nation) + ", type " + Quoted(type) + ", 0)");
    }
  }
  auto lock = [&out](int nation, const std::string& upgrade) {
    out.push_back("RegisterUpgrade(@9, " + Quoted(upgrade) + ")");
    out.push_back("DisableUpgrade(" + std::to_string(nation) + ", upgrade " + Quoted(upgrade) +
                  ")");
  };
  // Both nations go through all the numbers before either reaches the listed upgrades; joining
  // this loop with the next would give another order.
  for (int nation = 0; nation < 2; ++nation) {
    for (int k = 1; k <= 64; ++k) {
      lock(nation, Numbered(k, "EN"));
      lock(nation, Numbered(k, "US"));
    }
  }
  for (int nation = 0; nation < 2; ++nation)
    for (const std::string& upgrade : ListedUpgrades) lock(nation, upgrade);
  for (int pass = 0; pass < 20; ++pass) {
    for (const char* upgrade : {"CEN37EN", "CEN37FR", "CEN37US"}) {
      out.push_back("InitialUpgrade(\"Player0\", " + Quoted(upgrade) + ")");
      out.push_back("InitialUpgrade(\"Player1\", " + Quoted(upgrade) + ")");
    }
  }
  return out;
}

// The string arguments of the given function's calls, in order.
std::vector<std::string> StringArgs(const std::vector<std::string>& calls, const std::string& fn,
                                    const std::string& prefix = "") {
  std::vector<std::string> out;
  const std::string head = fn + "(" + prefix;
  for (const std::string& c : calls) {
    if (c.compare(0, head.size(), head) != 0) continue;
    // Searching from the end of the head skips an address such as "@9, " and stops at the first
    // quoted string, so each matching call must hold one. A prefix such as "0, upgrade " limits
    // the result to one nation.
    std::string::size_type open = c.find('"', head.size());
    out.push_back(c.substr(open + 1, c.find('"', open + 1) - open - 1));
  }
  return out;
}

class Clash6Init : public ::testing::Test {
 protected:
  // The module has already run its set-up when the member h was constructed. If loading failed,
  // the fatal assertion here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(h.ok()) << h.error();
    calls = ModuleHarness::Calls(h.TakeLines());
  }
  ModuleHarness h{CLASH6_MODULE, BattleMap};
  std::vector<std::string> calls;
};

TEST_F(Clash6Init, TranscriptIsTheWholeSetUpInOrder) {
  std::vector<std::string> expected = ExpectedOnInit();
  // Equal sizes are required first so that the loop can index both lists.
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(calls[i], expected[i]) << "call " << i + 1;
  EXPECT_TRUE(h.host().vars.empty()) << "clash6 saves nothing with the game";
}

TEST_F(Clash6Init, NumberedNamesChangeFormatAtTen) {
  std::vector<std::string> names = StringArgs(calls, "RegisterUpgrade");
  // Each nation has 64 numbers with two suffixes, plus 16 listed names: 288 in all. The numbered
  // names of both nations fill 0 to 255, and number k of nation 0 starts at 2 * (k - 1), so 9
  // starts at 16.
  ASSERT_EQ(names.size(), 2u * (128 + 16));
  // Nation 0's numbered names, "EN" before "US" for each number.
  std::vector<std::string> around(names.begin() + 16, names.begin() + 22);
  EXPECT_EQ(around, (std::vector<std::string>{"CEN09EN", "CEN09US", "CEN10EN", "CEN10US", "CEN11EN",
                                              "CEN11US"}));
  EXPECT_EQ(names[0], "CEN01EN");
  EXPECT_EQ(names[127], "CEN64US");
  EXPECT_EQ(names[128], "CEN01EN") << "nation 1 starts the numbers afresh";
  EXPECT_EQ(names[255], "CEN64US");
  for (const std::string& n : names) {
    // These are the names that a wrong choice of format would give: 9 without its zero, and 10
    // with one too many.
    EXPECT_NE(n, "CEN9EN");
    EXPECT_NE(n, "CEN010EN");
  }
}

TEST_F(Clash6Init, EachLockedTypeIsRegisteredAnewForEachNation) {
  std::vector<std::string> types = StringArgs(calls, "RegisterUnitType");
  ASSERT_EQ(types.size(), 32u);
  EXPECT_EQ(types[0], "EngKri(EN)");
  EXPECT_EQ(types[16], "EngKri(EN)") << "the seventeenth registration";
  std::vector<std::string> enables;
  // With position 0, rfind matches only at the start of the string, so this is a prefix test.
  for (const std::string& c : calls)
    if (c.rfind("EnableUnit(", 0) == 0) enables.push_back(c);
  ASSERT_EQ(enables.size(), 32u);
  EXPECT_EQ(enables[0], "EnableUnit(0, type \"EngKri(EN)\", 0)");
  EXPECT_EQ(enables[16], "EnableUnit(1, type \"EngKri(EN)\", 0)");
}

TEST_F(Clash6Init, RepeatedListedUpgradeIsDisabledTwicePerNation) {
  for (const char* nation : {"0", "1"}) {
    std::vector<std::string> disabled =
        StringArgs(calls, "DisableUpgrade", std::string(nation) + ", upgrade ");
    EXPECT_EQ(std::count(disabled.begin(), disabled.end(), "EngDo2(EN)ENABLE"), 2)
        << "nation " << nation;
    // The count compares whole strings, so this longer name is not mixed up with the one above
    // that it contains.
    EXPECT_EQ(std::count(disabled.begin(), disabled.end(), "InEngDo2(EN)ENABLE"), 1);
  }
}

TEST_F(Clash6Init, BothArmiesGetTheThreeUpgradesTwentyTimesAfterTheyAreDisabled) {
  std::vector<std::string> granted;
  // The starting values lie at opposite ends, so the first grant can only move down and the last
  // disable only up.
  std::size_t firstGrant = calls.size(), lastDisable = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].rfind("InitialUpgrade(", 0) == 0) {
      granted.push_back(calls[i]);
      firstGrant = std::min(firstGrant, i);
    }
    if (calls[i].rfind("DisableUpgrade(", 0) == 0) lastDisable = i;
  }
  // Twenty passes of three upgrades for two armies.
  ASSERT_EQ(granted.size(), 120u);
  EXPECT_LT(lastDisable, firstGrant);
  for (const char* group : {"Player0", "Player1"}) {
    for (const char* upgrade : {"CEN37EN", "CEN37FR", "CEN37US"}) {
      std::string call = std::string("InitialUpgrade(\"") + group + "\", \"" + upgrade + "\")";
      EXPECT_EQ(std::count(granted.begin(), granted.end(), call), 20) << call;
    }
  }
  // CEN37EN and CEN37US are among the numbered upgrades disabled for both nations.
  for (const char* nation : {"0", "1"}) {
    std::vector<std::string> disabled =
        StringArgs(calls, "DisableUpgrade", std::string(nation) + ", upgrade ");
    EXPECT_EQ(std::count(disabled.begin(), disabled.end(), "CEN37EN"), 1);
    EXPECT_EQ(std::count(disabled.begin(), disabled.end(), "CEN37US"), 1);
    // The numbered names end only in "EN" or "US", so this upgrade is granted without having been
    // disabled.
    EXPECT_EQ(std::count(disabled.begin(), disabled.end(), "CEN37FR"), 0);
  }
}

TEST_F(Clash6Init, HostWorldHoldsTheLocks) {
  gamehost::World& w = h.world();
  for (const std::string& type : LockedTypes) {
    int t = w.FindUnitType(type);
    ASSERT_GE(t, 0) << type;
    // Keys are nation first, then the index of the type in the host's world.
    EXPECT_EQ(w.typeEnabled().at({0, t}), 0) << type;
    EXPECT_EQ(w.typeEnabled().at({1, t}), 0) << type;
  }
  for (const char* upgrade : {"CEN01EN", "CEN64US", "EngDo2(EN)ENABLE", "EngMus(EN)SHIELD"}) {
    int u = w.FindUpgrade(upgrade);
    ASSERT_GE(u, 0) << upgrade;
    EXPECT_TRUE(w.upgradeDisabled().count({0, u}) && w.upgradeDisabled().count({1, u})) << upgrade;
  }
  // The world keeps one entry per grant, so repeated grants are not merged.
  EXPECT_EQ(w.initialUpgrades().size(), 120u);
}

// The tick is the shared rules with the group as the army: no other count is asked for.
TEST(Clash6Tick, CountsOnlyTheArmyGroups) {
  ModuleHarness h(CLASH6_MODULE, BattleMap);
  ASSERT_TRUE(h.ok()) << h.error();
  h.TakeLines();
  h.Tick();
  std::set<std::string> used;
  // Cutting at the parenthesis drops arguments and results, leaving a set of bare function names.
  for (const std::string& c : ModuleHarness::Calls(h.TakeLines()))
    used.insert(c.substr(0, c.find('(')));
  EXPECT_EQ(used, (std::set<std::string>{"Trigg", "SetTrigg", "GetTotalAmount0", "GetUnitsAmount0",
                                         "GetGlobalTime"}));
}

TEST(Clash6Tick, ArmyWithNoGroupUnitsIsDestroyedWhateverElseItsNationHas) {
  ModuleHarness h(CLASH6_MODULE, BattleMap);
  ASSERT_TRUE(h.ok()) << h.error();
  // Empties the army group, so the count that the module asks for is 0 while 50 units of the same
  // nation still stand on the map.
  h.KeepUnits("Player1", 0);
  h.AddUnits("", 50, 1, 9000, 9000);  // nation 1's units outside its army group
  h.TakeLines();
  h.Tick();
  std::vector<std::string> calls = ModuleHarness::Calls(h.TakeLines());
  // The page and the victory are searched for separately because the tick also makes its usual
  // trigger, zone and count calls.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "ShowPage(\"#BATL01\")"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "ShowVictory()"), calls.end());
}

}  // namespace
