// Saved games, in the host itself: a game saved after a tick and loaded into a freshly loaded
// module goes on exactly as the unbroken game does.
#include "game/save_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <sstream>

#include "module_harness.h"
#include "subprocess.h"
#include "world/world_fields.h"

namespace gamehost {
namespace {

using testing::ModuleHarness;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

// Two armies that meet and fight while one is on the move, reinforcements and a trigger change:
// a world with dead units, orders under way and a grown group.
const char* Skirmish = R"toml(
[world]
triggers = [0, 5]
time_per_tick = 3
[rules]
combat_period = 5
[data]
unit_types = ["Foot", "Horse"]
[[zone]]
name = "Zone1"
x = 1200
y = 1000
radius = 150
[[group]]
name = "Player0"
nation = 0
[[group.units]]
type = "Foot"
count = 20
x = 1000
y = 1000
columns = 5
strength = 30
speed = 3
[[group]]
name = "Player1"
nation = 1
[[group.units]]
type = "Horse"
count = 15
x = 1300
y = 1000
columns = 5
strength = 30
attack = 7
[[event]]
tick = 1
order = "Player0"
x = 1500
y = 1050
[[event]]
tick = 10
trigger = 5
value = 0
[[event]]
tick = 20
add = "Player1"
[[event.units]]
type = "Horse"
count = 4
x = 1600
y = 1000
)toml";

// The transcript lines of the ticks after tick.
std::vector<std::string> LinesAfter(const std::vector<std::string>& lines, std::int64_t tick) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.compare(0, 5, "load ") != 0 && std::stoll(l) > tick) out.push_back(l);
  return out;
}

TEST(SaveGame, AGameLoadedIntoAFreshModuleGoesOnAsTheUnbrokenOne) {
  ScratchDir dir;
  const std::string save = dir.File("after60.save");
  std::vector<std::string> unbroken;
  {
    ModuleHarness h(PROBE_MODULE, Skirmish);
    ASSERT_TRUE(h.ok()) << h.error();
    h.Tick(60);
    std::string error;
    ASSERT_TRUE(SaveGame(h.session(), save, error)) << error;
    h.Tick(60);
    unbroken = LinesAfter(h.TakeLines(), 60);
    // The battle moved on after the save: some fell, the rest stand where they fought.
    EXPECT_LT(h.world().GroupCount(h.GroupIndex("Player1")), 19);
  }
  ModuleHarness loaded(PROBE_MODULE, Skirmish);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  std::string error;
  ASSERT_TRUE(LoadGame(loaded.session(), save, error)) << error;
  EXPECT_EQ(loaded.world().tick(), 60);
  EXPECT_EQ(loaded.world().time(), 180);
  loaded.Tick(60);
  std::vector<std::string> after = LinesAfter(loaded.TakeLines(), 60);
  ASSERT_FALSE(unbroken.empty());
  // The probe shows its registered tick count and running sum: restored, they go on from 60.
  EXPECT_NE(std::find(after.begin(), after.end(), "61 ShowCentralText(\"#COUNT\", 61)"),
            after.end());
  EXPECT_EQ(after, unbroken);
}

