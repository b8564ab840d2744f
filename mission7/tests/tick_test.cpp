// The tick of the real mission7 module file, loaded into this test executable (a host) and
// played on a small map: the start step, the opening, the gate, the pool, the timers and the
// outcomes, and the player's selection around it all.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "module_harness.h"

namespace {

using gamehost::Unit;
using gamehost::UnitId;
using gamehost::testing::ModuleHarness;
using Lines = std::vector<std::string>;

// Tests fill this by position, as in {0, "[99, 100]", 1, true}, so a new field belongs at the end:
// one put in between shifts the meaning of the values already passed.
struct MapOptions {
  int difficulty = 0;
  // Pasted into the map text as it stands, so it must be a whole array. 99 makes the first tick
  // run the start step; 100 lets the mission act once timer 30 is out.
  std::string triggers = "[99, 100]";
  // At 1, tick counts and game time agree. The general attack test passes 100, so that time 27000
  // is reached in about 270 ticks instead of 27000.
  int timePerTick = 1;
  bool leaderInZone2 = false;
};

// Six zones in a row at (1536 + 2048 i, 1536), a producer building in each, the leader far
// away (or inside Z2), the player's army of five "EngKri(US)" far from everything.
std::string MissionMap(const MapOptions& o = {}) {
  std::string t = "[world]\nlocal_nation = 0\ndifficulty = " + std::to_string(o.difficulty) +
                  "\ntime_per_tick = " + std::to_string(o.timePerTick) +
                  "\ntriggers = " + o.triggers + "\n[rules]\nproduction_period = 20\n";
  // The centres lie at x = 1536, 3584 and so on to 11776. Being 2048 apart with a radius of 500,
  // the zones cannot overlap, and a unit counts in one zone at most.
  for (int i = 0; i < 6; ++i) {
    std::string n = std::to_string(i + 1), x = std::to_string(1536 + 2048 * i);
    t += "[[zone]]\nname = \"Z" + n + "\"\nx = " + x + "\ny = 1536\nradius = 500\n";
    t += "[[group]]\nname = \"G" + n + "\"\nnation = 1\n[[group.units]]\ntype = \"EngKre(SP)\"\n";
    t += "x = " + x + "\ny = 1536\nbuilding = true\nattack = 0\nstrength = 100000\n";
  }
  t += "[[group]]\nname = \"Leader\"\nnation = 1\n[[group.units]]\ntype = \"DelKri(DE)\"\n";
  // Z2 is the zone with i = 1, centred at (3584, 1536). The leader's two units stand 64 map units
  // from that centre, well within the radius.
  t += o.leaderInZone2 ? "count = 2\nx = 3584\ny = 1600\nspeed = 0\n"
                       : "count = 2\nx = 14000\ny = 14000\nspeed = 0\n";
  t += "[[group]]\nname = \"Army\"\nnation = 0\n[[group.units]]\ntype = \"EngKri(US)\"\n";
  t += "count = 5\nx = 9000\ny = 9000\nspeed = 0\n";
  return t;
}

// Holds one loaded module at a time. A test calls Load before anything else, since h() and world()
// dereference a pointer that is null until then. Most checks read the transcript through
// TakeLines, which also empties it, so each call returns just what was logged since the last one.
class Tick : public ::testing::Test {
 protected:
  void Load(const MapOptions& o = {}) {
    h_.reset();  // the module file must unload before it is loaded afresh
    h_.reset(new ModuleHarness(MISSION7_MODULE, MissionMap(o)));
    ASSERT_TRUE(h_->ok()) << h_->error();
    // Drops what loading logged, so a test's first TakeLines begins with its first tick.
    h_->TakeLines();
  }
  ModuleHarness& h() { return *h_; }
  gamehost::World& world() { return h_->world(); }

