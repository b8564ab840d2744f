// Scenarios: what a file lays out, and what its timeline does to the world.
#include "game/scenario.h"

#include <gtest/gtest.h>

namespace gamehost {
namespace {

const char* TwoGroups = R"toml(
[world]
time_per_tick = 25
triggers = [0, 16]
[[zone]]
name = "Zone1"
x = 3000
y = 3000
radius = 100
[[group]]
name = "Player0"
nation = 0
[[group.units]]
type = "Foot"
count = 5
x = 100
y = 200
columns = 2
spacing = 40
[[group]]
name = "Player1"
nation = 1
[[event]]
tick = 7
stop = true
[[event]]
tick = 3
remove = "Player0"
count = 1
[[event]]
tick = 3
order = "Player0"
zone = "Zone1"
[[event]]
tick = 5
add = "Player1"
[[event.units]]
type = "Horse"
count = 2
x = 50
y = 60
)toml";

TEST(Scenario, LaysOutGroupsInRows) {
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario(TwoGroups, "two.toml", s, error)) << error;
  const World& w = s.world;
  EXPECT_EQ(w.rules.timePerTick, 25);
  EXPECT_EQ(w.triggers[0], 1);
  EXPECT_EQ(w.triggers[16], 1);
  EXPECT_EQ(w.triggers[15], 0);
  ASSERT_EQ(w.GroupCount(w.FindGroup("Player0")), 5);
  // Two columns, 40 apart: the fifth unit starts the third row.
  const Unit& fifth = w.units[4];
  EXPECT_EQ(fifth.x, 100);
  EXPECT_EQ(fifth.y, 280);
  EXPECT_EQ(w.units[1].x, 140);
  EXPECT_EQ(fifth.nation, 0);
}

TEST(Scenario, TimelineRunsInTickOrderAndKeepsTheFileOrderWithinATick) {
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario(TwoGroups, "two.toml", s, error)) << error;
  ASSERT_EQ(s.timeline.size(), 4u);
  EXPECT_EQ(s.timeline[0].action, TimelineEvent::Action::Remove);
  EXPECT_EQ(s.timeline[1].action, TimelineEvent::Action::Order);
  EXPECT_EQ(s.timeline[2].action, TimelineEvent::Action::Add);
  EXPECT_EQ(s.timeline[3].action, TimelineEvent::Action::Stop);
}

TEST(Scenario, EventsChangeTheWorld) {
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario(TwoGroups, "two.toml", s, error)) << error;
  World w = s.world;
  const int p0 = w.FindGroup("Player0"), p1 = w.FindGroup("Player1");

  // The most recently placed units leave first.
  EXPECT_TRUE(ApplyEvent(w, s.timeline[0]));
  EXPECT_EQ(w.groups[p0].units, (std::vector<UnitId>{1, 2, 3, 4}));
  EXPECT_FALSE(w.FindUnit(5)->alive);

  // The group keeps its shape: each unit heads for the zone plus its offset from the centre
  // (120, 220) of the four that are left.
  EXPECT_TRUE(ApplyEvent(w, s.timeline[1]));
  EXPECT_EQ(w.FindUnit(1)->orderX, 3000 - 20);
  EXPECT_EQ(w.FindUnit(1)->orderY, 3000 - 20);
  EXPECT_EQ(w.FindUnit(2)->orderX, 3000 + 20);
  EXPECT_EQ(w.FindUnit(3)->orderY, 3000 + 20);
  EXPECT_TRUE(w.FindUnit(4)->hasOrder);

  // Added units join the group with its nation.
  EXPECT_TRUE(ApplyEvent(w, s.timeline[2]));
  ASSERT_EQ(w.GroupCount(p1), 2);
  const Unit& horse = *w.FindUnit(w.groups[p1].units[1]);
  EXPECT_EQ(horse.nation, 1);
  EXPECT_EQ(w.unitTypes[horse.type], "Horse");

  EXPECT_FALSE(ApplyEvent(w, s.timeline[3]));
}

// A game saved on one map and loaded with another scenario: its timeline may name groups that
// the loaded world lacks.
TEST(Scenario, AnEventForAGroupTheWorldLacksChangesNothing) {
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario(TwoGroups, "two.toml", s, error)) << error;
  World w;
  w.groups.push_back(Group{"Elsewhere", false, 0, {}});
  w.AddUnit(Unit{}, 0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(ApplyEvent(w, s.timeline[i])) << i;
  EXPECT_EQ(w.units.size(), 1u);
  EXPECT_TRUE(w.units[0].alive);
  EXPECT_FALSE(w.units[0].hasOrder);
  EXPECT_EQ(w.groups[0].units, (std::vector<UnitId>{1}));
}

// Units that an event adds are held to the listed game data like the map's own: placing them
// would otherwise add their type to the data in the middle of the game.
TEST(Scenario, AnAddedUnitTypeMustBeInTheListedData) {
  const std::string map = R"toml(
[data]
unit_types = ["Foot"]
[[group]]
name = "Player0"
[[event]]
tick = 5
add = "Player0"
[[event.units]]
type = "Horse"
)toml";
  Scenario s;
  std::string error;
  EXPECT_FALSE(ParseScenario(map, "add.toml", s, error));
  EXPECT_EQ(error,
            "add.toml:6: unit type \"Horse\" of an add [[event]] is not in [data] unit_types");
}

}  // namespace
}  // namespace gamehost
