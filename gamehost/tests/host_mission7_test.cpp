// The host functions of module/host_ai.h, which mission7's opponent calls, driven directly
// over a small world: what each reports and what each does to the world as it is stepped.
#include "host_ai.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "boundary/host_call.h"
#include "game/save_game.h"
#include "game/scenario.h"
#include "point_record.h"
#include "subprocess.h"

namespace {

using gamehost::FillRef;
using gamehost::RefKind;
using gamehost::Unit;
using gamehost::UnitId;
using gamehost::testing::PointRecord;

// The host functions take no host argument: they work on the one given to SetActiveHost. Each test
// has a host of its own, made active in SetUp and taken away in TearDown, before the fixture that
// owns it is destroyed. Tests set up units through the helpers, call a host function, step the
// world and read the outcome back from it.
class MissionHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept in memory so that a test can read the logged calls back with lines() and empty them
    // with Clear().
    host_.transcript.ToMemory();
    host_.onWarning = [](const std::string&) {};
    gamehost::SetActiveHost(&host_);
  }
  void TearDown() override { gamehost::SetActiveHost(nullptr); }

  gamehost::World& world() { return host_.world; }

  // A dynamic group and the reference that names it.
  HostObjectRef* Group() {
    // The entry is added empty and then filled in place, as the pointer handed out is into refs_.
    // Room is reserved for 64; a test that makes more groups than the vector has room for would
    // leave its earlier pointers dangling.
    refs_.push_back({});
    FillRef(&refs_.back(), RefKind::Group, static_cast<std::uint32_t>(world().AddDynamicGroup()));
    return &refs_.back();
  }
  int Index(const HostObjectRef* ref) const { return host_.GroupOf(ref); }
  // The index is used unchecked, so ref must name a group of the present world. The result is the
  // group's own list in joining order, not a copy.
  const std::vector<UnitId>& Members(const HostObjectRef* ref) {
    return world().groups()[static_cast<std::size_t>(Index(ref))].units;
  }

  // Strength and full strength start equal, so the unit is undamaged. Without a group, -1 goes to
  // AddUnit and the unit belongs to none. Ids count from 1 in the order of adding, which leaves 0
  // free to mean "no unit", as in `inside`.
  UnitId Add(int nation, int x, int y, HostObjectRef* group = nullptr, int strength = 100) {
    Unit u;
    u.nation = nation;
    u.x = x;
    u.y = y;
    u.strength = u.fullStrength = strength;
    return world().AddUnit(u, group ? Index(group) : -1);
  }
  // A capacity of 0 makes a building that no unit can enter. The attack of 5 is set here so that a
  // test can tell the building's own fire from what its occupants add.
  UnitId AddBuilding(int nation, int x, int y, int capacity, HostObjectRef* group = nullptr) {
    Unit u;
    u.nation = nation;
    u.x = x;
    u.y = y;
    u.speed = 0;
    u.building = true;
    u.capacity = capacity;
    u.attack = 5;
    return world().AddUnit(u, group ? Index(group) : -1);
  }
  // The id must be one that the world knows, as the pointer from FindUnit is used unchecked.
  const Unit& U(UnitId id) const { return *host_.world.FindUnit(id); }

  void Steps(int n) {
    for (int i = 0; i < n; ++i) world().Step();
  }

  gamehost::Host host_;
  std::vector<HostObjectRef> refs_ = std::vector<HostObjectRef>();

 public:
  MissionHost() { refs_.reserve(64); }  // references stay where they are
};

// ---- Top zones, the danger map and the safe way -----------------------------------------------