  // The world's group behind the module's n-th dynamic group, as the transcript numbers them.
  int DynIndex(int n) {
    const auto& groups = world().groups();
    // The map's own groups (G1 to G6, Leader, Army) share this list and are passed over. n counts
    // down on dynamic groups alone: for n = 2 the first two lower it to 0 and the third matches.
    for (std::size_t i = 0; i < groups.size(); ++i)
      if (groups[i].dynamic && n-- == 0) return static_cast<int>(i);
    throw std::out_of_range("no such dynamic group");
  }
  const gamehost::Group& Dyn(int n) {
    return world().groups()[static_cast<std::size_t>(DynIndex(n))];
  }
  // The module's dynamic groups, in the order OnInit registers them.
  static int ZoneArmy(int i) { return 2 + 2 * i; }
  // Each zone army is followed by its attack group: zone 0 has 2 and 3, zone 5 has 12 and 13,
  // which puts the pool at 14. These numbers follow the registration order, so a change there must
  // be repeated here.
  static int AttackGroup(int i) { return 3 + 2 * i; }
  static constexpr int Pool = 14, Target = 15;

  // g must point at an element of the world's own group list, because its index comes from pointer
  // subtraction; a copy of a group would give a meaningless index. Null passes -1.
  UnitId AddTo(const gamehost::Group* g, int nation, int x, int y) {
    Unit u;
    u.nation = nation;
    u.x = x;
    u.y = y;
    u.speed = 0;
    int index = g ? static_cast<int>(g - world().groups().data()) : -1;
    return world().AddUnit(u, index);
  }
  // Ticks until a line of the transcript starts with the call, and returns that tick's lines.
  Lines TickUntil(const std::string& call, int limit = 5000) {
    // Lines of the ticks before the match are thrown away. The match is by prefix, so a call may
    // be given without its arguments or result. On return world().time() has already moved on: it
    // is one tick's time later than what the module saw. After a failure the result is empty.
    for (int i = 0; i < limit; ++i) {
      h().Tick();
      Lines lines = h().TakeLines();
      for (const std::string& l : lines)
        if (ModuleHarness::Call(l).compare(0, call.size(), call) == 0) return lines;
    }
    ADD_FAILURE() << "no " << call << " within " << limit << " ticks";
    return {};
  }
  // Also a prefix match: "SaveSelectedUnits" counts every such call, while adding arguments
  // narrows it to one group. "TimerDone(30)" does not count TimerDoneFirst(30), as the bracket
  // differs.
  static std::size_t Count(const Lines& lines, const std::string& call) {
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
      return ModuleHarness::Call(l).compare(0, call.size(), call) == 0;
    }));
  }
  // Reads the host's events rather than the transcript, so pages shown in ticks whose lines were
  // already taken are still found.
  std::vector<std::string> Pages() const {
    std::vector<std::string> out;
    for (const gamehost::MissionEvent& e : h_->host().events)
      if (e.kind == gamehost::MissionEvent::Kind::Page) out.push_back(e.key);
    return out;
  }
  int Outcomes(gamehost::MissionEvent::Kind kind) const {
    int n = 0;
    for (const gamehost::MissionEvent& e : h_->host().events) n += e.kind == kind;
    return n;
  }
  // Plays until the gate is open (trigger 100 set, timer 30 out).
  void PlayIntoTheMission() {
    // Needs a map with both triggers set. The opening's tick is itself an active one, since the
    // gate is tested after the page is shown; production also runs for the first time in it, at
    // time 50.
    TickUntil("ShowPage(\"#PAGE0\")");
    h().Tick();
    h().TakeLines();
  }

  std::unique_ptr<ModuleHarness> h_;
};

TEST_F(Tick, NothingHappensBeforeTrigger99) {
  // Trigger 100 is set so that each tick gets as far as asking timer 30, which was never started
  // and so answers 0.
  Load({0, "[100]"});
  h().Tick(300);
  Lines calls = ModuleHarness::Calls(h().TakeLines());
  // Four calls a tick make 1200. One extra call in some tick would break both this total and the
  // pattern below.
  ASSERT_EQ(calls.size(), 4u * 300);
  for (std::size_t i = 0; i < calls.size(); i += 4) {
    EXPECT_EQ(calls[i], "Trigg(99) = 0");
    EXPECT_EQ(calls[i + 1], "TimerDoneFirst(30) = 0");
    EXPECT_EQ(calls[i + 2], "Trigg(100) = 1");
    EXPECT_EQ(calls[i + 3], "TimerDone(30) = 0");
  }
  EXPECT_TRUE(world().resources().empty());
  EXPECT_TRUE(Pages().empty());
}

