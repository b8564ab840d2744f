// One tick of the battle rules, driven through the real clash5 module file: the test sets the
// host's world (triggers, game time, units in zones, army groups) and reads the calls that the
// module made back from the transcript.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "module_harness.h"

namespace {

using gamehost::testing::ModuleHarness;
using Lines = std::vector<std::string>;

// Five zones in a row, each army's camp far from all of them; no combat, no orders: nothing
// changes between ticks but what a test changes itself.
constexpr int ZoneX[5] = {1000, 2000, 3000, 4000, 5000};
constexpr int ZoneY = 1000;
constexpr int ZoneRadius = 100;
constexpr int CampX[2] = {1000, 5000};
constexpr int CampY = 8000;

std::string BattleMap(int localNation) {
  std::string map =
      "[world]\nlocal_nation = " + std::to_string(localNation) + "\n[rules]\ncombat_period = 0\n";
  for (int z = 0; z < 5; ++z)
    map += "[[zone]]\nname = \"Zone" + std::to_string(z + 1) +
           "\"\nx = " + std::to_string(ZoneX[z]) + "\ny = " + std::to_string(ZoneY) +
           "\nradius = " + std::to_string(ZoneRadius) + "\n";
  for (int side = 0; side < 2; ++side)
    map += "[[group]]\nname = \"Player" + std::to_string(side) +
           "\"\nnation = " + std::to_string(side) + "\n[[group.units]]\ntype = \"Foot\"\n" +
           "count = 30\nspacing = 0\nx = " + std::to_string(CampX[side]) +
           "\ny = " + std::to_string(CampY) + "\n";
  return map;
}

// The calls by which the rules speak and decide.
const std::vector<std::string> Outcomes = {"ShowPage", "ShowCentralText", "ShowVictory",
                                           "LooseGame", "SetTrigg"};

class Battlefield {
 public:
  explicit Battlefield(int localNation) : h_(CLASH5_MODULE, BattleMap(localNation)) {
    EXPECT_TRUE(h_.ok()) << h_.error();
    h_.TakeLines();
  }

  ModuleHarness& harness() { return h_; }

  // Exactly these triggers are set.
  void Triggers(const std::vector<int>& set) { h_.SetTriggers(set); }
  void Time(int t) { h_.SetTime(t); }
  void Army(int side, int count) {
    const std::string group = "Player" + std::to_string(side);
    int have = h_.world().GroupCount(h_.GroupIndex(group));
    if (have < count) h_.AddUnits(group, count - have, side, CampX[side], CampY);
    h_.KeepUnits(group, count);
  }
  // Zone states, "Zone1" first: '0' or '1' that side alone, 'b' both sides, '-' nobody. The
  // units belong to no army group, so they do not change the army counts.
  void Zones(const std::string& states) {
    for (int z = 0; z < 5; ++z) {
      h_.KillUnitsIn(ZoneX[z], ZoneY, ZoneRadius);
      if (states[z] == '0' || states[z] == 'b') h_.AddLooseUnits(3, 0, ZoneX[z], ZoneY);
      if (states[z] == '1' || states[z] == 'b') h_.AddLooseUnits(2, 1, ZoneX[z], ZoneY);
    }
  }

  // One tick; its calls without the tick number, all of them or only the deciding ones.
  Lines TickAll() {
    h_.Tick();
    return ModuleHarness::Calls(h_.TakeLines());
  }
  Lines Tick() {
    h_.Tick();
    return ModuleHarness::Calls(ModuleHarness::Only(h_.TakeLines(), Outcomes));
  }

