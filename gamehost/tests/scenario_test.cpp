// Scenarios: what a file lays out, and what its timeline does to the world.
#include "game/scenario.h"

#include <gtest/gtest.h>

#include "world/timeline_event.h"
#include "world/world_fields.h"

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
  EXPECT_EQ(w.rules().timePerTick, 25);
  EXPECT_EQ(w.triggers()[0], 1);
  EXPECT_EQ(w.triggers()[16], 1);
  EXPECT_EQ(w.triggers()[15], 0);
  ASSERT_EQ(w.GroupCount(w.FindGroup("Player0")), 5);
  // Two columns, 40 apart: the fifth unit starts the third row.
  const Unit& fifth = w.units()[4];
  EXPECT_EQ(fifth.x, 100);
  EXPECT_EQ(fifth.y, 280);
  EXPECT_EQ(w.units()[1].x, 140);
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
  EXPECT_EQ(w.groups()[p0].units, (std::vector<UnitId>{1, 2, 3, 4}));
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
  const Unit& horse = *w.FindUnit(w.groups()[p1].units[1]);
  EXPECT_EQ(horse.nation, 1);
  EXPECT_EQ(w.unitTypes()[horse.type], "Horse");

  EXPECT_FALSE(ApplyEvent(w, s.timeline[3]));
}

// A game saved on one map and loaded with another scenario: its timeline may name groups that
// the loaded world lacks.
TEST(Scenario, AnEventForAGroupTheWorldLacksChangesNothing) {
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario(TwoGroups, "two.toml", s, error)) << error;
  World w;
  w.AddMapGroup(Group{"Elsewhere", false, 0, {}});
  w.AddUnit(Unit{}, 0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(ApplyEvent(w, s.timeline[i])) << i;
  EXPECT_EQ(w.units().size(), 1u);
  EXPECT_TRUE(w.units()[0].alive);
  EXPECT_FALSE(w.units()[0].hasOrder);
  EXPECT_EQ(w.groups()[0].units, (std::vector<UnitId>{1}));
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

// Every field of the rules, of a unit and of a zone is read by its key and held to its bounds:
// its largest value is taken, and one past it refused with the bounds named.
TEST(Scenario, EveryFieldIsReadWithinItsBounds) {
  auto parse = [](const std::string& text, Scenario& s, std::string& error) {
    return ParseScenario(text, "fields.toml", s, error);
  };
  auto refusal = [](const char* key, const std::string& context, std::int64_t lo, std::int64_t hi) {
    return std::string("'") + key + "' in " + context + " must be from " + std::to_string(lo) +
           " to " + std::to_string(hi) + ", not " + std::to_string(hi + 1);
  };
  for (const RuleField& f : RuleFields) {
    SCOPED_TRACE(f.key);
    const std::string table = f.inWorld ? "[world]" : "[rules]";
    // Large top zones, so that the largest map still has few of them.
    const std::string others =
        f.inWorld || std::string(f.key) == "top_zone_size" ? "" : "top_zone_size = 4096\n";
    auto text = [&](std::int64_t v) {
      return table + "\n" + others + f.key + " = " + std::to_string(v) + "\n";
    };
    Scenario s;
    std::string error;
    ASSERT_TRUE(parse(text(f.hi), s, error)) << error;
    EXPECT_EQ(s.world.rules().*f.member, f.hi);
    EXPECT_FALSE(parse(text(std::int64_t{f.hi} + 1), s, error));
    EXPECT_NE(error.find(refusal(f.key, table, f.lo, f.hi)), std::string::npos) << error;
  }
  const std::string group = "[[group]]\nname = \"G\"\n[[group.units]]\ntype = \"Foot\"\n";
  for (const UnitField& f : UnitFields) {
    if (!f.key || f.kind != UnitField::Kind::Integer) continue;
    SCOPED_TRACE(f.key);
    const std::string building = std::string(f.key) == "capacity" ? "building = true\n" : "";
    Scenario s;
    std::string error;
    ASSERT_TRUE(parse(group + building + f.key + " = " + std::to_string(f.hi), s, error)) << error;
    ASSERT_EQ(s.world.units().size(), 1u);
    EXPECT_EQ(f.get(s.world.units()[0]), f.hi);
    EXPECT_FALSE(parse(group + building + f.key + " = " + std::to_string(f.hi + 1), s, error));
    EXPECT_NE(error.find(refusal(f.key, "[[group]] \"G\" units", f.lo, f.hi)), std::string::npos)
        << error;
  }
  for (const ZoneField& f : ZoneFields) {
    SCOPED_TRACE(f.key);
    const std::string zone = "[[zone]]\nname = \"Z\"\nradius = 5\n";
    const std::string key = std::string(f.key) == "radius" ? "" : f.key;
    auto text = [&](std::int64_t v) {
      return key.empty() ? "[[zone]]\nname = \"Z\"\nradius = " + std::to_string(v) + "\n"
                         : zone + key + " = " + std::to_string(v) + "\n";
    };
    Scenario s;
    std::string error;
    ASSERT_TRUE(parse(text(f.hi), s, error)) << error;
    EXPECT_EQ(f.get(s.world.zones().at(0)), f.hi);
    EXPECT_FALSE(parse(text(f.hi + 1), s, error));
    EXPECT_NE(error.find(refusal(f.key, "[[zone]]", f.lo, f.hi)), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace gamehost