TEST_F(Tick, StartStepSetsResourcesAndTimersByDifficulty) {
  struct {
    // Each level takes 2000 from most kinds, 4000 from kind 3 and 4000 from the general attack's
    // delay: at level 3, 9000 - 6000 = 3000, 20000 - 12000 = 8000 and 31000 - 12000 = 19000.
    int d;
    int most, kind3, generalAttack;
  } cases[] = {{0, 9000, 20000, 31000}, {1, 7000, 16000, 27000}, {3, 3000, 8000, 19000}};
  for (const auto& c : cases) {
    // With trigger 100 clear the tick returns right after asking for it, so the expected list is
    // the whole tick and no timer action mixes in.
    Load({c.d, "[99]"});
    h().Tick();
    Lines calls = ModuleHarness::Calls(h().TakeLines());
    const std::string m = std::to_string(c.most);
    Lines expected = {
        "Trigg(99) = 1",
        "GetDiff(0) = " + std::to_string(c.d),
        "SetResource(0, 0, " + m + ")",
        "SetResource(0, 3, " + std::to_string(c.kind3) + ")",
        "SetResource(0, 2, " + m + ")",
        "SetResource(0, 1, " + m + ")",
        "SetResource(0, 5, " + m + ")",
        "SetResource(0, 4, " + m + ")",
        "SetEnemyBuildingsCollector(0, dyn #17)",
        "SetEnemyBuildingsCollector(1, dyn #16)",
        "RunTimer(1, 500)",
        "RunTimer(2, 50)",
        "RunTimer(3, 1000)",
        "RunTimer(4, " + std::to_string(c.generalAttack) + ")",
        "RunTimer(5, 500)",
        "RunTimer(6, 100)",
        "RunTimer(7, 1000)",
        "RunTimer(29, 2000)",
        "RunTimer(30, 50)",
        "SetTrigg(99, 0)",
        "TimerDoneFirst(30) = 0",
        "Trigg(100) = 0",
    };
    EXPECT_EQ(calls, expected) << "difficulty " << c.d;
    h().Tick();
    EXPECT_EQ(ModuleHarness::Calls(h().TakeLines()).front(), "Trigg(99) = 0") << "runs once";
  }
}

TEST_F(Tick, OpeningShowsPage0OnceWhetherOrNotTheMissionRuns) {
  for (const char* triggers : {"[99, 100]", "[99]"}) {
    Load({0, triggers});
    Lines lines = TickUntil("ShowPage(\"#PAGE0\")");
    Lines calls = ModuleHarness::Calls(lines);
    auto page = std::find(calls.begin(), calls.end(), "ShowPage(\"#PAGE0\")");
    ASSERT_GE(calls.end() - page, 3);
    EXPECT_EQ(page[1], "GetNZones() = 256");
    EXPECT_EQ(page[2].substr(0, 19), "CreateDangerMap(1, ");
    EXPECT_EQ(h().world().time(), 51) << "timer 30 ran out at time 50";
    // Timer 30 is never started again, so its first run-out cannot recur. An outcome in this span
    // would add a page of its own and fail the check too.
    h().Tick(3000);
    EXPECT_EQ(Pages(), std::vector<std::string>{"#PAGE0"}) << triggers;
  }
}

TEST_F(Tick, GateOpensWithTrigger100AndTimer30) {
  Load({0, "[99]"});
  h().Tick(2500);  // timer 30 is long out, but trigger 100 is clear
  Lines lines = h().TakeLines();
  EXPECT_EQ(Count(lines, "SaveSelectedUnits"), 0u);
  EXPECT_EQ(Count(lines, "RunTimer"), 9u) << "only the start step's";
  // Trigger 100 is asked first, and while it is clear the tick returns before it reaches the
  // timer.
  EXPECT_EQ(Count(lines, "TimerDone(30)"), 0u);

  Load({0, "[99, 100]"});
  h().Tick(50);  // time 0 to 49: timer 30 is not out yet
  lines = h().TakeLines();
  EXPECT_EQ(Count(lines, "TimerDone(30) = 0"), 50u);
  EXPECT_EQ(Count(lines, "SaveSelectedUnits"), 0u);
  h().Tick(5);
  lines = h().TakeLines();
  EXPECT_EQ(Count(lines, "SaveSelectedUnits(0, dyn #0, 0)"), 5u) << "from the opening's own tick";
  // Timer 30 stays run out, so this shows that the trigger alone can shut the gate again.
  h().SetTrigger(100, false);
  h().Tick(200);
  EXPECT_EQ(Count(h().TakeLines(), "SaveSelectedUnits"), 0u);
}

