// The world's mission rules, each with one home: an order, the centre of a group, where a
// produced unit stands, the circle of a zone or point record, registration by name. Each rule is
// tested once in the world, and every way in (the host functions, the timeline, scripts) is
// shown to reach it.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "boundary/host_call.h"
#include "game/scenario.h"
#include "host_ai.h"
#include "point_record.h"
#include "world/timeline_event.h"

namespace gamehost {
namespace {

using testing::PointRecord;

// Tests the world's rules for orders, group centres, unit placement, circles and names, both on
// World itself and through the host functions a module calls. The fixture makes its own Host the
// active one, since those functions take no host argument, and withdraws it after the test.
// Helpers add groups and units to that host's world and hand out references, which the host
// functions take in place of indexes. A test typically sets up a small world, acts through one or
// more ways in, and reads the resulting units back by id.
class WorldRules : public ::testing::Test {
 public:
  // The host is made active last, once its transcript goes to memory and its warnings are
  // collected, so host functions called by a test find it ready.
  void SetUp() override {
    host_.transcript.ToMemory();
    host_.onWarning = [this](const std::string& w) { warnings_.push_back(w); };
    SetActiveHost(&host_);
  }
  // Runs before the fixture's members are destroyed, so the active host pointer never outlives
  // host_.
  void TearDown() override { SetActiveHost(nullptr); }

  World& world() { return host_.world; }
  // Dereferences the result of FindUnit unchecked, so the id must be one the world knows.
  const Unit& U(UnitId id) const { return *host_.world.FindUnit(id); }

  // A dynamic group and the reference that names it.
  HostObjectRef* Group() {
    // The empty reference goes into the deque first and is filled in place, because the caller is
    // given the address of that stored element.
    refs_.push_back({});
    FillRef(&refs_.back(), RefKind::Group, static_cast<std::uint32_t>(world().AddDynamicGroup()));
    return &refs_.back();
  }
  // A map group of that name and the reference that names it.
  HostObjectRef* MapGroup(const std::string& name) {
    // Unlike a dynamic group, this one has a name, which the timeline order further down needs to
    // find it.
    refs_.push_back({});
    gamehost::Group g;
    g.name = name;
    FillRef(&refs_.back(), RefKind::Group, static_cast<std::uint32_t>(world().AddMapGroup(g)));
    return &refs_.back();
  }
  int Index(const HostObjectRef* ref) const { return host_.GroupOf(ref); }
  // Without a group the unit is added with group index -1; the type is -1 as well unless one is
  // given.
  UnitId Add(int nation, int x, int y, const HostObjectRef* group = nullptr, int type = -1) {
    Unit u;
    u.type = type;
    u.nation = nation;
    u.x = x;
    u.y = y;
    return world().AddUnit(u, group ? Index(group) : -1);
  }
  // The capacity of 5 leaves room for the walker that a test invites in, and the speed of 0 goes
  // with a unit that stays put.
  UnitId AddBuilding(int nation, int x, int y, const HostObjectRef* group = nullptr) {
    Unit u;
    u.nation = nation;
    u.x = x;
    u.y = y;
    u.speed = 0;
    u.building = true;
    u.capacity = 5;
    return world().AddUnit(u, group ? Index(group) : -1);
  }

