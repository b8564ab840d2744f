// Outputs of a run (--trace, --save-at) that gamehost must refuse: an input of the same run,
// another output, or anything that is not a regular file. Each gets one line and exit code 1,
// and what was there stays as it was. A save cut off by a full disk leaves the old save whole.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>

#include "refusal.h"

namespace {

using gamehost::testing::ExpectRefusal;
using gamehost::testing::Gamehost;
using gamehost::testing::PartialFiles;
using gamehost::testing::ProcessResult;
using gamehost::testing::ReadFile;
using gamehost::testing::RunProcess;
using gamehost::testing::ScratchDir;

// Enough units that a save is far larger than what the run prints.
const char* ProbeMap = R"toml(ticks = 12
[[group]]
name = "Player0"
[[group.units]]
type = "Foot"
count = 2000
)toml";

class Outputs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    scenario = dir.Write("probe.toml", ProbeMap);
    module = dir.File("probe.so");
    std::filesystem::copy_file(PROBE_MODULE, module);
    save = dir.File("old.save");
    ProcessResult r = Gamehost({"run", module, "--scenario", scenario, "--save-at", "3", save});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  std::vector<std::string> Run(std::vector<std::string> more) {
    std::vector<std::string> args = {"run", module, "--scenario", scenario};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  ScratchDir dir;
  std::string scenario, module, save;
};

TEST_F(Outputs, NeverReplaceAnInputNorAnythingButAFile) {
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = dir.File("link.save");
  std::filesystem::create_symlink(save, link);
  const std::string dangling = dir.File("dangling.save");
  std::filesystem::create_symlink(dir.File("nowhere"), dangling);
  const std::string hardLink = dir.File("hard.toml");
  std::filesystem::create_hard_link(scenario, hardLink);
  const std::string folder = dir.File("folder");
  std::filesystem::create_directory(folder);
  // A device of its own (the null device's numbers), so that a fault here harms no real one.
  const std::string device = dir.File("device");
  const bool haveDevice = mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  const std::string sameTwice = dir.File("both.txt");

  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string path;     // the output the line names
    std::string problem;  // what it says
    std::vector<std::string> untouched;
  } cases[] = {
      {"the transcript onto the saved game it goes on from",
       Run({"--load", save, "--trace", save}),
       save,
       "the run reads this file",
       {save}},
      {"the transcript onto the module file",
       Run({"--trace", module}),
       module,
       "the run reads this file",
       {module}},
      {"the saved game onto the scenario",
       Run({"--save-at", "5", scenario}),
       scenario,
       "the run reads this file",
       {scenario}},
      {"the saved game onto the scenario by another name",
       Run({"--save-at", "5", dir.File("./probe.toml")}),
       dir.File("./probe.toml"),
       "the run reads this file",
       {scenario}},
      {"the saved game onto a hard link of the scenario",
       Run({"--save-at", "5", hardLink}),
       hardLink,
       "the run reads this file",
       {scenario, hardLink}},
      {"the transcript and the saved game in one file",
       Run({"--trace", sameTwice, "--save-at", "5", sameTwice}),
       sameTwice,
       "the transcript and the saved game would be one file",
       {}},
      {"the saved game onto a named pipe",
       Run({"--save-at", "5", fifo}),
       fifo,
       "it is a named pipe, not a regular file",
       {fifo}},
      {"the transcript onto a named pipe",
       Run({"--trace", fifo}),
       fifo,
       "it is a named pipe",
       {fifo}},
      {"the saved game through a link",
       Run({"--save-at", "5", link}),
       link,
       "it is a symbolic link",
       {link, save}},
      {"the transcript through a link",
       Run({"--trace", link}),
       link,
       "it is a symbolic link",
       {link, save}},
      {"the saved game through a link to nowhere",
       Run({"--save-at", "5", dangling}),
       dangling,
       "it is a symbolic link",
       {dangling, dir.File("nowhere")}},
      {"the transcript onto a folder",
       Run({"--trace", folder}),
       folder,
       "it is a folder",
       {folder}},
      {"the saved game onto a device",
       Run({"--save-at", "5", device}),
       device,
       "it is a device",
       {device}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.path == device && !haveDevice) continue;  // making a device node needs root
    std::vector<std::string> untouched = c.untouched;
    untouched.push_back(module);
    untouched.push_back(scenario);
    ExpectRefusal(c.args, {c.path + ": " + c.problem}, untouched);
    EXPECT_EQ(PartialFiles(dir.path()), std::vector<std::string>{});
  }
  EXPECT_FALSE(std::filesystem::exists(sameTwice));
}

// A save that the file size limit cuts off is one line; the old save stays whole, and no
// partial file is left beside it.
TEST_F(Outputs, ACutOffSaveLeavesTheOldOneWhole) {
  const std::string before = ReadFile(save);
  ASSERT_GT(before.size(), 40u * 1024) << "the save must be larger than the limit below";
  ProcessResult r = RunProcess({"/bin/sh", "-c", "ulimit -f 40 && exec \"$0\" \"$@\"", GAMEHOST_EXE,
                                "run", module, "--scenario", scenario, "--save-at", "5", save});
  EXPECT_TRUE(r.exited) << "ended by signal " << r.signal;
  EXPECT_EQ(r.exitCode, 1) << r.err;
  ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
  EXPECT_NE(r.err.find(save + ": cannot write the file"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(save), before);
  EXPECT_EQ(PartialFiles(dir.path()), std::vector<std::string>{});
}

// A save replaces the regular file that was there, and leaves nothing else beside it.
TEST_F(Outputs, ASaveReplacesTheOldOne) {
  const std::string before = ReadFile(save);
  ProcessResult r = Gamehost(Run({"--save-at", "7", save}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string after = ReadFile(save);
  EXPECT_NE(after, before);
  EXPECT_NE(after.find("\ntick 7 "), std::string::npos);
  EXPECT_EQ(PartialFiles(dir.path()), std::vector<std::string>{});
}

}  // namespace