TEST_F(Tick, ZoneArmiesRefillThePoolWhileItHoldsFewerThan15) {
  struct {
    int pool;
    bool refilled;
  } cases[] = {{0, true}, {14, true}, {15, false}, {20, false}};
  for (const auto& c : cases) {
    Load();
    PlayIntoTheMission();
    // Production has already run by now, so the groups are emptied first to make the counts below
    // exact.
    world().ClearGroup(DynIndex(Pool));
    for (int i = 0; i < 6; ++i) world().ClearGroup(DynIndex(ZoneArmy(i)));
    for (int k = 0; k < c.pool; ++k) AddTo(&Dyn(Pool), 1, 100, 100);
    for (int i = 0; i < 6; ++i)
      for (int k = 0; k < 5; ++k) AddTo(&Dyn(ZoneArmy(i)), 1, 100, 100);
    h().Tick();
    Lines lines = h().TakeLines();
    EXPECT_EQ(Count(lines, "RemoveGroup(dyn #2, dyn #14)"), c.refilled ? 1u : 0u) << c.pool;
    // With 14 in the pool, six armies of five bring it to 44; with 15 nothing moves. The count is
    // exact because the refill comes before the timers, and the garrison action, which draws on
    // the pool, first runs at time 500.
    EXPECT_EQ(Dyn(Pool).units.size(), static_cast<std::size_t>(c.pool + (c.refilled ? 30 : 0)))
        << c.pool;
    if (c.refilled)
      EXPECT_LE(Dyn(ZoneArmy(5)).units.size(), 1u) << c.pool << ": at most a unit made since";
    else
      EXPECT_GE(Dyn(ZoneArmy(5)).units.size(), 5u) << c.pool;
  }
}

TEST_F(Tick, ProductionFlagIs0WhereTheLeaderIsAnd2Elsewhere) {
  for (bool leaderInZone2 : {false, true}) {
    Load({0, "[99, 100]", 1, leaderInZone2});
    Lines lines = TickUntil("ProduceUnitFast");
    Lines produced;
    for (const std::string& l : lines)
      if (ModuleHarness::Call(l).compare(0, 15, "ProduceUnitFast") == 0)
        produced.push_back(ModuleHarness::Call(l));
    // One call for each zone, in zone order, so position i in this list is zone i.
    ASSERT_EQ(produced.size(), 6u);
    for (int i = 0; i < 6; ++i) {
      std::string flag = leaderInZone2 && i == 1 ? "0" : "2";
      // The text runs from the destination to the closing bracket, so the flag is matched as the
      // last argument. The # and the comma keep group 2 from matching group 12.
      EXPECT_NE(produced[static_cast<std::size_t>(i)].find("dyn #" + std::to_string(ZoneArmy(i)) +
                                                           ", " + flag + ")"),
                std::string::npos)
          << produced[static_cast<std::size_t>(i)];
    }
    EXPECT_EQ(Count(lines, "GetUnitsAmount1(zone \"Z2\", group \"Leader\") = 2"),
              leaderInZone2 ? 1u : 0u);
  }
}