 private:
  ModuleHarness h_;
};

std::string Message(const std::string& key) {
  return "ShowCentralText(\"" + key + "\", 100)";
}
std::string Page(const std::string& key) {
  return "ShowPage(\"" + key + "\")";
}
std::string Cleared(int trigger) {
  return "SetTrigg(" + std::to_string(trigger) + ", 0)";
}
const std::string Victory = "ShowVictory()";
const std::string Defeat = "LooseGame()";

Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(BattleRules, ZoneOwnershipAndZoneVictory) {
  const Lines win = {Page("#BATL02"), Victory};
  struct Case {
    const char* name;
    std::vector<std::string> ticks;  // zone states of each tick; the last tick is checked
    Lines expected;
  } cases[] = {
      {"three zones win", {"000--"}, win},
      {"two zones do not", {"00---"}, {}},
      {"five zones win", {"00000"}, win},
      {"side 1 holding every zone decides nothing", {"11111"}, {}},
      {"side 1 holding three decides nothing", {"00111"}, {}},
      {"a zone contested from the start belongs to nobody", {"00b--"}, {}},
      {"a contested zone keeps side 0 as its owner", {"000--", "00b--"}, win},
      {"an emptied zone keeps side 0 as its owner", {"000--", "00---"}, win},
      {"side 1 alone takes a zone from side 0", {"000--", "001--"}, {}},
      {"a contested zone keeps side 1 as its owner", {"001--", "00b--"}, {}},
      {"side 0 alone takes a zone back from side 1", {"001--", "000--"}, win},
      {"zones held one after another add up", {"0----", "-0---", "--0--"}, win},
      {"side 0 arriving in an empty zone is enough", {"00---", "000--"}, win},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Battlefield b(0);
    Lines last;
    for (const std::string& states : c.ticks) {
      b.Zones(states);
      last = b.Tick();
    }
    EXPECT_EQ(last, c.expected);
  }
}

// Each threshold compared strictly, each guarded step firing once and the outcome steps again
// on every tick while their condition holds.
TEST(BattleRules, ThresholdsFireOnceAndOutcomesRepeat) {
  const Lines timeUp = {Page("#BATL20"), Defeat};
  const Lines lost = {Page("#BATL11"), Defeat};  // side 0 destroyed, seen by nation 0
  const Lines won = {Page("#BATL01"), Victory};  // side 1 destroyed, seen by nation 0
  struct Case {
    const char* name;
    int localNation;
    std::vector<int> triggers;
    int time;
    int army0, army1;
    Lines first, second;  // the calls of two ticks in the same state
  } cases[] = {
      {"first hint at 20000", 0, {11}, 20000, 30, 30, {}, {}},
      {"first hint past 20000", 0, {11}, 20001, 30, 30, {Cleared(11), Message("#TEXT0")}, {}},
      {"second hint at 30000", 0, {12}, 30000, 30, 30, {}, {}},
      {"second hint past 30000", 0, {12}, 30001, 30, 30, {Cleared(12), Message("#TEXT1")}, {}},
      {"late hint at 38000", 0, {10}, 38000, 30, 30, {}, {}},
      {"late hint past 38000", 0, {10}, 38001, 30, 30, {Cleared(10), Message("#TEXT3")}, {}},
      {"hint triggers not set", 0, {}, 39000, 30, 30, {}, {}},
      {"time limit at 40000", 0, {}, 40000, 30, 30, {}, {}},
      {"time limit past 40000", 0, {}, 40001, 30, 30, timeUp, timeUp},
      {"side 0 at 20", 1, {15}, 100, 20, 30, {}, {}},
      {"side 0 at 19", 1, {15}, 100, 19, 30, {Cleared(15), Message("#TEXT4")}, {}},
      {"side 0 at 19, local 0: only cleared", 0, {15}, 100, 19, 30, {Cleared(15)}, {}},
      {"side 1 at 20", 0, {16}, 100, 30, 20, {}, {}},
      {"side 1 at 19", 0, {16}, 100, 30, 19, {Cleared(16), Message("#TEXT4")}, {}},
      {"side 1 at 19, local 1: only cleared", 1, {16}, 100, 30, 19, {Cleared(16)}, {}},
      {"weak triggers not set", 0, {}, 100, 1, 1, {}, {}},
      {"side 0 destroyed", 0, {}, 100, 0, 30, lost, lost},
      {"side 1 destroyed", 0, {}, 100, 30, 0, won, won},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Battlefield b(c.localNation);
    b.Triggers(c.triggers);
    b.Army(0, c.army0);
    b.Army(1, c.army1);
    b.Time(c.time);
    EXPECT_EQ(b.Tick(), c.first);
    b.Time(c.time);
    EXPECT_EQ(b.Tick(), c.second);
  }
}

// Pages, messages and outcomes by the side that the local player commands; nation 2 commands
// neither army.
TEST(BattleRules, WhatEachLocalNationIsShown) {
  struct Case {
    const char* name;
    std::function<void(Battlefield&)> set;
    std::array<Lines, 3> expected;  // local nation 0, 1, 2
  } cases[] = {
      {"side 0 holds three zones",
       [](Battlefield& b) { b.Zones("000--"); },
       {Lines{Page("#BATL02"), Victory}, Lines{Page("#BATL12"), Defeat},
        Lines{Page("#BATL12"), Defeat}}},
      {"time limit passed",
       [](Battlefield& b) { b.Time(40001); },
       {Lines{Page("#BATL20"), Defeat}, Lines{Page("#BATL21"), Victory},
        Lines{Page("#BATL21"), Defeat}}},
      {"side 0 destroyed",
       [](Battlefield& b) { b.Army(0, 0); },
       {Lines{Page("#BATL11"), Defeat}, Lines{Page("#BATL01"), Victory},
        Lines{Page("#BATL11"), Defeat}}},
      {"side 1 destroyed",
       [](Battlefield& b) { b.Army(1, 0); },
       {Lines{Page("#BATL01"), Victory}, Lines{Page("#BATL11"), Defeat},
        Lines{Page("#BATL11"), Defeat}}},
      {"side 0 below 20",
       [](Battlefield& b) {
         b.Triggers({15});
         b.Army(0, 19);
       },
       {Lines{Cleared(15)}, Lines{Cleared(15), Message("#TEXT4")}, Lines{Cleared(15)}}},
      {"side 1 below 20",
       [](Battlefield& b) {
         b.Triggers({16});
         b.Army(1, 19);
       },
       {Lines{Cleared(16), Message("#TEXT4")}, Lines{Cleared(16)}, Lines{Cleared(16)}}},
      {"side 0 below half",
       [](Battlefield& b) {
         b.Triggers({17});
         b.Army(0, 14);
       },
       {Lines{Cleared(17), Message("#TEXT9")}, Lines{Cleared(17), Message("#TEXT8")},
        Lines{Cleared(17), Message("#TEXT9")}}},
      {"side 1 below half",
       [](Battlefield& b) {
         b.Triggers({18});
         b.Army(1, 14);
       },
       {Lines{Cleared(18), Message("#TEXT8")}, Lines{Cleared(18), Message("#TEXT9")},
        Lines{Cleared(18), Message("#TEXT9")}}},
  };
  for (const Case& c : cases) {
    for (int nation = 0; nation < 3; ++nation) {
      SCOPED_TRACE(std::string(c.name) + ", local nation " + std::to_string(nation));
      Battlefield b(nation);
      // The first tick records the starting strengths (30 each) for the half-strength cases.
      b.Triggers({0});
      EXPECT_EQ(b.Tick(), Lines{Cleared(0)});
      c.set(b);
      EXPECT_EQ(b.Tick(), c.expected[nation]);
    }
  }
}

// Half of a starting strength of 7 is 3: a group of 3 is not below it, 2 is.
TEST(BattleRules, HalfStrengthOfSevenIsThree) {
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE("side " + std::to_string(side));
    Battlefield b(0);
    b.Army(0, 7);
    b.Army(1, 7);
    b.Triggers({0});
    Lines start = b.TickAll();
    ASSERT_GE(start.size(), 4u);
    EXPECT_EQ(Lines(start.begin(), start.begin() + 4),
              (Lines{"Trigg(0) = 1", "GetTotalAmount0(group \"Player0\") = 7",
                     "GetTotalAmount0(group \"Player1\") = 7", Cleared(0)}));
    b.Triggers({17 + side});
    b.Army(side, 3);
    EXPECT_EQ(b.Tick(), Lines{});
    b.Army(side, 2);
    EXPECT_EQ(b.Tick(), (Lines{Cleared(17 + side), Message(side == 0 ? "#TEXT9" : "#TEXT8")}));
  }
}