TEST(SaveGame, ASavedWorldReadsBackWhole) {
  ScratchDir dir;
  const std::string first = dir.File("first.save"), second = dir.File("second.save");
  std::string error;
  World saved;
  {
    ModuleHarness h(PROBE_MODULE, Skirmish);
    ASSERT_TRUE(h.ok()) << h.error();
    h.Tick(45);
    ASSERT_TRUE(SaveGame(h.session(), first, error)) << error;
    saved = h.world();
  }
  ModuleHarness h(PROBE_MODULE, Skirmish);
  ASSERT_TRUE(h.ok()) << h.error();
  ASSERT_TRUE(LoadGame(h.session(), first, error)) << error;
  ASSERT_TRUE(SaveGame(h.session(), second, error)) << error;
  EXPECT_EQ(ReadFile(second), ReadFile(first));

  const World& w = h.world();
  EXPECT_EQ(w.tick(), saved.tick());
  EXPECT_EQ(w.triggers(), saved.triggers());
  EXPECT_EQ(w.unitTypes(), saved.unitTypes());
  EXPECT_TRUE(w.dataListed());
  EXPECT_EQ(w.typeEnabled(), saved.typeEnabled());
  EXPECT_EQ(w.initialUpgrades(), saved.initialUpgrades());
  EXPECT_EQ(w.typeEnabled().size(), 1u);
  EXPECT_EQ(w.initialUpgrades().size(), 1u);
  ASSERT_EQ(w.units().size(), saved.units().size());
  int dead = 0, underOrders = 0;
  for (std::size_t i = 0; i < w.units().size(); ++i) {
    SCOPED_TRACE("unit " + std::to_string(i + 1));
    EXPECT_EQ(w.units()[i].x, saved.units()[i].x);
    EXPECT_EQ(w.units()[i].y, saved.units()[i].y);
    EXPECT_EQ(w.units()[i].strength, saved.units()[i].strength);
    EXPECT_EQ(w.units()[i].alive, saved.units()[i].alive);
    EXPECT_EQ(w.units()[i].engaged, saved.units()[i].engaged);
    dead += !w.units()[i].alive;
    underOrders += w.units()[i].hasOrder;
  }
  ASSERT_EQ(w.groups().size(), saved.groups().size());
  for (std::size_t g = 0; g < w.groups().size(); ++g)
    EXPECT_EQ(w.groups()[g].units, saved.groups()[g].units);
  // The file held a world worth checking.
  EXPECT_GT(dead, 0);
  EXPECT_GT(underOrders, 0);
  EXPECT_EQ(w.units().size(), 39u);
}

// The saved text with the first line of a record changed, token by token (0 is the record's
// name), and a checksum that fits again: what a person or a program outside could write.
struct TokenEdit {
  std::size_t token;
  std::string value;
};

std::string Resealed(const std::string& saved, const std::string& record,
                     const std::vector<TokenEdit>& edits) {
  std::string body = saved.substr(0, saved.rfind("\nend "));
  std::istringstream in(body);
  std::string out, line;
  bool done = false;
  while (std::getline(in, line)) {
    std::vector<std::string> tokens;
    std::istringstream words(line);
    for (std::string w; words >> w;) tokens.push_back(w);
    if (!done && !tokens.empty() && tokens[0] == record) {
      for (const TokenEdit& e : edits) tokens.at(e.token) = e.value;
      line.clear();
      for (const std::string& t : tokens) line += (line.empty() ? "" : " ") + t;
      done = true;
    }
    out += (out.empty() ? "" : "\n") + line;
  }
  EXPECT_TRUE(done) << "no record " << record;
  return SealedSave(out);
}

// Each of these would divide by zero or overflow once the loaded game goes on.
TEST(SaveGame, RefusesValuesTheWorldCannotPlayThoughTheChecksumFits) {
  struct Case {
    const char* name;
    const char* record;
    std::vector<TokenEdit> edits;
    bool loads;
  } cases[] = {
      {"unchanged, resealed", "u", {}, true},
      {"a unit of negative speed standing on its order",
       "u",
       {{3, "1000"}, {4, "1000"}, {8, "-1"}, {10, "1"}, {11, "1000"}, {12, "1000"}},
       false},
      {"a unit far off the map", "u", {{3, "-2000000000"}, {10, "1"}, {11, "2000000000"}}, false},
      {"a zone far off the map", "z", {{2, "-2147483648"}}, false},
      {"a strength above the full strength", "u", {{5, "2147483000"}, {6, "2147483647"}}, false},
      {"a game time that runs backward", "rules", {{1, "-100000"}}, false},
      {"top zones past 32 bits", "rules", {{8, "1"}, {9, "2147483647"}}, false},
  };
  ScratchDir dir;
  const std::string save = dir.File("good.save");
  {
    ModuleHarness h(PROBE_MODULE, Skirmish);
    ASSERT_TRUE(h.ok()) << h.error();
    h.Tick(30);
    std::string error;
    ASSERT_TRUE(SaveGame(h.session(), save, error)) << error;
  }
  const std::string saved = ReadFile(save);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string crafted = dir.File("crafted.save");
    WriteFile(crafted, Resealed(saved, c.record, c.edits));
    ModuleHarness h(PROBE_MODULE, Skirmish);
    ASSERT_TRUE(h.ok()) << h.error();
    std::string error;
    const bool loaded = LoadGame(h.session(), crafted, error);
    EXPECT_EQ(loaded, c.loads) << error;
    if (loaded != c.loads) continue;
    if (c.loads) {
      h.Tick(5);
      EXPECT_EQ(h.world().tick(), 35);
    } else {
      EXPECT_EQ(error, crafted + ": not a saved game, or damaged");
      EXPECT_EQ(h.world().tick(), 0);  // nothing of the file was taken
    }
  }
}

