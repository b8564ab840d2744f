// The opponent's routines, compiled into this host together with the catalogue and the state,
// each called on a small map against the stand-in host's own functions.
#include "ai_routines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "boundary/host_call.h"
#include "module_frame.h"

namespace {

// The rosters register while static objects are built, before main: a host must be there.
struct EarlyHost {
  EarlyHost() {
    // Warnings are swallowed, as the rosters register before any test runs.
    host.onWarning = [](const std::string&) {};
    gamehost::SetActiveHost(&host);
  }
  gamehost::Host host;
};

}  // namespace

// Lower priorities are constructed first, so 101 puts this host ahead of the rosters at 1001 to
// 1003. Without it their constructors would register with no active host.
__attribute__((init_priority(101))) EarlyHost Early;

namespace {

using gamehost::Unit;
using gamehost::UnitId;
using Lines = std::vector<std::string>;

// The rand() sequence after srand(1), as the game's runtime draws it.
constexpr int FirstDraws[] = {41, 18467, 6334, 26500, 19169, 15724, 11478};

// Zone i is centred at (1536 + 2048 i, 1536), on the centre of a top zone, radius 500; producer
// group i has one building there. The leader stands far off, the player has nothing yet.
class Routines : public ::testing::Test {
 protected:
  // Each test gets a new host_, while the rosters and the mission state are globals that outlive
  // it. The set-up therefore rebuilds the map and resets by hand the globals that the routines
  // read.
  void SetUp() override {
    gamehost::World& w = host_.world;
    // The rosters' references index these.
    for (const std::string& type : Early.host.world.unitTypes()) w.AddUnitType(type);
    // Types and upgrades must be copied in their original order: the rosters were registered once,
    // with the early host, and their references are indexes into these lists.
    for (const std::string& upgrade : Early.host.world.upgrades()) w.AddUpgrade(upgrade);
    for (int i = 0; i < MissionZones; ++i) {
      std::string n = std::to_string(i + 1);
      // The centres run from 1536 for Z1 to 11776 for Z6. With 2048 between centres and a radius
      // of 500, no two zones overlap.
      w.AddZone({"Z" + n, ZoneX(i), 1536, 500});
      gamehost::Group g;
      g.name = "G" + n;
      g.nation = 1;
      w.AddMapGroup(g);
    }
    gamehost::Group leader;
    leader.name = "Leader";
    leader.nation = 1;
    w.AddMapGroup(leader);
    for (int i = 0; i < MissionZones; ++i) {
      Unit producer;
      producer.nation = 1;
      producer.x = ZoneX(i);
      producer.y = 1536;
      producer.speed = 0;
      producer.building = true;
      // These are the first units of the world, so the producers have the ids 1 to 6.
      // PickTargetZone's test relies on that when it puts them back into their groups.
      w.AddUnit(producer, i);  // unit i + 1 in map group i, "G<i + 1>"
    }
    host_.onWarning = [](const std::string&) {};
    gamehost::SetActiveHost(&host_);
    // Runs after the map is laid out, because it registers G1 to G6, Z1 to Z6 and Leader by name,
    // and after SetActiveHost, so that the registrations reach this test's host.
    OnInit();
    // OnInit does not set this point, so the test supplies a position and the radius of 2000. The
    // position (500, 500) shows up again where a target has no centre to offer.
    AttackPoint = {500, 500, AttackRadiusWord};
    TargetZone = nullptr;
    std::memset(DangerMap, 0, sizeof DangerMap);
    // Comes after OnInit, so that Calls() begins with what the test itself triggers. The srand(1)
    // below likewise makes the test's first draw 41.
    host_.transcript.ToMemory();
    srand(1);
  }
  // host_ is destroyed with the fixture; switching back keeps the active host from pointing at a
  // dead object.
  void TearDown() override { gamehost::SetActiveHost(&Early.host); }