TEST(BattleRules, StartingStrengthsComeFromTheFirstTickWithTriggerZero) {
  Battlefield b(0);
  b.Triggers({17});
  b.Army(0, 1);
  // Trigger 0 not yet set: the starting strength is 0, and nothing is below half of 0.
  EXPECT_EQ(b.Tick(), Lines{});
  b.Army(0, 7);
  b.Triggers({0, 17});
  EXPECT_EQ(b.Tick(), Lines{Cleared(0)});
  // Recorded once: a larger group later does not raise the starting strength (half of 10
  // would make 3 a warning).
  b.Army(0, 10);
  EXPECT_EQ(b.Tick(), Lines{});
  b.Army(0, 3);
  EXPECT_EQ(b.Tick(), Lines{});
  b.Army(0, 2);
  EXPECT_EQ(b.Tick(), (Lines{Cleared(17), Message("#TEXT9")}));
}

TEST(BattleRules, WithoutTriggerZeroTheHalfStrengthWarningsNeverFire) {
  Battlefield b(0);
  b.Triggers({17, 18});
  b.Army(0, 1);
  b.Army(1, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b.Tick(), Lines{});
}

TEST(BattleRules, BothArmiesDestroyedInOneTickSideZeroComesFirst) {
  const std::array<Lines, 3> expected = {
      Lines{Page("#BATL11"), Defeat, Page("#BATL01"), Victory},
      Lines{Page("#BATL01"), Victory, Page("#BATL11"), Defeat},
      Lines{Page("#BATL11"), Defeat, Page("#BATL11"), Defeat},
  };
  for (int nation = 0; nation < 3; ++nation) {
    SCOPED_TRACE("local nation " + std::to_string(nation));
    Battlefield b(nation);
    b.Army(0, 0);
    b.Army(1, 0);
    EXPECT_EQ(b.Tick(), expected[nation]);
  }
}

