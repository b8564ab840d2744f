// Saved games that gamehost must refuse: each gets one line naming the file and the problem,
// exit code 1, and the save stays as it was. The crafted ones carry a fresh checksum, as a file
// altered on purpose would: the reader itself must hold every count and number to what the world
// can play.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "game/save_game.h"
#include "refusal.h"

namespace {

using gamehost::testing::ExpectRefusal;
using gamehost::testing::Gamehost;
using gamehost::testing::ProcessResult;
using gamehost::testing::ReadFile;
using gamehost::testing::ScratchDir;

const char* ProbeMap = R"toml(ticks = 12
[[zone]]
name = "Zone1"
radius = 50
[[zone]]
name = "Zone2"
radius = 50
[[group]]
name = "Player0"
[[group.units]]
type = "Foot"
count = 3
)toml";

// The checksum line of a save, made again over the text before it.
std::string Resealed(const std::string& text) {
  return gamehost::SealedSave(text.substr(0, text.rfind("\nend ")));
}

// The text with its first `from` replaced by `to`; the test fails if there is none.
std::string Changed(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at == std::string::npos) return text;
  return text.substr(0, at) + to + text.substr(at + from.size());
}

class SaveFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    scenario = dir.Write("probe.toml", ProbeMap);
    ProcessResult r = Gamehost(
        {"run", PROBE_MODULE, "--scenario", scenario, "--save-at", "5", dir.File("probe.save")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    save = ReadFile(dir.File("probe.save"));
    ASSERT_NE(save.find("\nu 0 0 0 0 100 100 10 2 1 0 0 0 0 0 0 0 0 0 0 0\n"), std::string::npos)
        << save;
  }
  std::string Crafted(const std::string& name, const std::string& from, const std::string& to) {
    return dir.Write(name, Resealed(Changed(save, from, to)));
  }
  std::vector<std::string> Load(const std::string& file, const std::string& map = {}) {
    return {"run", PROBE_MODULE, "--scenario", map.empty() ? scenario : map, "--load", file};
  }

  ScratchDir dir;
  std::string scenario, save;
};

TEST_F(SaveFiles, RefusedWithOneLineNamingTheProblem) {
  const std::string damaged = "not a saved game, or damaged";
  const std::string otherMap =
      dir.Write("other_map.toml", Changed(ProbeMap, "name = \"Zone1\"", "name = \"Zone5\""));
  const std::string fewerZones = dir.Write(
      "fewer_zones.toml", Changed(ProbeMap, "[[zone]]\nname = \"Zone2\"\nradius = 50\n", ""));
  const std::string folder = dir.File("folder");
  std::filesystem::create_directory(folder);
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string file;
    std::string problem;
  } cases[] = {
      {"a count of units that the file cannot hold",
       Load(Crafted("many.save", "\nunits 3\n", "\nunits 20000000\n")), dir.File("many.save"),
       damaged},
      {"an occupants' attack near 2^63",
       Load(Crafted("attack.save", "\nu 0 0 0 0 100 100 10 2 1 0 0 0 0 0 0 0 0",
                    "\nu 0 0 0 0 100 100 10 2 1 0 0 0 0 0 0 0 9223372036854775000")),
       dir.File("attack.save"), damaged},
      {"a difficulty out of range",
       Load(Crafted("hard.save", "\nnation 0 0\n", "\nnation 0 1000\n")), dir.File("hard.save"),
       damaged},
      {"a local nation out of range",
       Load(Crafted("nation.save", "\nnation 0 0\n", "\nnation 300 0\n")), dir.File("nation.save"),
       damaged},
      {"a negative game time", Load(Crafted("time.save", "\ntick 5 5\n", "\ntick 5 -5\n")),
       dir.File("time.save"), damaged},
      {"a coordinate past 32 bits",
       Load(Crafted("wide.save", "\nu 0 0 20 0 ", "\nu 0 0 4294967316 0 ")), dir.File("wide.save"),
       damaged},
      {"a number past 64 bits",
       Load(Crafted("huge.save", "\nu 0 0 20 0 ", "\nu 0 0 99999999999999999999 0 ")),
       dir.File("huge.save"), damaged},
      {"a unit type the game data lacks",
       Load(Crafted("type.save", "\nu 0 0 20 0 ", "\nu 0 7 20 0 ")), dir.File("type.save"),
       damaged},
      {"a save of another map", Load(dir.Write("probe2.save", save), otherMap),
       dir.File("probe2.save"),
       "the game was saved on another map: its zone \"Zone1\" is zone \"Zone5\" in this scenario"},
      {"a save with a zone the scenario lacks", Load(dir.Write("probe3.save", save), fewerZones),
       dir.File("probe3.save"),
       "the game was saved on another map: its zone \"Zone2\" is not in this scenario"},
      {"a module name that holds a line break and an escape",
       Load(Crafted("name.save", "\nmodule 5:probe\n", "\nmodule 11:pro\nbe\x1b[31m\n")),
       dir.File("name.save"), "this game was saved by module pro\\nbe\\x1b[31m, not probe"},
      {"a saved reference to a group the saved game lacks",
       Load(Crafted("ref.save", "\nvar 8 000000000100007e\n", "\nvar 8 050000000100007e\n")),
       dir.File("ref.save"),
       "saved variable #2 holds a reference to group #5, which the saved game lacks"},
      {"an empty file", Load(dir.Write("empty.save", "")), dir.File("empty.save"),
       "not a saved game, or cut short"},
      {"a folder", Load(folder), folder, "it is a folder, not a saved game"},
      {"a device", Load("/dev/zero"), "/dev/zero", "it is not a regular file, not a saved game"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefusal(c.args, {c.file + ": " + c.problem}, {c.file, scenario});
  }
}

// A count resealed into a save is refused before anything of that size is made: the run never
// holds more than a small host does.
TEST_F(SaveFiles, ALargeCountIsRefusedBeforeItIsAllocated) {
  const std::string many = Crafted("many.save", "\nunits 3\n", "\nunits 20000000\n");
  ProcessResult r = Gamehost(Load(many));
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_LT(r.peakMemoryKb, 300 * 1024) << "20 million units were made before the refusal";
}

// The untouched save still loads: the checks refuse only what the world cannot play.
TEST_F(SaveFiles, TheSaveItselfStillLoads) {
  const std::string resealed = dir.Write("resealed.save", Resealed(save));
  ASSERT_EQ(ReadFile(resealed), save);
  ProcessResult r = Gamehost(Load(resealed));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("going on from the game saved after tick 5"), std::string::npos) << r.out;
}

}  // namespace