  static int ZoneX(int i) { return 1536 + 2048 * i; }
  gamehost::World& world() { return host_.world; }
  // A reference that belongs to no group yields an empty list. The result refers to the world's
  // own list, so it has to be copied if it must survive later changes.
  const std::vector<UnitId>& Members(const HostObjectRef* ref) {
    static const std::vector<UnitId> none;
    int g = host_.GroupOf(ref);
    return g < 0 ? none : world().groups()[static_cast<std::size_t>(g)].units;
  }
  // The id must belong to a unit of this world, because the result of the lookup is dereferenced
  // without a check.
  const Unit& U(UnitId id) const { return *host_.world.FindUnit(id); }
  // Exactly these units are the group's, in this order.
  void SetMembers(const HostObjectRef* ref, const std::vector<UnitId>& ids) {
    const int g = host_.GroupOf(ref);
    world().ClearGroup(g);
    for (UnitId id : ids) world().JoinGroup(g, id);
  }
  void PassProductionPeriod() {
    world().SetTime(world().time() + world().rules().productionPeriod);
  }

  // Without a group the unit is passed -1 and joins none. Fields not set here keep the defaults of
  // Unit.
  UnitId Add(int nation, int x, int y, HostObjectRef* group = nullptr) {
    Unit u;
    u.nation = nation;
    u.x = x;
    u.y = y;
    int g = group ? host_.GroupOf(group) : -1;
    return world().AddUnit(u, g);
  }
  UnitId AddBuilding(int nation, int x, int y, int capacity, HostObjectRef* group,
                     int occupants = 0) {
    Unit u;
    u.nation = nation;
    u.x = x;
    u.y = y;
    u.speed = 0;
    u.building = true;
    u.capacity = capacity;
    u.occupants = occupants;
    return world().AddUnit(u, group ? host_.GroupOf(group) : -1);
  }
  // The next unit added gets this number.
  void NextUnitIs(UnitId id) {
    // Ids are handed out in sequence from 1, and killed units still count in units(), so the world
    // is filled with dead units until id - 1 exist. For 65536 that means 65535 units before the
    // next one.
    while (static_cast<UnitId>(world().units().size()) < id - 1)
      world().Kill(world().AddUnit(Unit{}, -1));
  }
  Lines Calls() {
    Lines out;
    // Cuts the prefix up to the first space and leaves the call. The transcript is cleared
    // afterwards, so the next Calls() returns only what was made in between.
    for (const std::string& l : host_.transcript.lines()) out.push_back(l.substr(l.find(' ') + 1));
    host_.transcript.Clear();
    return out;
  }
  static Lines Named(const Lines& lines, const std::string& name) {
    Lines out;
    // Comparing the opening bracket as well keeps a name from matching a longer one that starts
    // the same way.
    for (const std::string& l : lines)
      if (l.compare(0, name.size() + 1, name + "(") == 0) out.push_back(l);
    return out;
  }
  // How many rand() draws were made since srand(1).
  static int DrawsSoFar() {
    // Makes a draw itself and looks up its place in the sequence: if 18467 comes out, one draw was
    // made before. A second call would count this one too, so srand(1) is needed in between. From
    // seven earlier draws on the result is -1.
    int next = rand();
    for (int i = 0; i < 7; ++i)
      if (FirstDraws[i] == next) return i;
    return -1;
  }