TEST(BattleRules, ZoneVictoryComesBeforeTheTimeLimit) {
  Battlefield b(0);
  b.Zones("0-0-0");
  b.Time(40001);
  EXPECT_EQ(b.Tick(), (Lines{Page("#BATL02"), Victory, Page("#BATL20"), Defeat}));
}

// A group that counts 0 is a destroyed army, however many units of its nation stand elsewhere.
TEST(BattleRules, OnlyTheArmyGroupIsCounted) {
  Battlefield b(1);
  b.Army(0, 0);
  b.harness().AddLooseUnits(50, 0, 9000, 9000);
  EXPECT_EQ(b.Tick(), (Lines{Page("#BATL01"), Victory}));
}

// Every step fires in one tick: each runs, in its fixed place, whatever the steps before it did.
TEST(BattleRules, EveryStepRunsInItsPlace) {
  const std::array<Lines, 3> expected = {
      Lines{Page("#BATL02"), Victory,             // zone victory
            Cleared(10),     Message("#TEXT3"),   // late hint
            Page("#BATL20"), Defeat,              // time limit
            Cleared(15),                          // side 0 weak, shown to local nation 1 only
            Cleared(16),     Message("#TEXT4"),   // side 1 weak
            Page("#BATL11"), Defeat,              // side 0 destroyed
            Page("#BATL01"), Victory,             // side 1 destroyed
            Cleared(11),     Message("#TEXT0"),   // first hint
            Cleared(12),     Message("#TEXT1"),   // second hint
            Cleared(17),     Message("#TEXT9"),   // side 0 halved
            Cleared(18),     Message("#TEXT8")},  // side 1 halved
      Lines{Page("#BATL12"),
            Defeat,
            Cleared(10),
            Message("#TEXT3"),
            Page("#BATL21"),
            Victory,
            Cleared(15),
            Message("#TEXT4"),
            Cleared(16),
            Page("#BATL01"),
            Victory,
            Page("#BATL11"),
            Defeat,
            Cleared(11),
            Message("#TEXT0"),
            Cleared(12),
            Message("#TEXT1"),
            Cleared(17),
            Message("#TEXT8"),
            Cleared(18),
            Message("#TEXT9")},
      Lines{Page("#BATL12"), Defeat,
            Cleared(10),     Message("#TEXT3"),
            Page("#BATL21"), Defeat,
            Cleared(15),     Cleared(16),
            Page("#BATL11"), Defeat,
            Page("#BATL11"), Defeat,
            Cleared(11),     Message("#TEXT0"),
            Cleared(12),     Message("#TEXT1"),
            Cleared(17),     Message("#TEXT9"),
            Cleared(18),     Message("#TEXT9")},
  };
  for (int nation = 0; nation < 3; ++nation) {
    SCOPED_TRACE("local nation " + std::to_string(nation));
    Battlefield b(nation);
    b.Triggers({0});
    EXPECT_EQ(b.Tick(), Lines{Cleared(0)});
    b.Triggers({10, 11, 12, 15, 16, 17, 18});
    b.Army(0, 0);
    b.Army(1, 0);
    b.Zones("000--");  // loose units: they hold zones but are in neither army group
    b.Time(40001);
    EXPECT_EQ(b.Tick(), expected[nation]);
  }
}

