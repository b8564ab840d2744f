// The world's rules of one step: movement, combat and time.
#include "world/world.h"

#include <gtest/gtest.h>

namespace gamehost {
namespace {

Unit Soldier(std::int32_t nation, std::int32_t x, std::int32_t y) {
  Unit u;
  u.nation = nation;
  u.x = x;
  u.y = y;
  return u;
}

Unit Harmless(Unit u) {
  u.attack = 0;
  return u;
}

TEST(World, MovesTowardItsOrderAtItsSpeedAndStopsThere) {
  World w;
  w.SetRule(&Rules::combatPeriod, 0);
  Unit u = Soldier(0, 0, 0);
  u.speed = 5;
  u.hasOrder = true;
  u.orderX = 30;
  u.orderY = 40;  // 50 away: ten steps
  UnitId id = w.AddUnit(u, -1);
  w.Step();
  EXPECT_EQ(w.FindUnit(id)->x, 3);
  EXPECT_EQ(w.FindUnit(id)->y, 4);
  for (int i = 0; i < 8; ++i) w.Step();
  EXPECT_EQ(w.FindUnit(id)->x, 27);
  EXPECT_TRUE(w.FindUnit(id)->hasOrder);
  w.Step();
  EXPECT_EQ(w.FindUnit(id)->x, 30);
  EXPECT_EQ(w.FindUnit(id)->y, 40);
  EXPECT_FALSE(w.FindUnit(id)->hasOrder);
  w.Step();
  EXPECT_EQ(w.FindUnit(id)->x, 30);
}

// Movement and distances rest on the integer root: exact, the same on every platform.
TEST(World, IntegerSqrtIsTheFloorOfTheRoot) {
  struct Case {
    std::int64_t v;
    std::int32_t root;
  } cases[] = {
      {-5, 0},
      {0, 0},
      {1, 1},
      {3, 1},
      {4, 2},
      {99, 9},
      {100, 10},
      {2 * 65535LL * 65535LL, 92680},           // the farthest two map points can be apart
      {4503599761588225LL - 1, 67108864},       // (2^26 + 1)^2 - 1: a double's step is 1 here
      {4503599761588225LL, 67108865},           // (2^26 + 1)^2
      {4611686014132420609LL - 1, 2147483646},  // (2^31 - 1)^2 - 1: a double's step is 1024
      {4611686014132420609LL, 2147483647},      // (2^31 - 1)^2
      {4611686018427387903LL, 2147483647},      // 2^62 - 1
  };
  for (const Case& c : cases) EXPECT_EQ(IntegerSqrt(c.v), c.root) << c.v;
}

TEST(World, TimeGrowsByTheTimeOfATick) {
  World w;
  w.SetRule(&Rules::timePerTick, 100);
  for (int i = 0; i < 3; ++i) w.Step();
  EXPECT_EQ(w.time(), 300);
  EXPECT_EQ(w.tick(), 3);
}

// A round every combatPeriod ticks: all hits land together, the dead leave every group.
TEST(World, ACombatRoundLandsAtOnceAndTheDeadLeaveTheirGroups) {
  World w;
  w.SetRule(&Rules::combatPeriod, 3);
  w.AddMapGroup(Group{"A", false, 0, {}});
  w.AddMapGroup(Group{"B", false, 1, {}});
  Unit a = Soldier(0, 100, 100), b = Soldier(1, 150, 100);
  a.strength = b.strength = 10;
  UnitId ia = w.AddUnit(a, 0), ib = w.AddUnit(b, 1);
  w.Step();
  w.Step();
  EXPECT_EQ(w.GroupCount(0), 1);
  w.Step();  // the third tick: both strike, both fall
  EXPECT_FALSE(w.FindUnit(ia)->alive);
  EXPECT_FALSE(w.FindUnit(ib)->alive);
  EXPECT_EQ(w.GroupCount(0), 0);
  EXPECT_EQ(w.GroupCount(1), 0);
}

TEST(World, EachUnitStrikesTheNearestEnemyInRange) {
  struct Case {
    const char* name;
    std::int32_t enemyX, enemyY;
    bool hit;
  } cases[] = {
      {"at the edge of the range", 1200, 1000, true},
      {"one past the range", 1201, 1000, false},
      {"diagonal, in range", 1141, 1141, true},
      {"diagonal, out of range", 1142, 1142, false},
      {"behind, across a cell border", 801, 1000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.SetRule(&Rules::combatPeriod, 1);
    w.SetRule(&Rules::combatRange, 200);
    Unit attacker = Soldier(0, 1000, 1000);
    attacker.attack = 7;
    w.AddUnit(attacker, -1);
    UnitId enemy = w.AddUnit(Soldier(1, c.enemyX, c.enemyY), -1);
    w.Step();
    EXPECT_EQ(w.FindUnit(enemy)->strength, c.hit ? 93 : 100);
  }
}

TEST(World, ATieGoesToTheLowerUnitNumberAndFriendsAreSpared) {
  World w;
  w.SetRule(&Rules::combatPeriod, 1);
  Unit attacker = Soldier(0, 1000, 1000);
  attacker.attack = 7;
  w.AddUnit(attacker, -1);
  UnitId friendNear = w.AddUnit(Harmless(Soldier(0, 1010, 1000)), -1);
  UnitId first = w.AddUnit(Harmless(Soldier(1, 1000, 1100)), -1);
  UnitId second = w.AddUnit(Harmless(Soldier(1, 1100, 1000)), -1);
  w.Step();
  EXPECT_EQ(w.FindUnit(first)->strength, 93);
  EXPECT_EQ(w.FindUnit(second)->strength, 100);
  EXPECT_EQ(w.FindUnit(friendNear)->strength, 100);
}

// Between two rounds a unit arrives at the distance of the attacker's target, beside it or on
// its very spot, or the lowest unit of the target's spot dies: the next blow goes to the lowest
// number of the nearest, whoever came or went.
TEST(World, ATieWithAUnitThatCameOrWentGoesToTheLowerNumber) {
  struct Case {
    const char* name;
    bool comesFirst;   // the newcomer's number is below the target's
    bool ontoTheSpot;  // it walks onto the target's spot, not beside the attacker
    bool targetDies;   // instead, the target dies, and a second unit on its spot is left
    bool newcomerStruck;
  };
  const Case cases[] = {
      {"beside, lower number", true, false, false, true},
      {"beside, higher number", false, false, false, false},
      {"onto the spot, lower number", true, true, false, true},
      {"onto the spot, higher number", false, true, false, false},
      {"the target dies, the next on its spot is struck", false, false, true, true},
  };
  for (const Case& c : cases) {
    World w;
    w.SetRule(&Rules::combatPeriod, 1);
    w.SetRule(&Rules::combatRange, 150);
    Unit attacker = Soldier(0, 1000, 1000);
    attacker.attack = 1;
    w.AddUnit(attacker, -1);
    // Friends far off: one unit's change between rounds is a small part of the field.
    for (int k = 0; k < 12; ++k) w.AddUnit(Soldier(0, 9000, 9000 + 10 * k), -1);
    Unit walker = Harmless(Soldier(1, 1000, 1400));
    walker.speed = 500;  // there in one step
    walker.hasOrder = !c.targetDies;
    walker.orderX = c.ontoTheSpot ? 1100 : 1000;
    walker.orderY = c.ontoTheSpot ? 1000 : 1100;
    if (c.targetDies) walker.x = 1100, walker.y = 1000;  // the second on the target's spot
    const UnitId early = c.comesFirst ? w.AddUnit(walker, -1) : 0;
    const UnitId target = w.AddUnit(Harmless(Soldier(1, 1100, 1000)), -1);
    const UnitId newcomer = c.comesFirst ? early : w.AddUnit(walker, -1);
    w.Step();  // the target is struck; the newcomer walks up
    EXPECT_EQ(w.FindUnit(target)->strength, 99) << c.name;
    if (c.targetDies) w.Kill(target);
    w.Step();
    EXPECT_EQ(w.FindUnit(newcomer)->strength, c.newcomerStruck ? 99 : 100) << c.name;
    if (!c.targetDies) {
      EXPECT_EQ(w.FindUnit(target)->strength, c.newcomerStruck ? 99 : 98) << c.name;
    }
  }
}

TEST(World, AnEngagedUnitHoldsUntilTheNextRound) {
  World w;
  w.SetRule(&Rules::combatPeriod, 2);
  Unit walker = Soldier(0, 1000, 1000);
  walker.attack = 0;
  walker.hasOrder = true;
  walker.orderX = 5000;
  walker.orderY = 1000;
  UnitId id = w.AddUnit(walker, -1);
  Unit enemy = Soldier(1, 1150, 1000);
  enemy.attack = 0;
  w.AddUnit(enemy, -1);
  w.Step();  // no round yet: it walks
  EXPECT_EQ(w.FindUnit(id)->x, 1002);
  w.Step();  // a round: it finds the enemy and stops
  w.Step();
  EXPECT_EQ(w.FindUnit(id)->x, 1002);
  w.Teleport(2, 9000, 1000);  // out of reach: the next round finds nobody, and it walks on
  w.Step();
  EXPECT_EQ(w.FindUnit(id)->x, 1004);
}

// Zone counts follow the units as they move and die, whatever the world keeps between counts.
TEST(World, ZoneCountsFollowMovesAndDeaths) {
  World w;
  w.SetRule(&Rules::combatPeriod, 0);
  w.AddZone(Zone{"Z", 1000, 1000, 50});
  Unit u = Soldier(0, 1000, 1000);
  u.speed = 30;
  u.hasOrder = true;
  u.orderX = 1100;
  u.orderY = 1000;
  UnitId mover = w.AddUnit(u, -1);
  UnitId stayer = w.AddUnit(Soldier(0, 1010, 1000), -1);
  w.AddUnit(Soldier(1, 990, 1000), -1);
  EXPECT_EQ(w.CountInZone(0, 0), 2);
  EXPECT_EQ(w.CountInZone(0, 1), 1);
  w.Step();  // 30 on: still inside
  EXPECT_EQ(w.CountInZone(0, 0), 2);
  w.Step();  // 60 on: outside
  EXPECT_EQ(w.CountInZone(0, 0), 1);
  w.Kill(stayer);
  EXPECT_EQ(w.CountInZone(0, 0), 0);
  EXPECT_EQ(w.CountInZone(0, 1), 1);
  EXPECT_TRUE(w.FindUnit(mover)->alive);
}

// A unit put elsewhere by hand is counted where it now stands, by counts kept fresh and by
// counts made anew.
TEST(World, ATeleportedUnitIsCountedWhereItStands) {
  World w;
  w.SetRule(&Rules::combatPeriod, 0);
  w.AddZone(Zone{"Z", 1000, 1000, 50});
  w.AddZone(Zone{"Far", 5000, 5000, 50});
  const UnitId id = w.AddUnit(Soldier(0, 1000, 1000), -1);
  w.AddUnit(Harmless(Soldier(0, 5000, 5000)), -1);
  ASSERT_EQ(w.CountInZone(0, 0), 1);  // the counts are fresh from here on
  w.Teleport(id, 5010, 5000);
  EXPECT_EQ(w.CountInZone(0, 0), 0);
  EXPECT_EQ(w.CountInZone(1, 0), 2);
  EXPECT_EQ(w.FindUnit(id)->x, 5010);
  w.Step();  // a step with no count read lets the counts go stale
  w.Step();
  w.Teleport(id, 1000, 1040);
  EXPECT_EQ(w.CountInZone(0, 0), 1);
  EXPECT_EQ(w.CountInZone(1, 0), 1);
}

// An onlooker gets the zone counts only while the world keeps them, and its look keeps none.
TEST(World, KnownZoneCountsAreThoseKeptAndKeepNothing) {
  World w;
  w.SetRule(&Rules::combatPeriod, 0);
  w.AddZone(Zone{"Z", 1000, 1000, 50});
  Unit u = Soldier(0, 1000, 1000);
  u.speed = 60;
  u.hasOrder = true;
  u.orderX = 1200;
  u.orderY = 1000;
  w.AddUnit(u, -1);
  w.AddUnit(Soldier(1, 990, 1000), -1);
  w.AddUnit(Soldier(CachedNations, 1000, 990), -1);
  EXPECT_FALSE(w.KnownCountInZone(0, 0)) << "nothing counted yet";
  ASSERT_EQ(w.CountInZone(0, 0), 1);
  EXPECT_EQ(w.KnownCountInZone(0, 0), 1);
  EXPECT_EQ(w.KnownCountInZone(0, 1), 1);
  EXPECT_FALSE(w.KnownCountInZone(0, CachedNations)) << "a nation counted by a walk";
  EXPECT_FALSE(w.KnownCountInZone(0, AnyNation));
  w.Step();  // asked for before it: the counts follow the step out of the zone
  EXPECT_EQ(w.KnownCountInZone(0, 0), 0);
  w.Step();  // nobody asked since the last step: the world let them go
  EXPECT_FALSE(w.KnownCountInZone(0, 0));
  EXPECT_EQ(w.CountInZone(0, 1), 1);
}

// A restored state replaces every count, walker and fighter of the world before it.
TEST(World, ARestoredStateIsCountedAndPlayedAfresh) {
  World w;
  w.SetRule(&Rules::combatPeriod, 1);
  w.AddZone(Zone{"Z", 1000, 1000, 50});
  const UnitId id = w.AddUnit(Soldier(0, 1000, 1000), -1);
  w.AddUnit(Soldier(1, 1100, 1000), -1);
  ASSERT_EQ(w.CountInZone(0, 0), 1);
  ASSERT_EQ(w.CountOfType(-1, 1), 1);
  w.Step();  // a round: both are struck, and the world remembers its fighters
  WorldState saved = w.state();
  saved.units[static_cast<std::size_t>(id - 1)].x = 3000;  // out of the zone and of reach
  saved.units[static_cast<std::size_t>(id - 1)].hasOrder = true;
  saved.units[static_cast<std::size_t>(id - 1)].orderX = 3100;
  saved.units[static_cast<std::size_t>(id - 1)].orderY = 1000;
  saved.units[1].alive = false;
  w.Restore(saved);
  EXPECT_EQ(w.CountInZone(0, 0), 0);
  EXPECT_EQ(w.CountOfType(-1, 1), 0);
  EXPECT_TRUE(w.NationErased(1));
  const std::int32_t strength = w.FindUnit(id)->strength;
  w.Step();
  EXPECT_EQ(w.FindUnit(id)->x, 3002) << "the restored order is walked";
  EXPECT_EQ(w.FindUnit(id)->strength, strength) << "no fighter of the world before strikes";
}

TEST(World, TimeStopsAtItsLargestValueInsteadOfWrapping) {
  World w;
  w.SetRule(&Rules::timePerTick, 100000);
  w.SetTime(INT32_MAX - 150000);
  w.Step();
  EXPECT_EQ(w.time(), INT32_MAX - 50000);
  w.Step();
  EXPECT_EQ(w.time(), INT32_MAX);
  w.Step();
  EXPECT_EQ(w.time(), INT32_MAX);
}

// Scenario limits allow thousands of units of attack 1000000: together they pass 32 bits, on
// one target and inside one building.
TEST(World, BlowsBeyondThirtyTwoBitsStillKill) {
  for (bool inBuilding : {false, true}) {
    SCOPED_TRACE(inBuilding ? "from inside a building" : "in the open");
    World w;
    w.SetRule(&Rules::combatPeriod, 2);
    w.SetRule(&Rules::combatRange, 500);
    Unit fort = Soldier(0, 1000, 1000);
    fort.building = true;
    fort.capacity = 3000;
    fort.attack = 0;
    fort.speed = 0;
    UnitId building = w.AddUnit(fort, -1);
    for (int i = 0; i < 3000; ++i) {
      Unit u = Soldier(0, 1000, 1000);
      u.attack = 1000000;
      UnitId id = w.AddUnit(u, -1);
      if (inBuilding) w.InviteIntoBuilding(building, id);
    }
    Unit enemy = Soldier(1, 1100, 1000);
    enemy.strength = enemy.fullStrength = 1000000;
    enemy.attack = 0;
    UnitId target = w.AddUnit(enemy, -1);
    w.Step();
    if (inBuilding) {
      EXPECT_EQ(w.FindUnit(building)->occupants, 3000);
    }
    w.Step();
    EXPECT_FALSE(w.FindUnit(target)->alive);
  }
}

// Near the end of the game time the next production period still lies ahead, not in the past.
TEST(World, AProducerWaitsItsPeriodAtTheEndOfTime) {
  World w;
  w.SetTime(INT32_MAX - 10);
  w.SetProductionPeriod(w.AddMapGroup(Group{"Yard", false, 0, {}}), 100);
  w.AddUnit(Soldier(0, 1000, 1000), 0);
  EXPECT_NE(w.Produce(0, -1, -1), 0);
  EXPECT_EQ(w.Produce(0, -1, -1), 0);
  EXPECT_EQ(w.groups()[0].nextProduction, INT32_MAX);
}

}  // namespace
}  // namespace gamehost