// Every field of the rules, of a unit and of a zone is held to its bounds when a game is loaded:
// one past them is refused, its largest value taken.
TEST(SaveGame, EveryFieldIsHeldToItsBoundsOnLoad) {
  ScratchDir dir;
  const std::string save = dir.File("good.save");
  std::size_t units = 0;
  {
    ModuleHarness h(PROBE_MODULE, Skirmish);
    ASSERT_TRUE(h.ok()) << h.error();
    h.Tick(30);
    units = h.world().units().size();
    std::string error;
    ASSERT_TRUE(SaveGame(h.session(), save, error)) << error;
  }
  const std::string saved = ReadFile(save);
  struct Edit {
    std::string name, record;
    std::size_t token;
    std::int64_t value;
    bool loads;
  };
  std::vector<Edit> edits;
  for (std::size_t i = 0; i < std::size(RuleFields); ++i) {
    const RuleField& f = RuleFields[i];
    edits.push_back({f.key, "rules", i + 1, std::int64_t{f.hi} + 1, false});
    edits.push_back({f.key, "rules", i + 1, std::int64_t{f.lo} - 1, false});
  }
  for (std::size_t i = 0; i < std::size(UnitFields); ++i) {
    const UnitField& f = UnitFields[i];
    const std::string name = "unit field " + std::to_string(i);
    if (f.kind == UnitField::Kind::UnitNumber) {
      edits.push_back({name, "u", i + 1, static_cast<std::int64_t>(units) + 1, false});
      edits.push_back({name, "u", i + 1, -1, false});
    } else {
      edits.push_back({name, "u", i + 1, f.hi + 1, false});
      edits.push_back({name, "u", i + 1, f.lo - 1, false});
    }
  }
  for (std::size_t i = 0; i < std::size(ZoneFields); ++i) {
    edits.push_back({ZoneFields[i].key, "z", i + 2, ZoneFields[i].hi + 1, false});
    edits.push_back({ZoneFields[i].key, "z", i + 2, ZoneFields[i].lo - 1, false});
  }
  // Within the bounds: the largest full strength, and a unit inside the last unit.
  edits.push_back({"largest full strength", "u", 6, MaxStrength, true});
  edits.push_back({"the last unit's number", "u", 18, static_cast<std::int64_t>(units), true});
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name + " = " + std::to_string(e.value));
    const std::string crafted = dir.File("crafted.save");
    WriteFile(crafted, Resealed(saved, e.record, {{e.token, std::to_string(e.value)}}));
    ModuleHarness h(PROBE_MODULE, Skirmish);
    ASSERT_TRUE(h.ok()) << h.error();
    std::string error;
    EXPECT_EQ(LoadGame(h.session(), crafted, error), e.loads) << error;
  }
}

// A second save to the same file replaces the first, on every platform.
TEST(SaveGame, SavingAgainReplacesTheEarlierSave) {
  ScratchDir dir;
  const std::string save = dir.File("game.save");
  std::string error;
  {
    ModuleHarness h(PROBE_MODULE, Skirmish);
    ASSERT_TRUE(h.ok()) << h.error();
    h.Tick(5);
    ASSERT_TRUE(SaveGame(h.session(), save, error)) << error;
    h.Tick(5);
    ASSERT_TRUE(SaveGame(h.session(), save, error)) << error;
  }
  ModuleHarness loaded(PROBE_MODULE, Skirmish);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  ASSERT_TRUE(LoadGame(loaded.session(), save, error)) << error;
  EXPECT_EQ(loaded.world().tick(), 10);
}

}  // namespace
}  // namespace gamehost
