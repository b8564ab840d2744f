// Whole games of the real mission7 module file: the bundled scenarios end the mission's running
// state, and a game saved after the general attack plays on in a freshly loaded module. The
// bundled scenarios' outcomes, the module's heap use and its imports are held by the contract
// suite (scenarios/tests).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/save_game.h"
#include "module_harness.h"
#include "subprocess.h"

namespace {

using gamehost::MissionEvent;
using gamehost::testing::ModuleHarness;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Scenario(const char* name) {
  return ReadFile(std::string(MISSION7_SCENARIOS) + "/" + name);
}

// Plays until the first outcome or the tick limit, without a transcript.
const MissionEvent* PlayToOutcome(ModuleHarness& h, std::int64_t limit) {
  while (h.world().tick() < limit) {
    std::size_t before = h.host().events.size();
    h.Tick();
    for (std::size_t i = before; i < h.host().events.size(); ++i) {
      const MissionEvent& e = h.host().events[i];
      if (e.kind == MissionEvent::Kind::Victory || e.kind == MissionEvent::Kind::Defeat) return &e;
    }
  }
  return nullptr;
}

// Each outcome clears trigger 100, which keeps the mission's timers and outcome checks running.
TEST(Mission7Games, EveryBundledGameEndsTheMissionsRunningState) {
  const std::set<std::string> files = gamehost::testing::ScenarioFiles(MISSION7_SCENARIOS);
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    ModuleHarness h(MISSION7_MODULE, Scenario(file.c_str()));
    ASSERT_TRUE(h.ok()) << h.error();
    h.host().transcript.Off();
    h.Tick(60);
    ASSERT_EQ(h.world().triggers()[100], 1) << "the start step sets it";
    ASSERT_NE(PlayToOutcome(h, 60000), nullptr);
    EXPECT_EQ(h.world().triggers()[100], 0);
  }
}

// The opponent's side of the default game at work: its forts take units in, its producers fill
// the zone armies and the pool, and its leader has left its starting place.
TEST(Mission7Games, OpponentGarrisonsProducesAndMarchesInTheDefaultGame) {
  ModuleHarness h(MISSION7_MODULE, Scenario("default.toml"));
  ASSERT_TRUE(h.ok()) << h.error();
  h.host().transcript.Off();
  const gamehost::Group& leader =
      h.world().groups()[static_cast<std::size_t>(h.GroupIndex("Leader"))];
  const std::int32_t startX = h.world().units()[static_cast<std::size_t>(leader.units[0] - 1)].x;
  h.Tick(3000);
  int garrisoned = 0, produced = 0;
  for (const gamehost::Unit& u : h.world().units()) {
    garrisoned += u.alive && u.inside != 0;
    produced += u.type == h.world().FindUnitType("DelLut(DE)") ||
                u.type == h.world().FindUnitType("HurS15(HU)");
  }
  EXPECT_GT(garrisoned, 0);
  EXPECT_GT(produced, 0);
  ASSERT_FALSE(leader.units.empty());
  EXPECT_NE(h.world().units()[static_cast<std::size_t>(leader.units[0] - 1)].x, startX);
}

// The saved variables: twelve zone and attack groups, the pool, the target group, the two
// collectors, then Difficulty.
struct SavedState {
  std::vector<std::vector<gamehost::UnitId>> groups;
  std::vector<unsigned char> difficulty;
};

SavedState Saved(ModuleHarness& h) {
  SavedState s;
  const auto& vars = h.host().vars;
  EXPECT_EQ(vars.size(), 17u);
  for (std::size_t i = 0; i + 1 < vars.size(); ++i) {
    int g = h.host().GroupOf(reinterpret_cast<const HostObjectRef*>(vars[i].address));
    EXPECT_GE(g, 0) << "saved variable " << i << " names a group";
    s.groups.push_back(g < 0 ? std::vector<gamehost::UnitId>{}
                             : h.world().groups()[static_cast<std::size_t>(g)].units);
  }
  s.difficulty.assign(vars.back().address, vars.back().address + vars.back().size);
  return s;
}

TEST(Mission7Games, SavedGameAfterTheGeneralAttackGoesOnInAFreshModule) {
  // A folder of this run's own: another run on the machine saves, loads and removes the same
  // name at the same time.
  const gamehost::testing::ScratchDir scratch;
  ASSERT_FALSE(scratch.path().empty());
  const std::string path = scratch.File("after_attack.save");
  const std::string scenario = Scenario("defeat.toml");  // general attack at 19000
  SavedState before;
  {
    ModuleHarness h(MISSION7_MODULE, scenario);
    ASSERT_TRUE(h.ok()) << h.error();
    h.host().transcript.Off();
    h.Tick(20000);
    ASSERT_FALSE(h.host().HasOutcome());
    before = Saved(h);
    std::size_t attacking = 0;
    for (int i = 0; i < 6; ++i)
      attacking += before.groups[static_cast<std::size_t>(2 * i + 1)].size();
    EXPECT_GT(attacking, 50u) << "the attack groups hold the zone armies";
    EXPECT_GT(before.groups[12].size(), 0u) << "the pool";
    std::vector<gamehost::UnitId> army =
        h.world().groups()[static_cast<std::size_t>(h.GroupIndex("Army"))].units;
    EXPECT_EQ(std::set<gamehost::UnitId>(before.groups[13].begin(), before.groups[13].end()),
              std::set<gamehost::UnitId>(army.begin(), army.end()))
        << "the target group: what is left of the player's army";
    std::string error;
    ASSERT_TRUE(gamehost::SaveGame(h.session(), path, error)) << error;
  }
  ModuleHarness h(MISSION7_MODULE, scenario);
  ASSERT_TRUE(h.ok()) << h.error();
  h.host().transcript.Off();
  SavedState fresh = Saved(h);
  EXPECT_TRUE(fresh.groups[0].empty());
  EXPECT_EQ(fresh.difficulty, std::vector<unsigned char>(4, 0)) << "0 until the start step";
  std::string error;
  ASSERT_TRUE(gamehost::LoadGame(h.session(), path, error)) << error;
  SavedState after = Saved(h);
  EXPECT_EQ(after.groups, before.groups);
  EXPECT_EQ(after.difficulty, (std::vector<unsigned char>{3, 0, 0, 0}));
  EXPECT_EQ(h.world().tick(), 20000);
  const MissionEvent* outcome = PlayToOutcome(h, 60000);
  ASSERT_NE(outcome, nullptr);
  EXPECT_EQ(outcome->kind, MissionEvent::Kind::Defeat);
}

}  // namespace