TEST_F(MissionHost, TopZonesAreAGridOfSquaresNumberedRowByRow) {
  // The default map: 16384 square in top zones of 1024, 16 to a row.
  EXPECT_EQ(GetNZones(), 256);
  // Worked case: 14000 / 1024 is column 13 and 7000 / 1024 is row 6, so the zone is 6 * 16 + 13 =
  // 109. Points off the map count as the nearest edge: -5 gives column 0, 70000 gives column 15.
  struct {
    int x, y, zone;
  } cases[] = {{0, 0, 0},           {1023, 0, 0}, {1024, 0, 1},     {0, 1024, 16},
               {16383, 16383, 255}, {-5, -5, 0},  {70000, 100, 15}, {14000, 7000, 6 * 16 + 13}};
  for (const auto& c : cases) EXPECT_EQ(GetTopZone(c.x, c.y), c.zone) << c.x << "," << c.y;
  int32_t x = -1, y = -1;
  // The centre comes back in units of 64, so both numbers are 24.
  GetTopZoneCoor(17, &x, &y);  // column 1, row 1: centre (1536, 1536)
  EXPECT_EQ(x, 1536 / 64);
  EXPECT_EQ(y, 1536 / 64);
  // 256 is one past the last zone. Both outputs must be written as 0, not left at the 24 of the
  // call before.
  GetTopZoneCoor(256, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST_F(MissionHost, DangerCountsOtherNationsUnitsByTheTableOfRings) {
  world().SetRule(&gamehost::Rules::mapWidth, 4096);  // 4 x 4 top zones
  world().SetRule(&gamehost::Rules::mapHeight, 4096);
  for (int i = 0; i < 3; ++i) Add(0, 1500, 1500);   // zone 5
  Add(1, 1500, 1500);                               // the nation's own: no danger
  for (int i = 0; i < 40; ++i) Add(2, 3500, 3500);  // zone 15, more than a byte holds
  std::uint8_t map[1000];
  std::memset(map, 0xEE, sizeof map);
  // The table is indexed by distance in zones. With only entry 0 set, a unit counts just in its
  // own zone: three units give 3 * 10 = 30, and forty give 400, which is held at 255 instead of
  // wrapping round in the byte.
  std::int32_t table[256] = {10};
  CreateDangerMap(1, map, 16, table, 10);
  EXPECT_EQ(map[5], 30);
  EXPECT_EQ(map[15], 255);
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(map[16], 0xEE) << "only as many bytes as there are top zones";

  table[1] = 2;  // one ring out counts too
  // Diagonal neighbours are in ring one. Zone 0 touches zone 5 at a corner and gets 3 * 2 = 6.
  // Zone 10 touches both 5 and 15, so it gets 6 + 80 = 86: the dangers of different zones add up.
  CreateDangerMap(1, map, 16, table, 10);
  EXPECT_EQ(map[0], 6);
  EXPECT_EQ(map[10], 3 * 2 + 40 * 2);
  // With a count of 1 only table[0] is read, so the 2 in table[1] no longer reaches zone 0.
  CreateDangerMap(1, map, 16, table, 1);  // the count cuts the table
  EXPECT_EQ(map[0], 0);
}

TEST_F(MissionHost, SafeWayGoesRoundDangerAndScoresWhatItCrosses) {
  world().SetRule(&gamehost::Rules::mapWidth, 4096);  // 4 x 4 top zones
  world().SetRule(&gamehost::Rules::mapHeight, 4096);
  std::uint8_t danger[1000] = {};
  int32_t score = -1;
  // Straight along the top row: the first step is the neighbour.
  EXPECT_EQ(FindNextZoneOnTheSafeWay(0, 3, danger, &score, 10), 1);
  EXPECT_EQ(score, 0);
  // A wall of danger in column 1 except at the bottom: the way goes round it.
  danger[1] = danger[5] = danger[9] = 200;
  // Zones 1, 5 and 9 are column 1 of rows 0 to 2, which leaves 13 as the gap. The result is only
  // the first move of the way, down to 4, and the score is 0 because no zone on it holds danger.
  EXPECT_EQ(FindNextZoneOnTheSafeWay(0, 3, danger, &score, 10), 4);
  EXPECT_EQ(score, 0);
  // A way that must cross danger scores it; entering the goal counts, leaving the start not.
  danger[13] = 30;
  danger[0] = 99;
  // Now the gap costs 30 as well. With 100 as the last argument the short way through zone 1 is
  // taken, although it scores 200 and the long one would score 30. The 99 on the start does not
  // appear in the score.
  EXPECT_EQ(FindNextZoneOnTheSafeWay(0, 3, danger, &score, 100), 1);
  EXPECT_EQ(score, 200);
  danger[3] = 7;
  EXPECT_EQ(FindNextZoneOnTheSafeWay(2, 3, danger, &score, 10), 3);
  EXPECT_EQ(score, 7);
  // When start and goal are the same zone it is returned with a score of 0, although zone 3 now
  // holds 7: nothing is entered.
  EXPECT_EQ(FindNextZoneOnTheSafeWay(3, 3, danger, &score, 10), 3);
  EXPECT_EQ(score, 0);
  // There are 16 zones, so 40 is no zone and is handed back unchanged.
  EXPECT_EQ(FindNextZoneOnTheSafeWay(40, 3, danger, &score, 10), 40) << "outside the grid";
}

// ---- Timers -------------------------------------------------------------------------------------

TEST_F(MissionHost, TimerReportsEachRunOutOnceToDoneFirstAndKeepsReportingDone) {
  // A timer that was never started reads as not done in both functions.
  EXPECT_FALSE(TimerDone(4));
  EXPECT_FALSE(TimerDoneFirst(4));
  RunTimer(4, 3);
  // With one unit of time per step, the period of 3 runs out on the third step: not after
  // Steps(2), but after one more.
  world().SetRule(&gamehost::Rules::timePerTick, 1);
  Steps(2);
  EXPECT_FALSE(TimerDone(4));
  EXPECT_FALSE(TimerDoneFirst(4));
  Steps(1);
  EXPECT_TRUE(TimerDone(4));
  // Asking TimerDoneFirst uses up the report, so the same question straight after gives false.
  // TimerDone changes nothing and can be asked in any order.
  EXPECT_TRUE(TimerDoneFirst(4));
  EXPECT_FALSE(TimerDoneFirst(4));
  Steps(5);
  EXPECT_TRUE(TimerDone(4));
  EXPECT_FALSE(TimerDoneFirst(4));
  RunTimer(4, 2);  // started again: a new run-out, reported once more
  EXPECT_FALSE(TimerDone(4));
  Steps(2);
  EXPECT_TRUE(TimerDoneFirst(4));
  EXPECT_FALSE(TimerDoneFirst(4));
  EXPECT_FALSE(TimerDone(-1));
  EXPECT_FALSE(TimerDone(256));
}

// A period beyond the end of the game time means a timer that never runs out, not one that
// wrapped round to have run out already.
TEST_F(MissionHost, TimerWithAPeriodPastTheLargestTimeDoesNotRunOut) {
  // The clock must be past 0 for this case: 0 + 2147483647 still fits a signed 32-bit number,
  // while 1000 more does not. A wrapped end would be negative and so already behind the present
  // time.
  world().SetTime(1000);
  RunTimer(6, 2147483647);
  EXPECT_FALSE(TimerDone(6));
  EXPECT_FALSE(TimerDoneFirst(6));
}

// ---- Buildings --------------------------------------------------------------------------------

TEST_F(MissionHost, UnitsGoIntoBuildingsWithRoomAndComeOutWhenItFalls) {
  UnitId fort = AddBuilding(1, 1000, 1000, 2);
  UnitId a = Add(1, 1000, 1100), b = Add(1, 1000, 900), c = Add(1, 900, 1000);
  HostBuildingInfo record;
  GetUnitInfo2(static_cast<HostWord>(fort), &record);
  // EXPECT_EQ takes its arguments by reference, which an unaligned field cannot be bound to, so
  // the values go through locals.
  std::int32_t inside = record.unitsInside, capacity = record.capacity;  // unaligned: copied
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(capacity, 2);
  for (UnitId u : {a, b, c}) InviteUnitIntoBuilding(static_cast<HostWord>(fort), u, 0);
  // The way takes 50 steps and the rest is margin. All three units start equally far from the
  // fort, so it is not distance that leaves the third outside.
  Steps(60);  // 100 map units at speed 2
  EXPECT_EQ(U(a).inside, fort);
  EXPECT_EQ(U(b).inside, fort);
  EXPECT_EQ(U(c).inside, 0) << "the third finds the fort full";
  GetUnitInfo2(static_cast<HostWord>(fort), &record);
  inside = record.unitsInside;
  EXPECT_EQ(inside, 2);
  // 5 is the building's own attack; each of the two units inside adds its 10.
  EXPECT_EQ(U(fort).attack + U(fort).occupantAttack, 5 + 2 * 10) << "the garrison fires with it";

  // The loss of the building puts its occupants outside again, alive. They do not die with it.
  world().Kill(fort);
  EXPECT_EQ(U(a).inside, 0);
  EXPECT_TRUE(U(a).alive);
  // The record still holds the fort's numbers from the last call, so the 0 shows that they are
  // overwritten for a unit that is no building.
  GetUnitInfo2(static_cast<HostWord>(c), &record);  // no building: room for none
  capacity = record.capacity;
  EXPECT_EQ(capacity, 0);
}

TEST_F(MissionHost, CollectorHoldsTheOtherNationsBuildingsAsTheyComeAndGo) {
  HostObjectRef* collector = Group();
  UnitId mine = AddBuilding(0, 100, 100, 1);
  UnitId theirs = AddBuilding(1, 200, 200, 1);
  Add(1, 300, 300);  // no building
  // Setting the collector gathers the buildings that already stand, at once and without a step.
  // From then on adding or killing a building keeps the group up to date, in the order the
  // buildings were added.
  SetEnemyBuildingsCollector(0, collector);
  EXPECT_EQ(Members(collector), std::vector<UnitId>{theirs});
  UnitId later = AddBuilding(1, 400, 400, 0);
  AddBuilding(0, 500, 500, 0);
  EXPECT_EQ(Members(collector), (std::vector<UnitId>{theirs, later}));
  world().Kill(theirs);
  EXPECT_EQ(Members(collector), std::vector<UnitId>{later});
  (void)mine;
}

TEST_F(MissionHost, CleanGroupDropsUnitsThatWentIntoABuilding) {
  HostObjectRef* g = Group();
  UnitId fort = AddBuilding(1, 0, 0, 5);
  UnitId a = Add(1, 0, 0, g), b = Add(1, 500, 500, g);
  InviteUnitIntoBuilding(static_cast<HostWord>(fort), a, 0);
  Steps(1);
  // Going inside does not take a unit out of its group: both still count here, and only CleanGroup
  // drops the one in the fort.
  EXPECT_EQ(GetTotalAmount0(g), 2);
  CleanGroup(g);
  EXPECT_EQ(Members(g), std::vector<UnitId>{b});
}

TEST_F(MissionHost, CrewRepairsADamagedBuildingUpToFullStrength) {
  HostObjectRef* crew = Group();
  UnitId fort = AddBuilding(1, 1000, 1000, 0);
  world().SetStrength(fort, 90);
  Add(1, 1000, 1000, crew);
  Add(1, 1000, 1004, crew);
  // Each of the two units mends one point a step, so three steps give 90 + 6 = 96. Ten more would
  // come to 116, but repair stops at the full 100. The second unit stands 4 map units away and
  // still works.
  SGP_RepairBuilding(crew, 0, fort);
  Steps(3);
  EXPECT_EQ(U(fort).strength, 96);
  Steps(10);
  EXPECT_EQ(U(fort).strength, 100);
}

// ---- Unit types per nation --------------------------------------------------------------------

// EnableUnit, which every module has, and the opponent's SetUnitEnableState are one rule.
TEST_F(MissionHost, BothWaysOfEnablingAUnitTypeLockAndUnlockIt) {
  // Each way uses a nation of its own, so the second pass makes a new entry instead of finding the
  // one left by the first.
  const struct {
    const char* name;
    void (*enable)(HostNation, HostObjectRef*, int32_t);
    HostNation nation;
  } ways[] = {{"EnableUnit", EnableUnit, 1}, {"SetUnitEnableState", SetUnitEnableState, 2}};
  HostObjectRef type, unfilled{};
  RegisterUnitType(&type, "EngKri(EN)");
  const int t = host_.UnitTypeOf(&type);
  std::size_t states = 0;
  for (const auto& way : ways) {
    // Emptied so that the comparison below sees just the three calls of this pass.
    host_.transcript.Clear();
    const std::string n = std::to_string(way.nation);
    way.enable(way.nation, &type, 0);
    EXPECT_EQ(world().typeEnabled().at({way.nation, t}), 0) << way.name;
    way.enable(way.nation, &type, 7);
    EXPECT_EQ(world().typeEnabled().at({way.nation, t}), 1) << way.name << ": nonzero enables";
    way.enable(0, &unfilled, 0);
    // One entry for each pair of nation and type: the call with 7 rewrote the entry made with 0,
    // and the unfilled reference added none. The count is therefore 1 after the first way and 2
    // after the second. The ignored call still appears in the transcript, with "ref ?".
    EXPECT_EQ(world().typeEnabled().size(), ++states) << way.name << ": an unfilled reference";
    EXPECT_EQ(host_.transcript.lines(),
              (std::vector<std::string>{
                  "load " + std::string(way.name) + "(" + n + ", type \"EngKri(EN)\", 0)",
                  "load " + std::string(way.name) + "(" + n + ", type \"EngKri(EN)\", 7)",
                  "load " + std::string(way.name) + "(0, ref ?, 0)",
              }));
  }
}

// ---- Production -------------------------------------------------------------------------------

TEST_F(MissionHost, ProducerGroupMakesOneUnitPerPeriodBesideItself) {
  HostObjectRef *producers = Group(), *army = Group(), *empty = Group();
  world().SetRule(&gamehost::Rules::productionPeriod, 30);
  AddBuilding(1, 2000, 3000, 0, producers);
  HostObjectRef type;
  RegisterUnitType(&type, "DelLut(DE)");
  EXPECT_TRUE(CheckProduction(producers));
  EXPECT_FALSE(CheckProduction(empty)) << "no producer, no production";
  // The new unit takes its nation from the producer, as no nation is passed, and joins the army
  // group at once without a step.
  EXPECT_TRUE(ProduceUnitFast(producers, &type, army, 2));
  ASSERT_EQ(GetTotalAmount0(army), 1);
  const Unit& made = U(Members(army)[0]);
  EXPECT_EQ(made.nation, 1);
  EXPECT_EQ(made.type, host_.UnitTypeOf(&type));
  EXPECT_LT(std::abs(made.x - 2000) + std::abs(made.y - 3000), 300);
  EXPECT_FALSE(CheckProduction(producers));
  EXPECT_FALSE(ProduceUnitFast(producers, &type, army, 2)) << "within the period";
  // The wait runs from the unit just made, and the refused call in between does not restart it:
  // not ready after 29 steps, ready after 30.
  Steps(29);
  EXPECT_FALSE(CheckProduction(producers));
  Steps(1);
  EXPECT_TRUE(CheckProduction(producers));
  // A period set on the group goes before the rule: five steps are enough here, where the rule
  // would ask for 30.
  world().SetProductionPeriod(Index(producers), 5);
  EXPECT_TRUE(ProduceUnitFast(producers, &type, army, 0));
  Steps(5);
  EXPECT_TRUE(CheckProduction(producers)) << "the group's own period";
}

// ---- Group walks and records ------------------------------------------------------------------

TEST_F(MissionHost, UnitRecordCarriesIndexStrengthsAndPosition) {
  HostObjectRef* g = Group();
  // This unit takes position 0, so that the one under test has position 1 but id 2 and the two
  // numbers cannot be confused.
  Add(0, 1, 1, g);
  UnitId id = Add(0, 12345, 678, g, 250);
  world().SetStrength(id, 80);
  HostUnitInfo record;
  // Filled with a pattern, so that a field the call fails to write does not pass for a right
  // value.
  std::memset(&record, 0xAA, sizeof record);
  GetUnitInfo(g, 1, &record);
  EXPECT_EQ(record.unitIndex, id);
  EXPECT_EQ(record.strength, 80);
  EXPECT_EQ(record.fullStrength, 250);
  EXPECT_EQ(record.x, 12345);
  EXPECT_EQ(record.y, 678);
  GetUnitInfo(g, 2, &record);  // past the end: no unit
  EXPECT_EQ(record.unitIndex, 0);
}

TEST_F(MissionHost, RemovingMovesUnitsBetweenGroups) {
  HostObjectRef *a = Group(), *b = Group();
  UnitId u1 = Add(1, 0, 0, a), u2 = Add(1, 0, 0, a), u3 = Add(1, 0, 0, a);
  // Joining b does not take u2 out of a: a unit can be in several groups. So a is still u1, u2,
  // u3, and position 1 below is u2.
  world().JoinGroup(Index(b), u2);
  RemoveUnitFromGroup(a, 1);
  EXPECT_EQ(Members(a), (std::vector<UnitId>{u1, u3}));
  // The number is a position in the group, not a unit id. 7 is past the end and removes nothing.
  RemoveUnitFromGroup(a, 7);
  EXPECT_EQ(Members(a).size(), 2u);
  // The units of the first group go to the end of the second in their own order, and the first is
  // left empty.
  RemoveGroup(a, b);
  EXPECT_TRUE(Members(a).empty());
  EXPECT_EQ(Members(b), (std::vector<UnitId>{u2, u1, u3})) << "a unit is in a group once";
  // A group moved into itself must keep its units; emptying the source after the move would lose
  // all three.
  RemoveGroup(b, b);
  EXPECT_EQ(Members(b).size(), 3u);
}

TEST_F(MissionHost, CentresCountsAndNations) {
  HostObjectRef* g = Group();
  Add(1, 100, 200, g);
  Add(1, 300, 401, g);
  Add(0, 2000, 2000, g);
  int32_t x = -1, y = -1;
  // The centre is the plain mean over units of every nation: (100 + 300 + 2000) / 3 = 800 and (200
  // + 401 + 2000) / 3 = 867.
  GetGrpCenter(g, &x, &y);
  EXPECT_EQ(x, 800);
  EXPECT_EQ(y, 867);
  GetGrpCenter(Group(), &x, &y);
  EXPECT_EQ(x, 0) << "an empty group has its centre at the origin";
  EXPECT_EQ(GetUnitsByNation(g, 1), 2);
  EXPECT_EQ(GetUnitsByNation(g, 0), 1);
  // The two near units are about 141 and 142 from (200, 300), inside the radius of 150.
  HostObjectRef near = PointRecord(200, 300, 150);
  EXPECT_EQ(GetUnitsAmount1(&near, g), 2);
  world().AddZone({"Z1", 2000, 1900, 100});
  HostObjectRef zone;
  FillRef(&zone, RefKind::Zone, 0);
  // The unit at (2000, 2000) is exactly 100 from the zone's centre, so a unit on the edge counts
  // as inside.
  EXPECT_EQ(GetUnitsAmount1(&zone, g), 1);
  GetZoneCoor(&zone, &x, &y);
  EXPECT_EQ(x, 2000);
  EXPECT_EQ(y, 1900);
}

// ---- Orders -----------------------------------------------------------------------------------

TEST_F(MissionHost, AttackIsOrderedWhenTheCircleHoldsEnemiesAndFlagsWhenOutnumbered) {
  // Three attackers against 0, 2, 3 and 4 enemies. Equal numbers do not raise the flag; 4 against
  // 3 does. The fourth unit of the group belongs to the other nation and is not counted, or 4
  // against 4 would be even.
  struct {
    int enemies;
    HostBool result;
    int32_t flag;
  } cases[] = {{0, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 1}};
  for (const auto& c : cases) {
    // A new world starts the ids again at 1, so in each case U(1) is the first attacker and U(4)
    // the other nation's unit. The group must be made after this, as older references name groups
    // of the world thrown away.
    world() = gamehost::World{};
    HostObjectRef* attackers = Group();
    for (int i = 0; i < 3; ++i) Add(1, 100, 100, attackers);
    Add(0, 100, 100, attackers);  // another nation's unit in the group takes no order
    for (int i = 0; i < c.enemies; ++i) Add(0, 5000, 5000);
    Add(1, 5000, 5000);  // the attackers' own side is no target
    HostObjectRef point = PointRecord(5000, 5000, 500);
    int32_t flag = -1;
    EXPECT_EQ(Attack3(attackers, &point, 1, &flag), c.result) << c.enemies;
    EXPECT_EQ(flag, c.flag) << c.enemies;
    EXPECT_EQ(U(1).hasOrder, c.result != 0) << c.enemies;
    EXPECT_FALSE(U(4).hasOrder);
  }
}

TEST_F(MissionHost, OneStepGoesAtMostTheStrideAndKeepsTheGroupsShape) {
  HostObjectRef* g = Group();
  UnitId a = Add(1, 1000, 1000, g), b = Add(1, 1100, 1000, g);
  // The step is measured from the group's centre, (1050, 1000), and every unit gets the same
  // shift: 512 along x makes 1000 into 1512 and 1100 into 1612.
  SGP_MakeOneStepTo(1, g, 5050, 1000, 512, 32);
  EXPECT_EQ(U(a).orderX, 1512);
  EXPECT_EQ(U(b).orderX, 1612);
  EXPECT_EQ(U(a).orderY, 1000);
  // From the centre the goal is only 200 away, so the shift is 200 and the first unit is sent to
  // 1200, not to the goal itself.
  SGP_MakeOneStepTo(1, g, 1250, 1000, 512, 32);  // nearer than a stride: all the way
  EXPECT_EQ(U(a).orderX, 1200);
  // Here the unit is sent to the point itself, with no shift to keep its place in the group.
  SGP_MoveToPoint(1, g, 3000, 4000, 512, 0, 0, 0);
  EXPECT_EQ(U(b).orderX, 3000);
  EXPECT_EQ(U(b).orderY, 4000);
  SGP_MoveToPoint(0, g, 1, 1, 512, 0, 0, 0);  // the group has no unit of nation 0
  EXPECT_EQ(U(b).orderX, 3000);
}

TEST_F(MissionHost, SelectionsArePerNationAndSendTheSelectedUnits) {
  HostObjectRef *mixed = Group(), *saved = Group();
  UnitId p = Add(0, 10, 10, mixed), o = Add(1, 20, 20, mixed), q = Add(0, 30, 30);
  world().Select(0, {q}, false);
  // With 1 the units are added to what is selected, each under its own nation; with 0, as below,
  // they replace it, and q drops out.
  SelectUnits(mixed, 1);  // joins: nation 0 keeps q
  EXPECT_EQ(world().Selection(0), (std::vector<UnitId>{q, p}));
  EXPECT_EQ(world().Selection(1), std::vector<UnitId>{o});
  SelectUnits(mixed, 0);
  EXPECT_EQ(world().Selection(0), std::vector<UnitId>{p});
  HostObjectRef point = PointRecord(700, 800, 100);
  SelSendTo(1, &point, 17, 0);
  EXPECT_TRUE(U(o).hasOrder);
  EXPECT_EQ(U(o).orderX, 700);
  EXPECT_FALSE(U(p).hasOrder);
  ClearSelection(0);
  EXPECT_TRUE(world().Selection(0).empty());
  // Nation 1 is the one to look at, since nation 0 was cleared just above and could not show a
  // loss.
  SelectUnits(saved, 0);  // an empty group selects nothing and clears nothing
  EXPECT_EQ(world().Selection(1), std::vector<UnitId>{o});
}

// ---- Mission flow -----------------------------------------------------------------------------

TEST_F(MissionHost, DifficultyResourcesAndErasedNations) {
  world().SetDifficulty(3);
  EXPECT_EQ(GetDiff(0), 3);
  SetResource(0, 3, 8000);
  // The second value replaces the first: the result is 7000, not 15000.
  SetResource(0, 3, 7000);
  EXPECT_EQ((world().resources().at({0, 3})), 7000);
  // Erased means without a living unit, so a nation that never had one counts as well.
  EXPECT_TRUE(NationIsErased(0));
  UnitId a = Add(0, 0, 0);
  EXPECT_FALSE(NationIsErased(0));
  world().Kill(a);
  EXPECT_TRUE(NationIsErased(0));
}

TEST_F(MissionHost, ScriptedGroupClearsItsZonesInTurnThenHunts) {
  gamehost::Group named;
  named.name = "Army";
  // The first group added gets index 0, which is what the reference and script.group below rely
  // on; the prey group comes after it.
  world().AddMapGroup(named);
  HostObjectRef armyRef;
  FillRef(&armyRef, RefKind::Group, 0);
  HostObjectRef* prey = Group();
  world().AddZone({"Z1", 1000, 1000, 300});
  world().AddZone({"Z2", 3000, 1000, 300});
  UnitId army = Add(0, 0, 0, &armyRef);
  UnitId guard = Add(1, 1100, 1000);
  UnitId second = Add(1, 3000, 1000);
  Add(1, 6000, 6000, prey);
  gamehost::PlayerScript script;
  script.group = 0;
  // Each step names a zone or a group to hunt, with -1 for the one not used: zone 0, zone 1, then
  // the prey group.
  script.steps = {{0, -1}, {1, -1}, {-1, Index(prey)}};
  world().AddScript(script);
  Steps(1);
  EXPECT_EQ(U(army).orderX, 1100) << "heads for what is left in its zone";
  world().Kill(guard);
  // The script gives orders only once in scriptPeriod, so a kill shows in the orders after a full
  // period. The same pass that finds the zone empty moves on and gives the order for the next
  // step.
  Steps(world().rules().scriptPeriod);
  EXPECT_EQ(world().scripts()[0].current, 1u);
  EXPECT_EQ(U(army).orderX, 3000);
  world().Kill(second);
  Steps(world().rules().scriptPeriod);
  EXPECT_EQ(world().scripts()[0].current, 2u);
  EXPECT_EQ(U(army).orderX, 6000) << "hunts the group down";
}

// ---- Scenario keys and saved games of the mission world -----------------------------------------

TEST(MissionScenario, BadMissionKeysAreOneLineErrors) {
  const std::string zone = "[[zone]]\nname = \"Z1\"\nx = 100\ny = 100\nradius = 50\n";
  const std::string army = "[[group]]\nname = \"Army\"\n[[group.units]]\ntype = \"Foot\"\n";
  // The 4096 in the second case comes from the default map: 16384 / 256 = 64 zones a side, and 64
  // * 64 = 4096.
  struct {
    std::string toml, error;
  } cases[] = {
      {"[[group]]\nname = \"F\"\n[[group.units]]\ntype = \"T\"\ncapacity = 3\n",
       "test:3: 'capacity' in [[group]] \"F\" units needs 'building'"},
      {"[rules]\ntop_zone_size = 256\n",
       "test:1: [rules] makes 4096 top zones; at most 1000 fit (raise 'top_zone_size')"},
      {"[rules]\nproduction_period = 0\n",
       "test:2: 'production_period' in [rules] must be from 1 to 1000000, not 0"},
      {zone + "[[script]]\ngroup = \"Nobody\"\n[[script.step]]\nzone = \"Z1\"\n",
       "test:7: [[script]] names group \"Nobody\", which the map lacks"},
      {zone + army + "[[script]]\ngroup = \"Army\"\n[[script.step]]\nzone = \"Z9\"\n",
       "test:13: [[script.step]] names zone \"Z9\", which the map lacks"},
      {zone + army +
           "[[script]]\ngroup = \"Army\"\n[[script.step]]\nzone = \"Z1\"\nhunt = \"Army\"\n",
       "test:12: each [[script.step]] takes exactly one of 'zone', 'hunt'"},
      {zone + army + "[[script]]\ngroup = \"Army\"\n",
       "test:10: [[script]] needs at least one [[script.step]]"},
  };
  for (const auto& c : cases) {
    gamehost::Scenario scenario;
    std::string error;
    EXPECT_FALSE(gamehost::ParseScenario(c.toml, "test", scenario, error)) << c.toml;
    EXPECT_EQ(error, c.error);
  }
  gamehost::Scenario scenario;
  std::string error;
  // The valid counterpart to the errors above. The second [[group.units]] still belongs to "Army",
  // as the last [[group]] opened, and its speed of 5 is read but overruled because it is a
  // building.
  ASSERT_TRUE(gamehost::ParseScenario(
      zone + army + "[[group.units]]\ntype = \"Fort\"\nbuilding = true\ncapacity = 4\n" +
          "speed = 5\n[[script]]\ngroup = \"Army\"\nstart = 40\n[[script.step]]\nhunt = \"Army\"\n",
      "test", scenario, error))
      << error;
  const Unit& fort = scenario.world.units().back();
  EXPECT_TRUE(fort.building);
  EXPECT_EQ(fort.capacity, 4);
  EXPECT_EQ(fort.speed, 0) << "a building never moves";
  ASSERT_EQ(scenario.world.scripts().size(), 1u);
  EXPECT_EQ(scenario.world.scripts()[0].nextOrder, 40);
}

// Everything the mission adds to the world comes back from a saved game, byte for byte.
TEST(MissionSave, MissionStateOfTheWorldSurvivesASavedGame) {
  gamehost::Session saved;
  saved.moduleName = "mission7";
  gamehost::World& w = saved.host.world;
  w.SetRule(&gamehost::Rules::productionPeriod, 77);
  w.SetRule(&gamehost::Rules::topZoneSize, 2048);
  w.SetRule(&gamehost::Rules::reach, 33);
  w.AddZone({"Z1", 500, 500, 100});
  gamehost::Group army;
  army.name = "Army";
  w.AddMapGroup(army);
  int pool = w.AddDynamicGroup();
  w.SetProductionPeriod(pool, 9);
  Unit fort;
  fort.building = true;
  fort.capacity = 3;
  fort.speed = 0;
  UnitId f = w.AddUnit(fort, -1);
  UnitId in = w.AddUnit(Unit{}, 0), walking = w.AddUnit(Unit{}, 0), mending = w.AddUnit(Unit{}, 0);
  w.Teleport(in, 600, 0);
  w.InviteIntoBuilding(f, in);
  // Back at the origin, one step is enough to take the unit in, which gives the save an occupied
  // building.
  w.Teleport(in, 0, 0);
  w.Step();
  w.InviteIntoBuilding(f, walking);
  // No step follows, so this unit is saved while still on its way, with `entering` set and
  // `inside` not.
  w.Teleport(walking, 900, 0);
  w.OrderRepair(pool, f);
  w.SetResource(0, 3, 20000);
  w.SetBuildingCollector(0, pool);
  // What only a game long in play comes to, put in as a saved game puts it.
  gamehost::WorldState later = w.state();
  later.groups[static_cast<std::size_t>(pool)].nextProduction = 1234;
  later.groups[static_cast<std::size_t>(pool)].produced = 5;
  // Ids count from 1 and the list from 0, hence the - 1. The repair is set by hand because the
  // pool group, which got the order above, has no units.
  later.units[static_cast<std::size_t>(mending - 1)].repairing = f;
  // The two running timers differ in whether their end has been reported, so the save has to keep
  // that apart from the end time.
  later.timers[4] = {true, true, 31000};
  later.timers[30] = {true, false, 50};
  gamehost::PlayerScript script;
  script.group = 0;
  script.steps = {{0, -1}, {-1, 0}};
  script.current = 1;
  script.nextOrder = 4321;
  later.scripts.push_back(script);
  w.Restore(std::move(later));

  // A folder of this run's own: another run on the machine uses the same names at the same time.
  const gamehost::testing::ScratchDir scratch;
  ASSERT_FALSE(scratch.path().empty());
  const std::string dir = scratch.path().string() + "/";
  std::string error;
  ASSERT_TRUE(gamehost::SaveGame(saved, dir + "mission_world_1.save", error)) << error;
  gamehost::Session loaded;
  loaded.moduleName = "mission7";
  // A save goes on only on the map it was made on.
  for (const gamehost::Zone& z : w.zones()) loaded.host.world.AddZone(z);
  // Only the map's own zones and named group are put in beforehand. The dynamic group, units,
  // scripts and rules must all come from the file.
  loaded.host.world.AddMapGroup(army);
  ASSERT_TRUE(gamehost::LoadGame(loaded, dir + "mission_world_1.save", error)) << error;
  const gamehost::World& l = loaded.host.world;
  EXPECT_EQ(l.units()[static_cast<std::size_t>(in - 1)].inside, f);
  EXPECT_EQ(l.units()[static_cast<std::size_t>(f - 1)].occupants, 1);
  EXPECT_EQ(l.units()[static_cast<std::size_t>(walking - 1)].entering, f);
  EXPECT_EQ(l.units()[static_cast<std::size_t>(mending - 1)].repairing, f);
  EXPECT_EQ(l.groups()[static_cast<std::size_t>(pool)].nextProduction, 1234);
  EXPECT_TRUE(l.timers()[4].reported);
  EXPECT_EQ(l.timers()[30].end, 50);
  EXPECT_FALSE(l.timers()[5].running);
  EXPECT_EQ((l.resources().at({0, 3})), 20000);
  EXPECT_EQ(l.buildingCollectors().at(0), pool);
  ASSERT_EQ(l.scripts().size(), 1u);
  EXPECT_EQ(l.scripts()[0].current, 1u);
  EXPECT_EQ(l.scripts()[0].steps[1].hunt, 0);
  EXPECT_EQ(l.rules().reach, 33);
  // Saving the loaded game again catches any written value that loading drops or changes, even one
  // not checked above. A value that saving leaves out would be missing from both files and still
  // compare equal, so the single checks are needed too.
  ASSERT_TRUE(gamehost::SaveGame(loaded, dir + "mission_world_2.save", error)) << error;
  std::ifstream a(dir + "mission_world_1.save"), b(dir + "mission_world_2.save");
  std::string first((std::istreambuf_iterator<char>(a)), {});
  std::string second((std::istreambuf_iterator<char>(b)), {});
  EXPECT_EQ(first, second);
}

}  // namespace