  gamehost::Host host_;
};

// ---- ApproxDistance, TakeNearestUnit
// -------------------------------------------------------------

TEST_F(Routines, ApproxDistance) {
  struct {
    int32_t dx, dy;
    // The expected values fit the larger side plus half the smaller, rounded down: 40 + 15 = 55
    // where the true distance is 50, and 3 + 1 = 4. The sign of an offset plays no part.
    uint32_t distance;
  } cases[] = {{0, 0, 0}, {30, 40, 55}, {-30, -40, 55}, {100, 0, 100}, {0, -7, 7}, {3, 3, 4}};
  for (const auto& c : cases)
    EXPECT_EQ(ApproxDistance(c.dx, c.dy), c.distance) << c.dx << "," << c.dy;
}

TEST_F(Routines, TakeNearestUnitTakesTheStrictlyNearestWithinRange) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> offsets;  // from (20000, 20000), in group order
    int taken;                                 // position taken, or -1 for none
  } cases[] = {
      {"nearest", {{300, 0}, {0, 90}, {-200, 0}}, 1},
      {"ties: the lowest position", {{300, 0}, {100, 0}, {0, -100}}, 1},
      {"at 15000 or farther: none", {{15000, 0}, {0, -15000}, {12000, 12000}}, -1},
      {"just inside", {{15000, 0}, {14999, 0}}, 1},
      {"empty group", {}, -1},
  };
  for (const Case& c : cases) {
    // Units of the case before are still alive in the world; emptying the pool keeps them out of
    // this one.
    SetMembers(&GarrisonPool, {});
    std::vector<UnitId> ids;
    for (auto [dx, dy] : c.offsets) ids.push_back(Add(1, 20000 + dx, 20000 + dy, &GarrisonPool));
    int32_t got = TakeNearestUnit(&GarrisonPool, 20000, 20000);
    std::vector<UnitId> left = ids;
    // What is left is the original order without the taken unit, so the check also proves that the
    // others were neither removed nor rearranged.
    if (c.taken >= 0) left.erase(left.begin() + c.taken);
    EXPECT_EQ(got, c.taken >= 0 ? ids[static_cast<std::size_t>(c.taken)] : 0) << c.name;
    EXPECT_EQ(Members(&GarrisonPool), left) << c.name;
  }
}

TEST_F(Routines, UnitWithIndexZeroCountsAsNone) {
  UnitId farther = Add(1, 300, 10);
  // 65536 is 0x10000, whose low 16 bits are 0, the same value that TakeNearestUnit returns for
  // none.
  NextUnitIs(65536);  // its 16-bit unit index is 0
  UnitId wrapped = Add(1, 10, 10);
  SetMembers(&GarrisonPool, {wrapped, farther});
  EXPECT_EQ(TakeNearestUnit(&GarrisonPool, 0, 0), 0) << "the nearest is no unit: none is taken";
  EXPECT_EQ(Members(&GarrisonPool), (std::vector<UnitId>{wrapped, farther}));
  SetMembers(&GarrisonPool, {farther, wrapped});
  // Moves the unit to (5, 10), nearer to the origin than the wrapped one at (10, 10). Now a unit
  // with a nonzero index wins, and it is taken although the wrapped one is in the group.
  world().Teleport(farther, 5, U(farther).y);
  EXPECT_EQ(TakeNearestUnit(&GarrisonPool, 0, 0), farther);
}

// ---- GarrisonBuildings ------------------------------------------------------------------------

TEST_F(Routines, GarrisonSendsOneUnitIntoEachBuildingWithRoomBelowTheLimit) {
  struct {
    int occupants, capacity;
    bool gets;
  } buildings[] = {
      {0, 4, true},   // room
      {2, 5, false},  // at the limit (2)
      {1, 1, false},  // at its capacity
      {0, 0, false},  // a producer: no room at all
      {1, 3, true},   // below both
  };
  std::vector<UnitId> ids;
  for (const auto& b : buildings) {
    // The size of ids before the push places the buildings at x = 4000, 5000 and so on, which
    // lines them up with the pool units of the same index.
    UnitId id = AddBuilding(1, 4000 + 1000 * static_cast<int>(ids.size()), 6000, b.capacity,
                            &BuildingCollector0, b.occupants);
    ids.push_back(id);
  }
  // The pool stands in a row below the buildings; the nearest to each building is the one under
  // it.
  std::vector<UnitId> pool;
  for (int i = 0; i < 6; ++i) pool.push_back(Add(1, 4000 + 1000 * i, 6500, &GarrisonPool));
  GarrisonBuildings(&BuildingCollector0, 2, &GarrisonPool);
  Lines invites = Named(Calls(), "InviteUnitIntoBuilding");
  Lines expected;
  // Unit i stands 500 below building i, so building 0 must get pool[0] and building 4 must get
  // pool[4]. The two sent units leave four of six in the pool.
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (buildings[i].gets)
      expected.push_back("InviteUnitIntoBuilding(" + std::to_string(ids[i]) + ", " +
                         std::to_string(pool[i]) + ", 0)");
  EXPECT_EQ(invites, expected);
  EXPECT_EQ(Members(&GarrisonPool).size(), 4u);
  EXPECT_EQ(U(pool[0]).entering, ids[0]);
  // Building 4 has one occupant and the limit is 2, so it would be full if the unit already sent
  // counted. The expected second invitation shows that a unit on its way does not count yet.
  GarrisonBuildings(&BuildingCollector0, 2, &GarrisonPool);
  EXPECT_EQ(Named(Calls(), "InviteUnitIntoBuilding").size(), 2u) << "one per building per run";
}