// Every call of a tick in which nothing fires: each guarded step reads its trigger first, and
// the time or a count only while the trigger is set.
TEST(BattleRules, QuietTickCallsInOrder) {
  const Lines zoneCounts = {
      "GetUnitsAmount0(zone \"Zone1\", 0) = 0", "GetUnitsAmount0(zone \"Zone1\", 1) = 0",
      "GetUnitsAmount0(zone \"Zone2\", 0) = 0", "GetUnitsAmount0(zone \"Zone2\", 1) = 0",
      "GetUnitsAmount0(zone \"Zone3\", 0) = 0", "GetUnitsAmount0(zone \"Zone3\", 1) = 0",
      "GetUnitsAmount0(zone \"Zone4\", 0) = 0", "GetUnitsAmount0(zone \"Zone4\", 1) = 0",
      "GetUnitsAmount0(zone \"Zone5\", 0) = 0", "GetUnitsAmount0(zone \"Zone5\", 1) = 0"};
  const std::string army0 = "GetTotalAmount0(group \"Player0\") = 30";
  const std::string army1 = "GetTotalAmount0(group \"Player1\") = 30";
  const std::string time = "GetGlobalTime() = 5000";
  struct Case {
    const char* name;
    std::vector<int> triggers;
    Lines expected;
  } cases[] = {
      {"no trigger set",
       {},
       Join({{"Trigg(0) = 0"},
             zoneCounts,
             {"Trigg(10) = 0", time, "Trigg(15) = 0", "Trigg(16) = 0", army0, army1,
              "Trigg(11) = 0", "Trigg(12) = 0", "Trigg(17) = 0", "Trigg(18) = 0"}})},
      {"every trigger set but 0",
       {10, 11, 12, 15, 16, 17, 18},
       Join({{"Trigg(0) = 0"},
             zoneCounts,
             {"Trigg(10) = 1", time, time, "Trigg(15) = 1", army0, "Trigg(16) = 1", army1, army0,
              army1, "Trigg(11) = 1", time, "Trigg(12) = 1", time, "Trigg(17) = 1", army0,
              "Trigg(18) = 1", army1}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Battlefield b(0);
    b.Triggers(c.triggers);
    b.Time(5000);
    EXPECT_EQ(b.TickAll(), c.expected);
  }
}

}  // namespace