TEST_F(Tick, GeneralAttackComesOnceAndHoldsTheMarchBack) {
  struct {
    int d;
    int attackAt, marchPause;
  } cases[] = {{1, 27000, 2000}, {3, 19000, 4000}};
  for (const auto& c : cases) {
    Load({c.d, "[99, 100]", 100});  // 100 time units a tick
    Lines lines = TickUntil("TimerDoneFirst(4) = 1", 400);
    const int attackTime = world().time() - 100;  // the time the module saw in that tick
    EXPECT_EQ(attackTime, c.attackAt);
    Lines calls = ModuleHarness::Calls(lines);
    auto at = std::find(calls.begin(), calls.end(), "TimerDoneFirst(4) = 1");
    ASSERT_GE(calls.end() - at, 8);
    // The actions run in table order. March's usual period of 100 is one tick here, so timer 5
    // would be due in this very tick; the restart comes before it is asked and holds it back. The
    // pause is 1000 * d + 1000, thus 4000 at level 3.
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(at[1 + i], "RemoveGroup(dyn #" + std::to_string(ZoneArmy(i)) + ", dyn #" +
                               std::to_string(AttackGroup(i)) + ")");
    EXPECT_EQ(at[7], "RunTimer(5, " + std::to_string(c.marchPause) + ")");
    EXPECT_EQ(at[8], "TimerDoneFirst(5) = 0") << "restarted in the same tick";
    TickUntil("TimerDoneFirst(5) = 1", 100);
    EXPECT_EQ(world().time() - 100, attackTime + c.marchPause);
    h().Tick(500);
    Lines later = h().TakeLines();
    EXPECT_EQ(Count(later, "TimerDoneFirst(4) = 1"), 0u) << "it runs once";
    EXPECT_EQ(Count(later, "RunTimer(4"), 0u);
  }
}

// ---- Outcomes ---------------------------------------------------------------------------------

TEST_F(Tick, ProducersDestroyedWinOnPage3AtTimer29) {
  Load();
  PlayIntoTheMission();
  // The producers fall near time 52, but they are counted only when timer 29 runs out, so victory
  // waits until time 2000.
  for (int i = 0; i < 6; ++i) h().KeepUnits("G" + std::to_string(i + 1), 0);
  Lines calls = ModuleHarness::Calls(TickUntil("ShowVictory()"));
  auto page = std::find(calls.begin(), calls.end(), "ShowPage(\"#PAGE3\")");
  ASSERT_GE(calls.end() - page, 4);
  EXPECT_EQ(page[1], "ShowVictory()");
  EXPECT_EQ(page[2], "SetTrigg(100, 0)");
  EXPECT_EQ(page[3], "RunTimer(29, 100)");
  EXPECT_EQ(world().time(), 2001) << "timer 29's first run-out";
  EXPECT_EQ(world().triggers()[100], 0);
  h().Tick(10);
  EXPECT_EQ(Count(h().TakeLines(), "SaveSelectedUnits"), 0u) << "decided: the gate stays shut";
}

TEST_F(Tick, Timer29RearmsWhetherOrNotTheGameWasWon) {
  Load();
  PlayIntoTheMission();
  Lines calls = ModuleHarness::Calls(TickUntil("TimerDoneFirst(29) = 1"));
  auto at = std::find(calls.begin(), calls.end(), "TimerDoneFirst(29) = 1");
  ASSERT_GE(calls.end() - at, 8);
  EXPECT_EQ(Count(calls, "ShowVictory"), 0u);
  // Entries 1 to 6 are the counts of the six producer groups. The action returns early because
  // they are not all zero, and the re-arm follows whatever the action did.
  EXPECT_EQ(at[7], "RunTimer(29, 100)");
}