TEST_F(Routines, GarrisonLeavesThePoolAloneWhenEveryUnitIsTooFar) {
  UnitId fort = AddBuilding(1, 1000, 1000, 4, &BuildingCollector0);
  // The distances are 15000, 15001 and 15002, so even the nearest unit lies at the excluded bound.
  for (int i = 0; i < 3; ++i) Add(1, 1000 + 15000 + i, 1000, &GarrisonPool);
  GarrisonBuildings(&BuildingCollector0, 6, &GarrisonPool);
  EXPECT_TRUE(Named(Calls(), "InviteUnitIntoBuilding").empty());
  EXPECT_EQ(Members(&GarrisonPool).size(), 3u);
  SetMembers(&GarrisonPool, {});
  GarrisonBuildings(&BuildingCollector0, 6, &GarrisonPool);
  // The transcript was drained above, so this covers the second run alone: one query for the
  // building and none for pool units.
  EXPECT_TRUE(Named(Calls(), "GetUnitInfo").size() == 1u) << "an empty pool is not walked";
  (void)fort;
}

// ---- ProduceInZone ----------------------------------------------------------------------------

TEST_F(Routines, ProductionStopsAtTheZonesOwnCap) {
  for (int i = 0; i < 10; ++i) Add(1, 0, 0, &ZoneArmies[1]);  // another zone's army is full
  // Four units against a cap of 5 leave room for exactly one more.
  for (int i = 0; i < 4; ++i) Add(1, 0, 0, &ZoneArmies[0]);
  ProduceInZone(5, &ProducerGroups[0], &ZoneArmies[0], 2);
  EXPECT_EQ(Members(&ZoneArmies[0]).size(), 5u);
  // Lets the producers become ready again, so that only the cap can explain why the second call
  // adds nothing.
  PassProductionPeriod();
  ProduceInZone(5, &ProducerGroups[0], &ZoneArmies[0], 2);
  EXPECT_EQ(Members(&ZoneArmies[0]).size(), 5u);
  Lines calls = Calls();
  EXPECT_EQ(Named(calls, "ProduceUnitFast").size(), 1u);
  EXPECT_EQ(Named(calls, "CheckProduction").size(), 1u) << "a full army asks no more";
  EXPECT_EQ(DrawsSoFar(), 1);
}