  Host host_;
  std::vector<std::string> warnings_;
  std::deque<HostObjectRef> refs_;  // a reference stays where it is as more are made
};

// ---- Orders -----------------------------------------------------------------------------------

TEST_F(WorldRules, AnOrderIsHeldToTheMapAndReplacesAWalkToABuilding) {
  struct Case {
    const char* name;
    // Wider than the stored order, to show that the limit is applied before narrowing: the low 32
    // bits of 2^40 are all zero, so cutting first would give y as 0 instead of MaxCoordinate.
    std::int64_t x, y;
    bool entering, repairing, building, inside;
    bool ordered;
    std::int32_t orderX, orderY;
  } cases[] = {
      {"a point on the map", 100, 200, false, false, false, false, true, 100, 200},
      {"past the edges", -5, 70000, false, false, false, false, true, 0, MaxCoordinate},
      {"far past 32 bits", -(std::int64_t{1} << 40), std::int64_t{1} << 40, false, false, false,
       false, true, 0, MaxCoordinate},
      {"walking to enter a building", 300, 300, true, false, false, false, true, 300, 300},
      {"walking to repair a building", 300, 300, false, true, false, false, true, 300, 300},
      {"a building", 300, 300, false, false, true, false, false, 0, 0},
      {"inside a building", 300, 300, false, false, false, true, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case, outside the fixture's host, so the fort and the unit under test
    // are its only units.
    World w;
    Unit fort;
    fort.building = true;
    fort.capacity = 5;
    const UnitId b = w.AddUnit(fort, -1);
    Unit u;
    u.building = c.building;
    u.entering = c.entering ? b : 0;
    u.repairing = c.repairing ? b : 0;
    // The states are set directly on the unit before it is added, not reached by walking, so each
    // case starts from exactly the flags in its row.
    u.inside = c.inside ? b : 0;
    const UnitId id = w.AddUnit(u, -1);
    w.Order(id, c.x, c.y);
    const Unit& after = *w.FindUnit(id);
    EXPECT_EQ(after.hasOrder, c.ordered);
    EXPECT_EQ(after.orderX, c.orderX);
    EXPECT_EQ(after.orderY, c.orderY);
    // Checked for accepted orders alone: the two refused cases, a building and a unit inside one,
    // start with neither walk.
    if (c.ordered) {
      EXPECT_EQ(after.entering, 0);
      EXPECT_EQ(after.repairing, 0);
    }
    EXPECT_EQ(after.inside, c.inside ? b : 0) << "an order leaves a unit inside where it is";
  }
}

// Every way a unit is ordered goes through the one rule: a group of a walker on its way into a
// building and a building of its own, ordered each way, leaves the walker ordered and outside,
// and the building without an order.
TEST_F(WorldRules, EveryWayToOrderAUnitKeepsTheOneRule) {
  // Each way gets the group both as a reference, for host functions, and as an index, for the
  // script; it uses whichever it needs.
  struct Way {
    const char* name;
    std::function<void(WorldRules&, HostObjectRef* group, int groupIndex)> order;
  } ways[] = {
      {"SGP_MoveToPoint",
       [](WorldRules&, HostObjectRef* g, int) { SGP_MoveToPoint(1, g, 4000, 4000, 512, 0, 0, 0); }},
      {"SGP_MakeOneStepTo",
       [](WorldRules&, HostObjectRef* g, int) { SGP_MakeOneStepTo(1, g, 4000, 4000, 512, 32); }},
      {"Attack3",
       [](WorldRules& t, HostObjectRef* g, int) {
         // Puts a unit of another nation at the point, so the attack has an enemy there; the
         // result of 1 shows that the call took effect.
         t.Add(0, 4000, 4000);
         HostObjectRef p = PointRecord(4000, 4000, 100);
         int32_t flag = 0;
         EXPECT_EQ(Attack3(g, &p, 1, &flag), 1);
       }},
      {"SelSendTo",
       [](WorldRules& t, HostObjectRef* g, int) {
         // Two calls make this way: the group is selected first, then nation 1's selection is
         // sent. The check that the selection is not empty rules out an order given to nobody.
         SelectUnits(g, 0);
         HostObjectRef p = PointRecord(4000, 4000, 100);
         SelSendTo(1, &p, 0, 0);
         EXPECT_FALSE(t.world().Selection(1).empty());
       }},
      {"a timeline order",
       [](WorldRules& t, HostObjectRef*, int) {
         TimelineEvent e;
         e.action = TimelineEvent::Action::Order;
         // Found by name, so this must be the name given to MapGroup in the loop below.
         e.group = "Army";
         e.x = e.y = 4000;
         EXPECT_TRUE(ApplyEvent(t.world(), e));
       }},
      {"a script",
       [](WorldRules& t, HostObjectRef*, int index) {
         t.world().AddZone({"Z", 4000, 4000, 100});
         t.Add(0, 4000, 4000);
         PlayerScript s;
         s.group = index;
         s.steps.push_back({0, -1});
         t.world().AddScript(s);
         t.world().SetRule(&Rules::combatPeriod, 0);
         // Adding a script orders nothing by itself here; the step is what plays it, so the walker
         // must have its order after this one step.
         t.world().Step();
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // Replaces the whole world between ways. The references are dropped with it, since their
    // indexes belong to the old world.
    world() = World{};
    refs_.clear();
    HostObjectRef* g = MapGroup("Army");
    const UnitId fort = AddBuilding(1, 1000, 1000, g);
    const UnitId walker = Add(1, 1200, 1000, g);
    world().InviteIntoBuilding(fort, walker);
    // Makes sure the walk into the fort has begun; otherwise the later check for entering being 0
    // would pass without testing anything.
    ASSERT_EQ(U(walker).entering, fort);
    way.order(*this, g, Index(g));
    EXPECT_TRUE(U(walker).hasOrder);
    EXPECT_EQ(U(walker).entering, 0) << "the new order replaces the walk into the building";
    // The fort stands at x 1000, so that value would be the destination left from the invitation.
    // The check asks for a different destination, not for one exact point.
    EXPECT_NE(U(walker).orderX, 1000);
    EXPECT_FALSE(U(fort).hasOrder) << "a building takes no order";
  }
}

// ---- Centres ----------------------------------------------------------------------------------

TEST_F(WorldRules, TheCentreOfAGroupIsTheMeanOfItsUnitsRoundedTowardZero) {
  // The third unit is of nation 0, so the centre of all three differs from that of nation 1 alone.
  HostObjectRef* g = Group();
  Add(1, 1, 1, g);
  Add(1, 2, 2, g);
  Add(0, 10, 11, g);
  ASSERT_TRUE(world().Centre(Index(g)));
  EXPECT_EQ(world().Centre(Index(g))->x, 4);  // 13 / 3
  EXPECT_EQ(world().Centre(Index(g))->y, 4);  // 14 / 3
  ASSERT_TRUE(world().Centre(Index(g), 1));
  EXPECT_EQ(world().Centre(Index(g), 1)->x, 1);  // 3 / 2
  EXPECT_FALSE(world().Centre(Index(g), 5)) << "no unit of the nation: no centre";
  EXPECT_FALSE(world().Centre(Index(Group())));
  // The host function reports the same centre, and the origin for a group without one.
  int32_t x = -1, y = -1;
  GetGrpCenter(g, &x, &y);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 4);
  // Both variables still hold 4 from the call before, so the zeros show that the function writes
  // the origin and does not leave its outputs as they were.
  GetGrpCenter(Group(), &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

// ---- Produced units ---------------------------------------------------------------------------

// The k-th unit stands in a 4 x 4 square beside the producer; the 17th starts it again.
constexpr std::int32_t Beside[][2] = {{60, 60}, {80, 60}, {100, 60}, {120, 60}, {60, 80}};

TEST_F(WorldRules, ABuildingsUnitsStandBesideItInASquareHeldToTheMap) {
  HostObjectRef type;
  RegisterUnitType(&type, "Foot");
  const UnitId barracks = AddBuilding(1, 1000, 2000);
  ASSERT_EQ(ProduceUnit(barracks, &type, 5), 5);
  for (int k = 0; k < 5; ++k) {
    // Ids are handed out in sequence, so the units made follow the barracks directly. Their
    // offsets step by 20 from 60: k = 3 stands at 1120, 2060, and k = 4 begins the next row at
    // 1060, 2080.
    const Unit& made = U(barracks + 1 + k);
    EXPECT_EQ(made.x, 1000 + Beside[k][0]) << k;
    EXPECT_EQ(made.y, 2000 + Beside[k][1]) << k;
    EXPECT_EQ(made.nation, 1);
    EXPECT_EQ(made.type, host_.UnitTypeOf(&type));
  }
  // Ids start at 1, so the count of units is also the last id given. With the barracks and five
  // units it is 6, and the 17th new unit has id 23.
  const std::size_t before = world().units().size();
  ASSERT_EQ(ProduceUnit(barracks, &type, 17), 17);
  EXPECT_EQ(U(static_cast<UnitId>(before) + 17).x, 1000 + 60) << "the 17th starts the square again";
  EXPECT_EQ(U(static_cast<UnitId>(before) + 17).y, 2000 + 60);

  // Placed so that the limit bites partway: the first unit's x is 70 short of the edge plus 60,
  // which fits, while the second's plus 80 would be 10 past it. In y even the first offset of 60
  // goes over.
  const UnitId edge = AddBuilding(1, MaxCoordinate - 70, MaxCoordinate - 10);
  ASSERT_EQ(ProduceUnit(edge, &type, 2), 2);
  EXPECT_EQ(U(edge + 1).x, MaxCoordinate - 10);
  EXPECT_EQ(U(edge + 2).x, MaxCoordinate) << "held to the map";
  EXPECT_EQ(U(edge + 2).y, MaxCoordinate);

  // A request above the limit is cut down to it, not refused, and the return value tells how many
  // were made.
  EXPECT_EQ(ProduceUnit(barracks, &type, 1000), MaxProducedAtOnce);
  EXPECT_EQ(ProduceUnit(barracks, &type, 0), 0);
  world().Kill(barracks);
  EXPECT_EQ(ProduceUnit(barracks, &type, 1), 0) << "a fallen building makes nothing";
}

// A producer group spreads its units over the square from one call to the next.
TEST_F(WorldRules, AProducerGroupsUnitsStandBesideItsFirstUnit) {
  HostObjectRef type;
  RegisterUnitType(&type, "Foot");
  HostObjectRef *producers = Group(), *army = Group();
  world().SetProductionPeriod(Index(producers), 1);
  AddBuilding(1, MaxCoordinate - 100, 500, producers);
  for (int k = 0; k < 5; ++k) {
    ASSERT_EQ(ProduceUnitFast(producers, &type, army, 2), 1) << k;
    // The new unit joins the army, not the producers, and is the last in the army's list.
    const Unit& made = U(world().groups()[static_cast<std::size_t>(Index(army))].units.back());
    // From 100 short of the edge, the offsets 60, 80 and 100 fit, the last exactly on the edge;
    // 120 is cut back to it, and the fifth unit returns to 60 in the next row.
    EXPECT_EQ(made.x, std::min(MaxCoordinate - 100 + Beside[k][0], MaxCoordinate)) << k;
    EXPECT_EQ(made.y, 500 + Beside[k][1]) << k;
    // A step between calls goes with the production period of 1, so each call in the loop yields
    // one unit.
    world().Step();
  }
}

TEST_F(WorldRules, ACreatedUnitStandsOnTheMap) {
  HostObjectRef type;
  RegisterUnitType(&type, "Fort");
  // Both coordinates lie outside the map, one on each side, and are moved to the nearest edge; the
  // unit is still made.
  const UnitId made = CreateObject0(70000, -3, &type, 2, 0, 1);
  ASSERT_NE(made, 0);
  EXPECT_EQ(U(made).x, MaxCoordinate);
  EXPECT_EQ(U(made).y, 0);
  EXPECT_EQ(U(made).nation, 2);
  EXPECT_EQ(U(made).strength, world().rules().producedStrength);
}

// ---- Circles ----------------------------------------------------------------------------------

TEST_F(WorldRules, AZoneOrAPointRecordIsACircleAndNothingElseIs) {
  world().AddZone({"Z1", 2000, 3000, 150});
  HostObjectRef zone, group, point = PointRecord(700, 65535, 400), none{};
  FillRef(&zone, RefKind::Zone, 0);
  // Has the same index 0 as the zone reference, so it is the kind of a reference, not its index,
  // that makes it a circle.
  FillRef(&group, RefKind::Group, 0);
  ASSERT_TRUE(host_.CircleOf(&zone));
  EXPECT_EQ(host_.CircleOf(&zone)->x, 2000);
  EXPECT_EQ(host_.CircleOf(&zone)->radius, 150);
  EXPECT_EQ(host_.CircleOf(&zone)->zone, 0);
  ASSERT_TRUE(host_.CircleOf(&point));
  EXPECT_EQ(host_.CircleOf(&point)->y, 65535);
  EXPECT_EQ(host_.CircleOf(&point)->radius, 400);
  EXPECT_EQ(host_.CircleOf(&point)->zone, -1);
  EXPECT_FALSE(host_.CircleOf(&group));
  EXPECT_FALSE(host_.CircleOf(&none));
  EXPECT_FALSE(host_.CircleOf(nullptr));

  // A unit on the rim is inside; every count over the same circle agrees, zone or point.
  HostObjectRef same = PointRecord(2000, 3000, 150), type;
  RegisterUnitType(&type, "Foot");
  HostObjectRef* g = Group();
  // The squared radius is 22500. The first point is at exactly that, the second at 2 * 106 * 106 =
  // 22472, and the third at 2 * 107 * 107 = 22898, which is outside. With the unit on the centre
  // that makes three.
  for (const auto& [x, y] : {std::pair{2000, 3150}, {2106, 3106}, {2107, 3107}, {2000, 3000}}) {
    Add(1, x, y, g, host_.UnitTypeOf(&type));
  }
  for (HostObjectRef* c : {&zone, &same}) {
    EXPECT_EQ(GetUnitsAmount0(c, 1), 3);
    EXPECT_EQ(GetUnitsAmount1(c, g), 3);
    EXPECT_EQ(GetUnitsAmount2(c, &type, 1), 3);
    EXPECT_EQ(SelectTypeOfUnitsInZone(c, &type, 1, 0), 3);
  }
  EXPECT_EQ(GetUnitsAmount0(&group, 1), 0) << "a group is no circle";
}

// ---- Registration by name ---------------------------------------------------------------------

TEST_F(WorldRules, EveryRegistrationByNameFindsItsKindOrFillsAMissingName) {
  world().AddZone({"Z1", 0, 0, 10});
  gamehost::Group g1;
  g1.name = "G1";
  world().AddMapGroup(g1);
  struct Case {
    const char* function;
    // A plain function pointer works for the whole table because the registration functions share
    // one signature.
    void (*registers)(HostObjectRef*, const char*);
    const char* known;
    RefKind kind;
    const char* unknown;  // null: every name is known
  } cases[] = {
      {"RegisterUnits", RegisterUnits, "G1", RefKind::Group, "G2"},
      {"RegisterVisibleZone", RegisterVisibleZone, "Z1", RefKind::Zone, "Z2"},
      {"RegisterZone", RegisterZone, "Z1", RefKind::Zone, "Z3"},
      {"RegisterUnitType", RegisterUnitType, "Foot", RefKind::UnitType, nullptr},
      {"RegisterUpgrade", RegisterUpgrade, "Drill", RefKind::Upgrade, nullptr},
      {"RegisterFormation", RegisterFormation, "#ODIN", RefKind::Formation, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    HostObjectRef ref{};
    c.registers(&ref, c.known);
    EXPECT_EQ(ReadRef(&ref).kind, c.kind);
    // Registers the same name into a second reference; an equal index shows that no second object
    // was made.
    HostObjectRef again{};
    c.registers(&again, c.known);
    EXPECT_EQ(ReadRef(&again).index, ReadRef(&ref).index) << "one name, one object";
    if (!c.unknown) continue;
    HostObjectRef missing{};
    // Emptied just before the call, so the single warning expected below must come from this name.
    warnings_.clear();
    c.registers(&missing, c.unknown);
    EXPECT_EQ(ReadRef(&missing).kind, RefKind::Missing);
    ASSERT_EQ(warnings_.size(), 1u);
    // The name is looked for with its quotation marks, so a longer name that merely contains it
    // would not match.
    EXPECT_NE(warnings_[0].find(std::string("\"") + c.unknown + "\""), std::string::npos);
  }
  // With its game data listed, the scenario's codes are the only ones.
  world().ListGameData();
  // Foot was registered in the loop above, before the data was listed, and stays known. Horse is
  // first named here, and now comes back as missing where earlier it would have been accepted.
  HostObjectRef foot{}, horse{};
  RegisterUnitType(&foot, "Foot");
  RegisterUnitType(&horse, "Horse");
  EXPECT_EQ(ReadRef(&foot).kind, RefKind::UnitType);
  EXPECT_EQ(ReadRef(&horse).kind, RefKind::Missing);
}

}  // namespace
}  // namespace gamehost
