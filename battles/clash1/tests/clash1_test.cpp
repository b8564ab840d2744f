/*
 * Tests clash1 from the host's side: the module is loaded with a map, ticked, and judged by the
 * calls it makes and the state it leaves in the host. The set-up tests share a fixture that holds
 * the transcript of OnInit. The army tests change units and ships after the load, and empty the
 * transcript with TakeLines before a tick so that a check sees just what came later. The
 * saved-game and scenario tests play a full Session instead, in which the module's globals last as
 * long as the session that loaded it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle_map.h"
#include "boundary/escape.h"
#include "game/save_game.h"
#include "game/scenario.h"
#include "module_harness.h"
#include "subprocess.h"
#include "world/unit_placement.h"

namespace {

using gamehost::MissionEvent;
using gamehost::Session;
using gamehost::testing::ModuleHarness;

// The battle map with clash1's armies, and its forts and shipyards, empty.
std::string BattleMap(const std::string& triggers, const std::string& timeline = "") {
  std::string map = gamehost::testing::BattleMap("SpnMus(SP)", "AtcLut(AC)", triggers);
  // Both forts belong to nation 1, while the shipyards are split two and two. The names must match
  // those that OnInit registers and grants upgrades to.
  const std::pair<const char*, int> others[] = {{"Fort1", 1},     {"Fort2", 1},
                                                {"Shipyard0", 0}, {"Shipyard1", 0},
                                                {"Shipyard2", 1}, {"Shipyard3", 1}};
  for (const auto& [name, nation] : others)
    map += "[[group]]\nname = \"" + std::string(name) + "\"\nnation = " + std::to_string(nation) +
           "\n";
  // The timeline goes last because it is TOML with table headers of its own, such as "[[event]]";
  // placed earlier, it would come between the tables built above.
  return map + timeline;
}

using gamehost::testing::AllBattleTriggers;

// Ships of a type for a nation, in a group or (empty name) in none, away from everyone else.
struct Ships {
  // Taken as it stands, with no check against the counted types, so a case can also place ferries
  // or the other side's ships.
  const char* type;
  int nation;
  int count;
  const char* group = "";
};

// Places the ships straight into the harness's world, between the load and the next tick, so the
// module learns of them through its own counts and not through a host call.
void AddShips(ModuleHarness& h, const Ships& s) {
  gamehost::UnitBatch b;
  b.type = s.type;
  b.count = s.count;
  b.unit.x = 5000;
  // Nation 0's ships stand at y 9000 and nation 1's at y 9500, so the two sides' ships do not
  // share a spot.
  b.unit.y = 9000 + s.nation * 500;
  gamehost::PlaceUnits(h.world(), b, s.nation, h.GroupIndex(s.group));
}

// Matches by prefix, so "GetTotalAmount1(" counts every such call whatever its arguments and
// result. A complete call also works as a prefix: its closing quote keeps "...ATTACK" from
// matching "...ATTACK3".
int Count(const std::vector<std::string>& calls, const std::string& prefix) {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
    return c.compare(0, prefix.size(), prefix) == 0;
  }));
}

// Compares the whole line, unlike Count. A call that is logged with a result, such as
// "GetTotalAmount0(...) = 30", is found only if the result is part of the text.
bool Has(const std::vector<std::string>& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// ---- The set-up as the host must see it, written out from the battle's tables --------------

std::string Quoted(const std::string& s) {
  return "\"" + s + "\"";
}

// Builds the exact text of an upgrade grant in the transcript, quotes and spacing included, since
// callers compare it character by character.
std::string Grant(const std::string& group, const std::string& upgrade) {
  return "InitialUpgrade(" + Quoted(group) + ", " + Quoted(upgrade) + ")";
}

// A second copy of the module's table, kept by hand: a type added or moved there must be changed
// here too. The order counts, because ExpectedOnInit walks this list once per nation.
const std::vector<std::string> LockedTypes = {
    "MayKri(AC)",    "AtcLut(AC)",    "AtcMet(AC)",   "AtcVog(AC)",   "AtcSha(AC)",
    "ShpKanoe1(AC)", "ShpKanoe3(AC)", "ShpLodka(SP)", "ShpPinta(SP)", "ShpParom(AC)",
};

// The order of the groups and of the names within them sets the reference numbers in
// ExpectedOnInit, so it must follow the order of the module's LockUpgradeGroup calls.
const std::vector<std::vector<std::string>> LockedUpgradeGroups = {
    {"UPSTATCVER0", "UPSTATCVER1"},
    {"UPSTATCKRE0", "UPSTATCKRE1", "UPSTATCKRE2"},
    {"AtcMet(AC)ATTACK", "AtcLut(AC)ATTACK", "AtcVog(AC)ATTACK", "AtcMet(AC)SHIELD",
     "AtcLut(AC)SHIELD", "AtcVog(AC)SHIELD"},
};

std::vector<std::string> ExpectedOnInit() {
  // Addresses as the host first sees them: the two strengths, five zones, two armies, the
  // scratch type, two forts, four shipyards, then one reference per locked upgrade.
  std::vector<std::string> out = {"ChangeFriends(5, 255)", "RegisterVar(@1, 4)",
                                  "RegisterVar(@2, 4)"};
  // Zone 1 is @3 and zone 5 is @7, because @1 and @2 are the two strengths.
  for (int z = 1; z <= 5; ++z)
    out.push_back("RegisterVisibleZone(@" + std::to_string(z + 2) + ", \"Zone" + std::to_string(z) +
                  "\")");
  out.push_back("RegisterUnits(@8, \"Player0\")");
  out.push_back("RegisterUnits(@9, \"Player1\")");
  // All twenty registrations name @10, since the module reuses one scratch reference. EnableUnit
  // must follow its registration at once, or it would act on whichever type was registered last.
  for (int nation = 0; nation < 2; ++nation) {
    for (const std::string& type : LockedTypes) {
      out.push_back("RegisterUnitType(@10, " + Quoted(type) + ")");
      out.push_back("EnableUnit(" + std::to_string(nation) + ", type " + Quoted(type) + ", 0)");
    }
  }
  out.push_back("RegisterUnits(@11, \"Fort1\")");
  out.push_back("RegisterUnits(@12, \"Fort2\")");
  out.push_back(Grant("Fort1", "UPSTATCKRE0"));
  out.push_back(Grant("Fort1", "UPSTATCKRE1"));
  out.push_back(Grant("Fort1", "UPSTATCKRE2"));
  out.push_back(Grant("Fort2", "UPSTATCKRE1"));
  // Shipyard0 to Shipyard3 take @13 to @16, right after the two forts.
  for (int s = 0; s < 4; ++s)
    out.push_back("RegisterUnits(@" + std::to_string(13 + s) + ", \"Shipyard" + std::to_string(s) +
                  "\")");
  out.push_back(Grant("Shipyard0", "UPSTATCVER0"));
  out.push_back(Grant("Shipyard0", "UPSTATCVER1"));
  out.push_back(Grant("Shipyard1", "UPSTATCVER0"));
  out.push_back(Grant("Shipyard1", "UPSTATCVER1"));
  out.push_back(Grant("Shipyard2", "UPSTATCVER0"));
  out.push_back(Grant("Shipyard3", "UPSTATCVER1"));
  // The first number after the shipyards' @16. The groups of 2, 3 and 6 upgrades then use @17 to
  // @27, one each.
  int ref = 17;
  for (const std::vector<std::string>& group : LockedUpgradeGroups) {
    for (const std::string& upgrade : group)
      out.push_back("RegisterUpgrade(@" + std::to_string(ref++) + ", " + Quoted(upgrade) + ")");
    // Disables are logged by the upgrade's name and not by its address, so a reference that had
    // been overwritten by a later registration would show up here as the wrong name.
    for (int nation = 0; nation < 2; ++nation)
      for (const std::string& upgrade : group)
        out.push_back("DisableUpgrade(" + std::to_string(nation) + ", upgrade " + Quoted(upgrade) +
                      ")");
  }
  for (int k = 1; k <= 107; ++k) {
    // Pads one-digit numbers by hand instead of repeating the module's format strings: 9 gives
    // "CEN09AC", 10 gives "CEN10AC".
    std::string name = "CEN" + std::string(k < 10 ? "0" : "") + std::to_string(k) + "AC";
    out.push_back(Grant("Player0", name));
    out.push_back(Grant("Player1", name));
  }
  for (const char* upgrade : {"AtcMet(AC)LIFE", "AtcKre(AC)RAZBROS", "AtcKre(AC)RAZBROS1",
                              "AtcVoiS", "ATC52AC", "AtcDo2(AC)ENABLE"}) {
    out.push_back(Grant("Player0", upgrade));
    out.push_back(Grant("Player1", upgrade));
  }
  const std::pair<const char*, int> side1Extra[] = {
      {"AtcMet(AC)ATTACK7", 2}, {"AtcMet(AC)SHIELD7", 2}, {"AtcLut(AC)ATTACK7", 3},
      {"AtcLut(AC)SHIELD7", 3}, {"AtcVog(AC)ATTACK7", 1}, {"AtcVog(AC)SHIELD7", 1},
  };
  // Repeats stand next to each other in the transcript: an entry with 3 gives three equal lines in
  // a row before the next upgrade.
  for (const auto& [upgrade, times] : side1Extra)
    for (int i = 0; i < times; ++i) out.push_back(Grant("Player1", upgrade));
  // The troop is the outer loop, so all four "SpnAlb(SP)" grants come before the first
  // "SpnMus(SP)" one, as in the module's table.
  for (const char* troop : {"SpnAlb(SP)", "SpnMus(SP)"})
    for (const char* kind : {"ATTACK", "ATTACK3", "SHIELD", "SHIELD3"})
      out.push_back(Grant("Player0", std::string(troop) + kind));
  // The list ends with the grants and comes to 345 calls. ClearZoneOwners runs after them in
  // OnInit, so a host call made there would break the size check in the transcript test.
  return out;
}

// Gives each set-up test a module loaded anew. No tick is played before the test body, so the
// calls held here are those of the load alone.
class Clash1Init : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.ok()) << h.error();
    // Calls strips the marker of when a line was logged, which is why the expected texts are bare
    // calls.
    calls = ModuleHarness::Calls(h.TakeLines());
  }
  ModuleHarness h{CLASH1_MODULE, BattleMap(AllBattleTriggers)};
  std::vector<std::string> calls;
};

// The sizes are compared first so that the index stays valid in both lists. The loop stops at the
// first difference, because one missing or extra call shifts all that follow.
TEST_F(Clash1Init, TranscriptIsTheWholeSetUpInOrder) {
  std::vector<std::string> expected = ExpectedOnInit();
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(calls[i], expected[i]) << "call " << i + 1;
}

TEST_F(Clash1Init, RegistersBothStartingStrengthsBeforeTheFirstZone) {
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[1], "RegisterVar(@1, 4)");
  EXPECT_EQ(calls[2], "RegisterVar(@2, 4)");
  EXPECT_EQ(calls[3].rfind("RegisterVisibleZone(", 0), 0u);
  EXPECT_EQ(Count(calls, "RegisterVar("), 2);
  ASSERT_EQ(h.host().vars.size(), 2u);
  EXPECT_EQ(h.host().vars[0].size, 4);
  // The two strengths are neighbouring 4-byte elements of one array, so side 1's address lies 4
  // bytes after side 0's. The saved-game tests rely on this order when they read variable 0 as
  // side 0.
  EXPECT_EQ(h.host().vars[1].address, h.host().vars[0].address + 4) << "side 0's first";
}

// The name with number k stands at index k - 1, so indexes 8 and 9 straddle the step from
// "CEN09AC" to "CEN10AC", and 98 and 99 the step from two digits to three.
TEST_F(Clash1Init, NumberedNamesChangeFormatAtTenAndAtOneHundred) {
  std::vector<std::string> player0;
  for (const std::string& c : calls)
    if (c.rfind("InitialUpgrade(\"Player0\", \"CEN", 0) == 0) player0.push_back(c);
  ASSERT_EQ(player0.size(), 107u);
  EXPECT_EQ(player0[0], Grant("Player0", "CEN01AC"));
  EXPECT_EQ(player0[8], Grant("Player0", "CEN09AC"));
  EXPECT_EQ(player0[9], Grant("Player0", "CEN10AC"));
  EXPECT_EQ(player0[98], Grant("Player0", "CEN99AC"));
  EXPECT_EQ(player0[99], Grant("Player0", "CEN100AC"));
  EXPECT_EQ(player0[106], Grant("Player0", "CEN107AC"));
  // Each name goes to side 0, then at once to side 1.
  auto at = std::find(calls.begin(), calls.end(), Grant("Player0", "CEN100AC"));
  ASSERT_NE(at, calls.end());
  EXPECT_EQ(*(at + 1), Grant("Player1", "CEN100AC"));
}

TEST_F(Clash1Init, LocksEachUpgradeGroupRegisteredFirstThenNationZeroThenOne) {
  // Each call is cut down to its name and the first character of its arguments:
  // "RegisterUpgrade(@17, ..." becomes "RegisterUpgrade @" and "DisableUpgrade(1, ..." becomes
  // "DisableUpgrade 1". That leaves the order to compare without the names.
  std::vector<std::string> lockCalls;
  for (const std::string& c : calls)
    if (c.rfind("RegisterUpgrade(", 0) == 0 || c.rfind("DisableUpgrade(", 0) == 0)
      lockCalls.push_back(c.substr(0, c.find('(')) + " " + c.substr(c.find('(') + 1, 1));
  // Per group of n: n registrations, n disables for nation 0, n for nation 1.
  std::vector<std::string> shape;
  // The sizes of the ship, fort and troop groups. They give 6, 9 and 18 lines, 33 in all.
  for (int n : {2, 3, 6}) {
    shape.insert(shape.end(), n, "RegisterUpgrade @");
    shape.insert(shape.end(), n, "DisableUpgrade 0");
    shape.insert(shape.end(), n, "DisableUpgrade 1");
  }
  EXPECT_EQ(lockCalls, shape);
  // Each upgrade keeps its own reference: the disables name all eleven apart.
  EXPECT_TRUE(Has(calls, "DisableUpgrade(1, upgrade \"UPSTATCVER0\")"));
  EXPECT_TRUE(Has(calls, "DisableUpgrade(1, upgrade \"AtcVog(AC)SHIELD\")"));
  // The transcript shows what was asked for; this looks at the result in the world, where a
  // disabled upgrade is stored as a pair of nation and upgrade index.
  const gamehost::World& w = h.world();
  for (const std::vector<std::string>& group : LockedUpgradeGroups)
    for (const std::string& u : group)
      EXPECT_TRUE(w.upgradeDisabled().count({0, w.FindUpgrade(u)}) &&
                  w.upgradeDisabled().count({1, w.FindUpgrade(u)}))
          << u;
}

TEST_F(Clash1Init, ExtraUpgradesPerSide) {
  const std::pair<const char*, int> side1[] = {
      {"AtcMet(AC)ATTACK7", 2}, {"AtcMet(AC)SHIELD7", 2}, {"AtcLut(AC)ATTACK7", 3},
      {"AtcLut(AC)SHIELD7", 3}, {"AtcVog(AC)ATTACK7", 1}, {"AtcVog(AC)SHIELD7", 1},
  };
  for (const auto& [upgrade, times] : side1) {
    EXPECT_EQ(Count(calls, Grant("Player1", upgrade)), times) << upgrade;
    // The zero matters as much as the count: it catches a grant that goes to both sides, as the
    // shared start upgrades do.
    EXPECT_EQ(Count(calls, Grant("Player0", upgrade)), 0) << upgrade;
  }
  EXPECT_EQ(Count(calls, Grant("Player0", "SpnAlb(SP)ATTACK")), 1);
  EXPECT_EQ(Count(calls, Grant("Player0", "SpnMus(SP)SHIELD3")), 1);
  EXPECT_EQ(Count(calls, Grant("Player1", "SpnMus(SP)SHIELD3")), 0);
  // 107 numbered + 6 shared, then 8 for side 0 and 12 for side 1.
  EXPECT_EQ(Count(calls, "InitialUpgrade(\"Player0\""), 121);
  EXPECT_EQ(Count(calls, "InitialUpgrade(\"Player1\""), 125);
}

// ---- The army count: the group and the side's two ship types -----------------------------------

struct ArmyCase {
  const char* name;
  int side;
  // Units left in the side's group after KeepUnits; 0 empties it, and the ships alone then decide
  // the case.
  int groupUnits;
  // Each entry has its own nation, which need not be the side under test. That lets a case show
  // that a ship counts only when both its type and its nation fit.
  std::vector<Ships> ships;
  bool weak;       // below 20: trigger 15 or 16 fires
  bool destroyed;  // 0: the destroyed-army page and outcome
};

// The cases sit on both edges. For the limit of 20, 19 units and one ship make 20 and are not
// weak, while 15 and 4 make 19 and are. Adding 5 ferries to that 19 must leave it weak, though
// counting them would give 24. For the limit of 0, a single ship of the right type and nation is
// enough to stay in the battle.
const ArmyCase ArmyCases[] = {
    {"empty group and one ShpLodka(SP)", 0, 0, {{"ShpLodka(SP)", 0, 1}}, true, false},
    {"empty group and one ShpPinta(SP) in a shipyard",
     0,
     0,
     {{"ShpPinta(SP)", 0, 1, "Shipyard1"}},
     true,
     false},
    {"empty group and no ships", 0, 0, {}, true, true},
    {"empty group and ferries only", 0, 0, {{"ShpParom(AC)", 0, 3}}, true, true},
    {"empty group and side 1's ship types",
     0,
     0,
     {{"ShpKanoe1(AC)", 0, 2}, {"ShpKanoe3(AC)", 0, 2}},
     true,
     true},
    {"empty group and its own ship types under nation 1",
     0,
     0,
     {{"ShpLodka(SP)", 1, 2}, {"ShpPinta(SP)", 1, 2}},
     true,
     true},
    {"19 units and one ShpLodka(SP)", 0, 19, {{"ShpLodka(SP)", 0, 1}}, false, false},
    {"20 units and no ships", 0, 20, {}, false, false},
    {"15 units and 5 ShpKanoe1(AC)", 1, 15, {{"ShpKanoe1(AC)", 1, 5}}, false, false},
    {"15 units and 4 ShpKanoe1(AC)", 1, 15, {{"ShpKanoe1(AC)", 1, 4}}, true, false},
    {"15 units, 4 ShpKanoe1(AC) and 1 ShpKanoe3(AC)",
     1,
     15,
     {{"ShpKanoe1(AC)", 1, 4}, {"ShpKanoe3(AC)", 1, 1, "Shipyard3"}},
     false,
     false},
    {"15 units, 4 ShpKanoe1(AC) and 5 ferries",
     1,
     15,
     {{"ShpKanoe1(AC)", 1, 4}, {"ShpParom(AC)", 1, 5}},
     true,
     false},
    {"15 units, 4 ShpKanoe1(AC) and side 0's ship types",
     1,
     15,
     {{"ShpKanoe1(AC)", 1, 4}, {"ShpLodka(SP)", 1, 3}, {"ShpPinta(SP)", 1, 3}},
     true,
     false},
    {"empty group and one ShpKanoe3(AC)", 1, 0, {{"ShpKanoe3(AC)", 1, 1}}, true, false},
    {"empty group and side 1's ship types under nation 0",
     1,
     0,
     {{"ShpKanoe1(AC)", 0, 4}},
     true,
     true},
};

TEST(Clash1Army, ShipsOfTheSideKeepItFromBeingWeakOrDestroyed) {
  for (const ArmyCase& c : ArmyCases) {
    SCOPED_TRACE(c.name);
    // Only triggers 15 and 16 are set, so the weak-army warnings are armed and the other
    // trigger-bound rules stay quiet.
    ModuleHarness h(CLASH1_MODULE, BattleMap("15, 16"));
    ASSERT_TRUE(h.ok()) << h.error();
    h.KeepUnits(c.side == 0 ? "Player0" : "Player1", c.groupUnits);
    for (const Ships& s : c.ships) AddShips(h, s);
    // Drops the set-up lines, so that the checks below see the calls of one tick.
    h.TakeLines();
    h.Tick();
    std::vector<std::string> calls = ModuleHarness::Calls(h.TakeLines());
    const std::string weakClear = c.side == 0 ? "SetTrigg(15, 0)" : "SetTrigg(16, 0)";
    const std::string otherClear = c.side == 0 ? "SetTrigg(16, 0)" : "SetTrigg(15, 0)";
    EXPECT_EQ(Has(calls, weakClear), c.weak);
    EXPECT_FALSE(Has(calls, otherClear)) << "the other side keeps its 30";
    // Local nation 0: side 0 destroyed is "#BATL11" and a defeat, side 1 destroyed "#BATL01".
    const std::string page = c.side == 0 ? "ShowPage(\"#BATL11\")" : "ShowPage(\"#BATL01\")";
    EXPECT_EQ(Has(calls, page), c.destroyed);
    // The page is only what the player is shown; this checks that the host also took down an
    // outcome, and that a merely weak army brings none.
    EXPECT_EQ(h.host().HasOutcome(), c.destroyed);
  }
}

// While trigger 17 is set, the half-strength warning compares the group alone with half the
// group recorded at the start: ships count toward neither.
struct HalfCase {
  const char* name;
  // Placed before the first tick, so they are already there when the strength is recorded and
  // would raise it if they counted.
  int shipsAtStart;  // ShpLodka(SP), side 0's
  int groupLeft;
  bool warns;
};

// Half of the recorded 30 is 15, and the warning needs fewer than that: 14 warns, 15 does not. In
// the first case, counting the ships would give 24 left and no warning. In the last, counting them
// just at the start would record 40, and 15 would then fall below 20 and warn.
const HalfCase HalfCases[] = {
    {"30 at the start, 14 left, with ships", 10, 14, true},
    {"30 at the start, 14 left, no ships", 0, 14, true},
    {"30 and 10 ships at the start, 15 left", 10, 15, false},
};

TEST(Clash1Army, HalfStrengthCountsTheGroupOnly) {
  for (const HalfCase& c : HalfCases) {
    SCOPED_TRACE(c.name);
    // Trigger 0 makes the first tick record the starting strengths; trigger 17 arms side 0's
    // half-strength warning.
    ModuleHarness h(CLASH1_MODULE, BattleMap("0, 17"));
    ASSERT_TRUE(h.ok()) << h.error();
    // With no ships wanted the call is skipped, so no batch of zero units is placed.
    if (c.shipsAtStart) AddShips(h, {"ShpLodka(SP)", 0, c.shipsAtStart, "Shipyard0"});
    h.Tick();
    std::int32_t recorded = 0;
    // Reads the module's own variable through the address it registered. A value of 40 here would
    // mean that the ten ships were recorded too.
    std::memcpy(&recorded, h.host().vars[0].address, 4);
    EXPECT_EQ(recorded, 30);
    h.KeepUnits("Player0", c.groupLeft);
    // Clears away the recording tick, so a warning found below must come from the tick after the
    // loss.
    h.TakeLines();
    h.Tick();
    std::vector<std::string> calls = ModuleHarness::Calls(h.TakeLines());
    EXPECT_EQ(Has(calls, "SetTrigg(17, 0)"), c.warns);
    EXPECT_EQ(Has(calls, "ShowCentralText(\"#TEXT9\", 100)"), c.warns);
  }
}

// The four ship counts 2, 1, 3 and 4 all differ, so a swapped type or nation changes a number in
// the transcript. The repeated @10 shows that every type goes through the one scratch reference.
TEST(Clash1Army, ReadsTheGroupThenEachShipTypeRegisteredAfresh) {
  ModuleHarness h(CLASH1_MODULE, BattleMap(""));
  ASSERT_TRUE(h.ok()) << h.error();
  AddShips(h, {"ShpLodka(SP)", 0, 2});
  AddShips(h, {"ShpPinta(SP)", 0, 1});
  AddShips(h, {"ShpKanoe1(AC)", 1, 3});
  AddShips(h, {"ShpKanoe3(AC)", 1, 4});
  h.TakeLines();
  h.Tick();
  std::vector<std::string> counts = ModuleHarness::Calls(ModuleHarness::Only(
      h.TakeLines(), {"GetTotalAmount0", "RegisterUnitType", "GetTotalAmount1"}));
  // With no trigger set only the destroyed-army steps count: side 0, then side 1.
  std::vector<std::string> expected = {
      "GetTotalAmount0(group \"Player0\") = 30",
      "RegisterUnitType(@10, \"ShpLodka(SP)\")",
      "GetTotalAmount1(type \"ShpLodka(SP)\", 0) = 2",
      "RegisterUnitType(@10, \"ShpPinta(SP)\")",
      "GetTotalAmount1(type \"ShpPinta(SP)\", 0) = 1",
      "GetTotalAmount0(group \"Player1\") = 30",
      "RegisterUnitType(@10, \"ShpKanoe1(AC)\")",
      "GetTotalAmount1(type \"ShpKanoe1(AC)\", 1) = 3",
      "RegisterUnitType(@10, \"ShpKanoe3(AC)\")",
      "GetTotalAmount1(type \"ShpKanoe3(AC)\", 1) = 4",
  };
  EXPECT_EQ(counts, expected);
}

// Four ship counts on every tick for the destroyed-army steps, two more for each weak-army step
// whose trigger is still set; each count is a registration and a type count.
struct PerTickCase {
  // Goes into the map as written, so an empty text means that no trigger is set.
  const char* triggers;
  int firstTick;
  int secondTick;
};

// The base of 4 is two sides with two ship types each. Trigger 15 or 16 adds 2 for its side, so
// both together give 8. The second row sets other triggers, whose rules add no ship counts. Both
// armies stay at 30, so no warning fires and the second tick costs the same as the first.
const PerTickCase PerTickCases[] = {
    {"", 4, 4}, {"0, 10, 11, 12, 17, 18", 4, 4}, {"15", 6, 6}, {"16", 6, 6}, {"15, 16", 8, 8},
};

TEST(Clash1Army, ShipCountsPerTick) {
  for (const PerTickCase& c : PerTickCases) {
    SCOPED_TRACE(std::string("triggers [") + c.triggers + "]");
    ModuleHarness h(CLASH1_MODULE, BattleMap(c.triggers));
    ASSERT_TRUE(h.ok()) << h.error();
    h.TakeLines();
    for (int expected : {c.firstTick, c.secondTick}) {
      h.Tick();
      std::vector<std::string> calls = ModuleHarness::Calls(h.TakeLines());
      EXPECT_EQ(Count(calls, "RegisterUnitType("), expected);
      EXPECT_EQ(Count(calls, "GetTotalAmount1("), expected);
      // Each type count must come straight after a registration, because the scratch reference
      // still holds the last type used. The check that i is above 0 protects the look at the line
      // before.
      for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].rfind("GetTotalAmount1(", 0) != 0) continue;
        ASSERT_GT(i, 0u);
        EXPECT_EQ(calls[i - 1].rfind("RegisterUnitType(", 0), 0u) << calls[i];
      }
    }
  }
}

// Ten units are below 20, so trigger 15 fires and is cleared on the first tick, which still pays
// for all 8 counts. On the second tick only trigger 16 is left: 4 and 2 make 6.
TEST(Clash1Army, WeakWarningStopsTheExtraCountsOnceItFires) {
  ModuleHarness h(CLASH1_MODULE, BattleMap("15, 16"));
  ASSERT_TRUE(h.ok()) << h.error();
  h.KeepUnits("Player0", 10);
  h.TakeLines();
  h.Tick();
  std::vector<std::string> first = ModuleHarness::Calls(h.TakeLines());
  EXPECT_TRUE(Has(first, "SetTrigg(15, 0)"));
  EXPECT_EQ(Count(first, "GetTotalAmount1("), 8);
  h.Tick();
  EXPECT_EQ(Count(ModuleHarness::Calls(h.TakeLines()), "GetTotalAmount1("), 6);
}

// ---- Saved games
// ---------------------------------------------------------------------------------

// Side 0 loses 16 of its 30 at tick 40: below half (15) of the strength recorded at tick 1.
const std::string HalvingTimeline = R"toml(
[[event]]
tick = 40
remove = "Player0"
count = 16
)toml";

// Loads the module into a new session and plays no tick. The checks are EXPECT and not ASSERT
// because ASSERT returns without a value and cannot be used in a function that returns one; after
// a failure the session is still handed back.
std::unique_ptr<Session> StartBattle(const std::string& toml) {
  gamehost::Scenario scenario;
  std::string error;
  EXPECT_TRUE(gamehost::ParseScenario(toml, "test", scenario, error)) << error;
  auto session = std::make_unique<Session>();
  // Silences the host's warnings, which play no part in these tests. It is set before Start so
  // that it also covers the load.
  session->host.onWarning = [](const std::string&) {};
  EXPECT_TRUE(session->Start(CLASH1_MODULE, scenario, error)) << error;
  return session;
}

// Returns the tick of the first message with this key, or -1 if there was none, so a warning that
// never came cannot be mistaken for one at a real tick.
std::int64_t FirstMessageTick(const Session& s, const std::string& key) {
  for (const MissionEvent& e : s.host.events)
    if (e.kind == MissionEvent::Kind::Message && e.key == key) return e.tick;
  return -1;
}

// The index follows the order of RegisterVar in OnInit: 0 is side 0's strength and 1 is side 1's.
// An index beyond the registered variables throws from at().
std::int32_t SavedInt(const Session& s, std::size_t var) {
  std::int32_t v = 0;
  std::memcpy(&v, s.host.vars.at(var).address, 4);
  return v;
}

// Plays the battle once without a break, then again up to a save, then loads that save into a new
// session. The warning at tick 40 is the proof: 30 less 16 is 14, below 15. If the strength were
// lost and stayed 0, its half would be 0 too, and 14 would not warn.
TEST(Clash1SavedGame, StartingStrengthsSurviveASaveIntoAFreshModule) {
  const std::string toml = BattleMap(AllBattleTriggers, HalvingTimeline);
  std::int64_t unbroken = -1;
  {
    std::unique_ptr<Session> s = StartBattle(toml);
    while (s->host.world.tick() < 60) s->PlayTick();
    unbroken = FirstMessageTick(*s, "#TEXT9");
  }
  ASSERT_EQ(unbroken, 40);

  // A folder of this run's own: another run on the machine uses the same names at the same time.
  const gamehost::testing::ScratchDir scratch;
  ASSERT_FALSE(scratch.path().empty());
  const std::string save = scratch.File("halving.save");
  {
    // Tick 20 lies after the strengths are recorded and before the loss at tick 40, so the saved
    // game still has the warning ahead of it.
    std::unique_ptr<Session> s = StartBattle(toml);
    while (s->host.world.tick() < 20) s->PlayTick();
    ASSERT_EQ(SavedInt(*s, 0), 30);
    // As the trigger is already cleared, the loaded game cannot record the strengths a second
    // time; the 30 must come from the save.
    ASSERT_FALSE(s->host.world.triggers()[0]) << "trigger 0 was read and cleared";
    std::string error;
    ASSERT_TRUE(gamehost::SaveGame(*s, save, error)) << error;
  }  // the module is unloaded with its session
  std::unique_ptr<Session> s = StartBattle(toml);
  // Proves that the 30 read after the load is not left over in memory from the session before.
  ASSERT_EQ(SavedInt(*s, 0), 0) << "the module was not loaded afresh";
  std::string error;
  ASSERT_TRUE(gamehost::LoadGame(*s, save, error)) << error;
  EXPECT_EQ(SavedInt(*s, 0), 30);
  EXPECT_EQ(SavedInt(*s, 1), 30);
  // The game must go on from the saved tick; starting again from 0 would replay the opening and
  // prove nothing about the save.
  EXPECT_EQ(s->host.world.tick(), 20);
  while (s->host.world.tick() < 60) s->PlayTick();
  EXPECT_EQ(FirstMessageTick(*s, "#TEXT9"), unbroken);
}

// ---- Bundled scenarios -------------------------------------------------------------------------

// In every bundled battle side 1's land army falls long before the outcome, which waits for its
// ships (the outcomes themselves are each scenario's [expect], held by the contract suite).
TEST(Clash1Scenarios, SideOnesShipsKeepItInTheBattleAfterItsLandArmy) {
  const std::set<std::string> files = gamehost::testing::ScenarioFiles(CLASH1_SCENARIOS);
  // An empty folder would let the loop below pass without testing a single battle.
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    gamehost::Scenario scenario;
    std::string error;
    ASSERT_TRUE(
        gamehost::LoadScenarioFile(std::string(CLASH1_SCENARIOS) + "/" + file, scenario, error))
        << error;
    // Declared inside the loop, so each scenario has a session of its own, which ends before the
    // next one starts.
    Session session;
    ASSERT_TRUE(session.Start(CLASH1_MODULE, scenario, error)) << error;
    const int side1 = session.host.world.FindGroup("Player1");
    // Ticks on which side 1 had no land army left and was still in the battle.
    std::int64_t shipsOnlyTicks = 0;
    // Three things end the play: the scenario's own tick limit, a stopped session or an outcome.
    // Only the last is accepted below.
    while (session.host.world.tick() < scenario.ticks && !session.stopped() &&
           !session.host.HasOutcome()) {
      session.PlayTick();
      // The condition adds 1 or 0. It is read after the tick has been played, so the tick that
      // brings the outcome is not counted.
      shipsOnlyTicks += session.host.world.GroupCount(side1) == 0 && !session.host.HasOutcome();
    }
    ASSERT_TRUE(session.host.HasOutcome()) << "no outcome after " << session.host.world.tick();
    // Asks for more than 100 such ticks, so a gap of a few ticks between the fall of the land army
    // and the outcome is not enough to pass.
    EXPECT_GT(shipsOnlyTicks, 100) << "side 1's ships kept it in the battle after its land army";
  }
}

}  // namespace