TEST_F(Routines, ProductionWaitsForTheProducersAndDrawsTheType) {
  ProduceInZone(5, &ProducerGroups[2], &ZoneArmies[2], 0);
  ProduceInZone(5, &ProducerGroups[2], &ZoneArmies[2], 0);  // within the production period
  EXPECT_EQ(Members(&ZoneArmies[2]).size(), 1u);
  EXPECT_EQ(DrawsSoFar(), 1) << "no draw without production";
  // DrawsSoFar used up a draw, so the sequence has to start over for the types below.
  srand(1);
  // rand() % 4 after srand(1): 1, 3, 2, 0.
  const char* expected[] = {"IroTam(HU)", "DelLut(DE)", "DelS15(DE)", "HurS15(HU)"};
  SetMembers(&ZoneArmies[2], {});
  for (const char* type : expected) {
    PassProductionPeriod();
    ProduceInZone(5, &ProducerGroups[2], &ZoneArmies[2], 2);
    // Stops the test before back() is called on an empty list, which would be undefined.
    ASSERT_FALSE(Members(&ZoneArmies[2]).empty());
    EXPECT_EQ(world().unitTypes()[U(Members(&ZoneArmies[2]).back()).type], type);
  }
  Lines produced = Named(Calls(), "ProduceUnitFast");
  // One call from the first part and four from the loop; index 1 is therefore the loop's first
  // production.
  ASSERT_EQ(produced.size(), 5u);
  // Dynamic groups are numbered in the order OnInit registers them: 0 and 1 are SavedSelection and
  // ScratchGroup, then zone i gives ZoneArmies 2 + 2i and AttackGroups 3 + 2i. So #6 is
  // ZoneArmies[2], #11 is AttackGroups[4], and TargetGroup comes out as #15.
  EXPECT_EQ(produced[1], "ProduceUnitFast(group \"G3\", type \"IroTam(HU)\", dyn #6, 2) = 1");
  SetMembers(&ProducerGroups[3], {});
  ProduceInZone(5, &ProducerGroups[3], &ZoneArmies[3], 2);
  EXPECT_TRUE(Members(&ZoneArmies[3]).empty()) << "no producer left";
}

// ---- AttackTarget -----------------------------------------------------------------------------

TEST_F(Routines, AttackWithNoAttackersDoesNothing) {
  Add(0, 3000, 3000, &TargetGroup);
  AttackTarget(&AttackGroups[0], &TargetGroup, 1);
  EXPECT_EQ(Calls(), Lines{"GetTotalAmount0(dyn #3) = 0"});
}

TEST_F(Routines, AttackAimsAtTheTargetsCentreAndStopsThereWhenNotOutnumbered) {
  for (int i = 0; i < 3; ++i) Add(1, 3000, 3000, &AttackGroups[0]);
  Add(0, 4000, 4000, &TargetGroup);
  // The centre is the average of the two positions: (4000 + 4200) / 2 = 4100 and (4000 + 4100) / 2
  // = 4050. Three attackers face two units, so no fall-back follows the attack.
  Add(0, 4200, 4100, &TargetGroup);
  AttackTarget(&AttackGroups[0], &TargetGroup, 1);
  Lines expected = {
      "GetTotalAmount0(dyn #3) = 3",
      "GetTotalAmount0(dyn #15) = 2",
      "GetGrpCenter(dyn #15) = (4100,4050)",
      "SetLightSpot(point (4100,4050) r2000, 8, 1)",
      "SelectUnits(dyn #3, 0)",
      "Attack3(dyn #3, point (4100,4050) r2000, 1) = 1, flag 0",
  };
  EXPECT_EQ(Calls(), expected);
  EXPECT_EQ(AttackFlag, 0);
}

TEST_F(Routines, AttackOnAnEmptyTargetKeepsThePointItHad) {
  Add(1, 3000, 3000, &AttackGroups[1]);
  AttackTarget(&AttackGroups[1], &TargetGroup, 1);
  Lines calls = Calls();
  // With no target units the centre is not asked for, which leaves six calls. The assertion also
  // guards the indexes used below.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[2], "SetLightSpot(point (500,500) r2000, 8, 1)");
  EXPECT_EQ(calls[4], "Attack3(dyn #5, point (500,500) r2000, 1) = 0, flag 0");
  EXPECT_EQ(calls[5], "SGP_MakeOneStepTo(1, dyn #5, 500, 500, 512, 32)");
}