TEST_F(Tick, OutcomesWithTheirPagesAndTriggers) {
  struct Case {
    const char* name;
    bool killLeader, setTrigger1, erasePlayer;
    Lines tail;  // the calls after the timers, up to the restored selection
  } cases[] = {
      {"leader lost after trigger 1",
       true,
       true,
       false,
       {"Trigg(1) = 1", "GetTotalAmount0(group \"Leader\") = 0", "ShowPage(\"#PAGE1\")",
        "ShowVictory()", "SetTrigg(100, 0)", "SetTrigg(1, 0)", "NationIsErased(0) = 0"}},
      {"leader lost, trigger 1 clear",
       true,
       false,
       false,
       {"Trigg(1) = 0", "NationIsErased(0) = 0"}},
      {"trigger 1 set, leader standing",
       false,
       true,
       false,
       {"Trigg(1) = 1", "GetTotalAmount0(group \"Leader\") = 2", "NationIsErased(0) = 0"}},
      {"player erased",
       false,
       false,
       true,
       {"Trigg(1) = 0", "NationIsErased(0) = 1", "ShowPage(\"#PAGE2\")", "LooseGame()",
        "SetTrigg(100, 0)"}},
      {"victory and defeat in one tick",
       true,
       true,
       true,
       {"Trigg(1) = 1", "GetTotalAmount0(group \"Leader\") = 0", "ShowPage(\"#PAGE1\")",
        "ShowVictory()", "SetTrigg(100, 0)", "SetTrigg(1, 0)", "NationIsErased(0) = 1",
        "ShowPage(\"#PAGE2\")", "LooseGame()", "SetTrigg(100, 0)"}},
  };
  // The changes are made between ticks near time 52, when no timer is due, so the outcome checks
  // stand alone in the tail. Trigger 1 is asked before the leader is counted, hence no count when
  // it is clear. A victory does not end the tick, so the defeat check still follows and clears
  // trigger 100 again.
  for (const Case& c : cases) {
    Load();
    PlayIntoTheMission();
    if (c.killLeader) h().KeepUnits("Leader", 0);
    if (c.setTrigger1) h().SetTrigger(1, true);
    if (c.erasePlayer) h().KeepUnits("Army", 0);
    h().Tick();
    Lines calls = ModuleHarness::Calls(h().TakeLines());
    // The closing bracket is part of the eight characters compared; without it Trigg(100) would
    // match first.
    auto from = std::find_if(calls.begin(), calls.end(),
                             [](const std::string& l) { return l.compare(0, 8, "Trigg(1)") == 0; });
    auto to = std::find(from, calls.end(), "ClearSelection(0)");
    EXPECT_EQ(Lines(from, to), c.tail) << c.name;
    EXPECT_EQ(to + 2, calls.end()) << c.name << ": the selection is put back last";
    bool decided = c.erasePlayer || (c.killLeader && c.setTrigger1);
    EXPECT_EQ(world().triggers()[100], decided ? 0 : 1) << c.name;
    EXPECT_EQ(world().triggers()[1], c.setTrigger1 && !c.killLeader ? 1 : 0) << c.name;
  }
}

// ---- The player's selection ---------------------------------------------------------------------

TEST_F(Tick, PlayersSelectionIsTheSameAfterEveryActiveTick) {
  Load();
  std::vector<UnitId> army = h().Members("Army");
  PlayIntoTheMission();
  int ticks = 0, refreshes = 0;
  for (; world().time() < 2600; ++ticks) {
    // Some of the army, in an order of its own, changing from tick to tick.
    std::vector<UnitId> chosen;
    // With five units, tick 0 skips k = 0 and 3 and picks army[3], army[2], army[0]. The reversed
    // order matters: the comparison below fails if the units come back in another order.
    for (std::size_t k = 0; k < army.size(); ++k)
      if ((k + static_cast<std::size_t>(ticks)) % 3 != 0)
        chosen.push_back(army[army.size() - 1 - k]);
    h().Select(0, chosen);
    h().Tick();
    refreshes += static_cast<int>(Count(h().TakeLines(), "SaveSelectedUnits(0, dyn #15, 0)"));
    ASSERT_EQ(world().Selection(0), chosen) << "tick " << ticks;
  }
  // The attack action runs at time 1000 and every 11 after that, about 146 times before 2600.
  EXPECT_GE(refreshes, 100) << "the target group was built from the player's units meanwhile";
  // The target group is chosen by unit type, so it holds the whole army even though the player had
  // only part of it selected.
  EXPECT_EQ(Dyn(Target).units.size(), army.size());
}

TEST_F(Tick, InactiveTickLeavesTheSelectionAlone) {
  Load({0, "[99]"});
  h().Tick(100);
  h().TakeLines();
  h().Select(0, {UnitId{3}});
  h().Tick(50);
  EXPECT_EQ(Count(h().TakeLines(), "ClearSelection"), 0u);
  EXPECT_EQ(world().Selection(0), std::vector<UnitId>{3});
}

}  // namespace