TEST_F(Routines, AttackStepsTowardTheTargetWhenNothingIsThereToAttack) {
  Add(1, 3000, 3000, &AttackGroups[0]);
  // The average is (8000, 8000), 7000 away from either unit on both axes and so outside the radius
  // of 2000. The attack finds nothing, and the group steps forward although it is one against two.
  Add(0, 1000, 1000, &TargetGroup);  // the centre of the two lies far from both
  Add(0, 15000, 15000, &TargetGroup);
  AttackTarget(&AttackGroups[0], &TargetGroup, 1);
  Lines calls = Calls();
  EXPECT_EQ(calls.back(), "SGP_MakeOneStepTo(1, dyn #3, 8000, 8000, 512, 32)");
  // A stride of 512 along the diagonal is 512 / 1.414, about 362 on each axis.
  EXPECT_EQ(U(Members(&AttackGroups[0])[0]).orderX, 3000 + 362) << "one stride of 512 diagonally";
}

TEST_F(Routines, OutnumberedAttackersFallBackAlongTheSafeWay) {
  UnitId attacker = Add(1, 3000, 3000, &AttackGroups[4]);
  for (int i = 0; i < 3; ++i) Add(0, 3500, 3000, &TargetGroup);
  AttackTarget(&AttackGroups[4], &TargetGroup, 1);
  Lines calls = Calls();
  ASSERT_EQ(calls.size(), 12u);
  EXPECT_EQ(calls[5], "Attack3(dyn #11, point (3500,3000) r2000, 1) = 1, flag 1");
  EXPECT_EQ(calls[6], "GetGrpCenter(dyn #11) = (3000,3000)");
  // The numbers fit top zones 1024 wide in rows of 16: 3000 lies in column and row 2, giving 2 *
  // 16 + 2 = 34, and (14000, 7000) in column 13 of row 6, giving 109.
  EXPECT_EQ(calls[7], "GetTopZone(3000, 3000) = 34");
  EXPECT_EQ(calls[8], "GetTopZone(14000, 7000) = 109");
  int32_t score = 0;
  // Asks the world for the same step that the routine should have taken, instead of fixing a zone
  // number. DangerMap was zeroed in SetUp, hence the score of 0.
  int32_t next = world().NextOnSafeWay(34, 109, DangerMap, 10, score);
  int32_t x = 0, y = 0;
  world().TopZoneCentre(next, x, y);
  // rfind with position 0 tests for a prefix. What follows the @ is not compared; the next check
  // picks up again behind it.
  EXPECT_EQ(calls[9].rfind("FindNextZoneOnTheSafeWay(34, 109, @", 0), 0u) << calls[9];
  EXPECT_NE(calls[9].find(", 10) = " + std::to_string(next) + ", score 0"), std::string::npos)
      << calls[9];
  // The point of the fall-back is the next top zone's position, 64 map units to a unit.
  std::string point =
      "point (" + std::to_string(x / 64 * 64) + "," + std::to_string(y / 64 * 64) + ") r2000";
  EXPECT_EQ(calls[11],
            "SelSendTo(1, " + point + ", " + std::to_string(FirstDraws[0] % 255) + ", 0)");
  EXPECT_EQ(U(attacker).orderX, x / 64 * 64);
}

// ---- MarchToZone ------------------------------------------------------------------------------

TEST_F(Routines, MarchWithoutAZoneAsksForOneAndCallsNoHost) {
  // The group has a unit, so the missing zone is the only reason for the result 0.
  Add(1, 100, 100, &LeaderGroup);
  EXPECT_EQ(MarchToZone(&LeaderGroup, nullptr), 0);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(Routines, MarchEndsForAnEmptyGroupAndOnArrival) {
  struct {
    const char* name;
    std::vector<std::pair<int, int>> leader;  // offsets from the centre of Z2
    // A result of 0 means the march is over, 1 that it goes on. One unit within 400 is enough for
    // arrival, even with another 3000 away.
    int32_t result;
    bool moved;
  } cases[] = {
      {"empty group", {}, 0, false},
      {"one unit within 400", {{3000, 0}, {0, 399}}, 0, false},
      {"at 400 exactly", {{400, 0}}, 0, false},
      {"just outside", {{0, 401}}, 1, true},
  };
  for (const auto& c : cases) {
    SetMembers(&LeaderGroup, {});
    for (auto [dx, dy] : c.leader) Add(1, ZoneX(1) + dx, 1536 + dy, &LeaderGroup);
    // Cleared so that the values checked below must come from this call. They are expected for the
    // empty group too, so the point is set before the group is examined.
    MarchPoint = {0, 0, 0};
    EXPECT_EQ(MarchToZone(&LeaderGroup, &Zones[1]), c.result) << c.name;
    EXPECT_EQ(MarchPoint.x, ZoneX(1)) << c.name;
    EXPECT_EQ(MarchPoint.y, 1536) << c.name;
    EXPECT_EQ(MarchPoint.radiusWord, 0x40000190u) << c.name;
    EXPECT_EQ(Named(Calls(), "SGP_MoveToPoint").size(), c.moved ? 1u : 0u) << c.name;
  }
}

TEST_F(Routines, MarchGoesOnWhileTheWayScoresBelowFifty) {
  // The leader stands one top zone west of Z2's; that top zone is the whole way.
  const int32_t zone = world().TopZoneAt(ZoneX(1), 1536);
  struct {
    uint8_t danger;
    int32_t result;
  } cases[] = {{0, 1}, {49, 1}, {50, 0}, {255, 0}};
  for (const auto& c : cases) {
    SetMembers(&LeaderGroup, {});
    // The leader stands at x = 2560, in the top zone next to the one around 3584. Only that one is
    // entered, so its danger alone makes up the score.
    Add(1, ZoneX(1) - 1024, 1536, &LeaderGroup);
    DangerMap[zone] = c.danger;
    EXPECT_EQ(MarchToZone(&LeaderGroup, &Zones[1]), c.result) << int{c.danger};
    EXPECT_EQ(WayScore, c.danger);
    Lines moves = Named(Calls(), "SGP_MoveToPoint");
    // Holds for the results of 0 as well: a way that scores 50 or more ends the march, but the
    // move order is still given.
    ASSERT_EQ(moves.size(), 1u);
    // The top zone's centre (3584, 1536) in units of 64, shifted back: (3584, 1536).
    EXPECT_EQ(moves[0], "SGP_MoveToPoint(1, group \"Leader\", 3584, 1536, 512, 0, 0, 0)");
  }
}

// ---- PickTargetZone, HandOverZoneArmy ---------------------------------------------------------

TEST_F(Routines, PickTargetZoneTakesTheFirstAndDrawsForZonesWithoutThePlayer) {
  // rand() % 2 after srand(1): 1, 1, 0, 0, 1, 0.
  struct {
    const char* name;
    std::vector<int> producersLeft, playerIn;
    int zone;  // -1: none
    int draws;
  } cases[] = {
      {"every zone free", {0, 1, 2, 3, 4, 5}, {}, 4, 6},
      {"player in zone 4", {0, 1, 2, 3, 4, 5}, {4}, 5, 5},
      {"one group left, player in its zone", {2}, {2}, 2, 0},
      {"first has the player, next is free", {2, 5}, {2}, 5, 1},
      {"no producer left", {}, {}, -1, 0},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < MissionZones; ++i) SetMembers(&ProducerGroups[i], {});
    for (int i : c.producersLeft) SetMembers(&ProducerGroups[i], {static_cast<UnitId>(i + 1)});
    // 164 below the centre, well within the radius of 500.
    for (int i : c.playerIn) Add(0, ZoneX(i), 1700);
    srand(1);
    HostObjectRef* got = PickTargetZone();
    EXPECT_EQ(got, c.zone >= 0 ? &Zones[c.zone] : nullptr) << c.name;
    EXPECT_EQ(DrawsSoFar(), c.draws) << c.name;
    // The player's units would otherwise still stand in their zones when the next case starts.
    for (const Unit& u : world().units())
      if (u.nation == 0) world().Kill(u.id);
  }
}

TEST_F(Routines, ZoneArmyIsHandedOverOnceThePlayerIsInTheZone) {
  for (int i = 0; i < 3; ++i) Add(1, ZoneX(3), 1536, &ZoneArmies[3]);
  HandOverZoneArmy(3);
  EXPECT_EQ(Members(&ZoneArmies[3]).size(), 3u);
  Add(0, ZoneX(3) + 300, 1536);
  // The player is 300 from the centre of Z4 and outside Z3, so a call for index 2 must leave the
  // army of index 3 where it is.
  HandOverZoneArmy(2);
  EXPECT_EQ(Members(&ZoneArmies[3]).size(), 3u) << "only the zone's own army";
  HandOverZoneArmy(3);
  EXPECT_TRUE(Members(&ZoneArmies[3]).empty());
  EXPECT_EQ(Members(&AttackGroups[3]).size(), 3u);
}

// ---- CheckFullStrength, RepairBuildings -------------------------------------------------------

TEST_F(Routines, FullStrengthLooksAtThePlayersFirstUnitOfTheType) {
  HostObjectRef* type = &RosterUS.usaM18.type;
  EXPECT_FALSE(CheckFullStrength(type));
  EXPECT_TRUE(Named(Calls(), "SelectUnitsType").empty()) << "no unit of the type: no selection";
  Unit u;
  u.nation = 0;
  // The new units need the type's index in this host, which is read from the roster's reference.
  u.type = host_.UnitTypeOf(type);
  u.fullStrength = 100;
  u.strength = 60;
  UnitId first = world().AddUnit(u, -1);
  // The same record serves as template for a second unit at full strength. The check must still
  // fail, which shows that the weaker first unit decides.
  u.strength = 100;
  world().AddUnit(u, -1);
  EXPECT_FALSE(CheckFullStrength(type));
  world().SetStrength(first, 100);
  EXPECT_TRUE(CheckFullStrength(type));
  EXPECT_EQ(Members(&ScratchGroup).size(), 2u);
}

TEST_F(Routines, RepairTakesTheIdleIntoTheCrewForDamagedBuildings) {
  // Two attack groups are borrowed as idle and crew; the routine takes whatever groups it is
  // given. The crew is therefore dyn #5 in the transcript.
  HostObjectRef* idle = &AttackGroups[0];
  HostObjectRef* crew = &AttackGroups[1];
  UnitId sound = AddBuilding(1, 1000, 1000, 0, &BuildingCollector1);
  UnitId damaged = AddBuilding(1, 2000, 1000, 0, &BuildingCollector1);
  world().SetStrength(damaged, 40);
  Add(1, 1500, 1200, idle);
  Add(1, 1500, 1300, idle);
  RepairBuildings(&BuildingCollector1, idle, crew);
  Lines calls = Calls();
  EXPECT_EQ(Named(calls, "SGP_RepairBuilding"),
            Lines{"SGP_RepairBuilding(dyn #5, 0, " + std::to_string(damaged) + ")"});
  EXPECT_EQ(Members(crew).size(), 2u);
  EXPECT_TRUE(Members(idle).empty());
  EXPECT_EQ(U(Members(crew)[0]).repairing, damaged);
  // With the only damaged building back at 100 there is no work left, which is the condition for
  // sending the crew back to the idle.
  world().SetStrength(damaged, 100);
  RepairBuildings(&BuildingCollector1, idle, crew);
  EXPECT_EQ(Members(idle).size(), 2u) << "nothing to repair: the crew goes back";
  EXPECT_TRUE(Members(crew).empty());
  RepairBuildings(&BuildingCollector1, idle, crew);
  // The transcript was last drained after the first run, so this counts the second and third
  // together: one transfer when the crew goes back, and none for the crew that is already empty.
  EXPECT_TRUE(Named(Calls(), "RemoveGroup").size() == 1u) << "an empty crew stays empty";
  (void)sound;
}

}  // namespace
