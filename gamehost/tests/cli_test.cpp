// The gamehost executable as a person runs it: bad input of every kind is one line on stderr and
// a nonzero exit, never a crash; help works; saved games carry a module's variables.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "subprocess.h"

namespace {

using gamehost::testing::AsUnprivilegedUser;
using gamehost::testing::ProcessResult;
using gamehost::testing::ReadFile;
using gamehost::testing::RunProcess;
using gamehost::testing::ScratchDir;
using gamehost::testing::WriteFile;

// The raw string keeps the TOML's own double quotes unescaped; the apostrophe in the name goes
// through too. Other tests depend on the 12 ticks: the save at tick 13 must be refused, and a game
// resumed after tick 7 must have five ticks left.
const char* ProbeMap = R"toml(name = "probe's battle"
ticks = 12
[[group]]
name = "Player0"
nation = 0
[[group.units]]
type = "Foot"
count = 3
)toml";

// The vector is taken by value, so putting the executable in front changes only this copy. Callers
// pass just the arguments that follow the program name.
ProcessResult Gamehost(std::vector<std::string> args) {
  args.insert(args.begin(), GAMEHOST_EXE);
  return RunProcess(args);
}

// The lines of a transcript after tick.
std::vector<std::string> TraceAfter(const std::string& path, long tick) {
  std::vector<std::string> out;
  // Lines starting with "load " carry no tick and are skipped before std::stol reads the leading
  // number. With tick 7, "8 ShowCentralText(...)" gives 8 and is kept, while a line for tick 7 is
  // dropped. Any other line that does not begin with a number, even an empty one, makes std::stol
  // throw and fails the test.
  for (const std::string& l : ProcessResult::SplitLines(ReadFile(path)))
    if (l.compare(0, 5, "load ") != 0 && std::stol(l) > tick) out.push_back(l);
  return out;
}

// Prepares one good scenario and a set of bad inputs derived from real files. GoogleTest builds a
// new fixture object for each test, so each has its own folder and may change permissions or add
// files without disturbing another.
class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on these
    // files being there.
    ASSERT_FALSE(dir.path().empty());
    notes = dir.Write("notes.txt", "not a module, just words\n");
    scenario = dir.Write("probe.toml", ProbeMap);
    // A copy of the probe under another name is another module as far as saves go.
    other = dir.File("other.so");
    std::filesystem::copy_file(PROBE_MODULE, other);
    // The bad saves are made from a real one, so that each differs from a save the host wrote in
    // just one respect.
    ProcessResult saved = Gamehost(
        {"run", PROBE_MODULE, "--scenario", scenario, "--save-at", "5", dir.File("probe.save")});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    std::string text = ReadFile(dir.File("probe.save"));
    // Makes sure there is something to cut and alter: the half-length cut is then at least 50
    // characters and the middle index is in range.
    ASSERT_GT(text.size(), 100u);
    truncated = dir.Write("truncated.save", text.substr(0, text.size() / 2));
    std::string altered = text;
    // Writes '1' in the middle, or '2' if a '1' is there already, so the byte is sure to change
    // while the length stays the same. That sets this case apart from the truncated save.
    altered[altered.size() / 2] = altered[altered.size() / 2] == '1' ? '2' : '1';
    damaged = dir.Write("damaged.save", altered);
    // Same scenario and same save tick as the probe's own save, so the module is what tells the
    // two apart.
    ProcessResult otherSaved =
        Gamehost({"run", other, "--scenario", scenario, "--save-at", "5", dir.File("other.save")});
    ASSERT_EQ(otherSaved.exitCode, 0) << otherSaved.err;
  }

  // Declared before the paths, which all lead into this folder or are filled from it in SetUp.
  ScratchDir dir;
  std::string notes, scenario, other, truncated, damaged;
};

TEST_F(BadInput, OneLineNamingTheFileAndTheProblem) {
  const std::string probe = PROBE_MODULE;
  // The rows call dir.Write while the table is being built, so every broken scenario is on disk
  // before the first run.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // For scenario errors this also holds the line number: in range.toml, x = 70000 is the fourth
    // line, so the message must contain the path followed by ":4:".
    std::string file;     // the file the line names, if any
    std::string problem;  // what it says is wrong
  } cases[] = {
      {"missing module file",
       {"run", dir.File("absent.so"), "--scenario", scenario},
       dir.File("absent.so"),
       "No such file"},
      {"a folder as the module",
       {"run", dir.File(""), "--scenario", scenario},
       dir.File(""),
       "folder"},
      {"a text file as the module",
       {"run", notes, "--scenario", scenario},
       notes,
       "not a loadable module"},
      {"a library without the exports",
       {"run", PLAIN_LIBRARY, "--scenario", scenario},
       PLAIN_LIBRARY,
       "does not export OnInit"},
      {"a module that needs a host function the host lacks",
       {"run", LACKING_HOST_MODULE, "--scenario", scenario},
       LACKING_HOST_MODULE,
       "it needs the host function SummonReinforcements, which this host lacks"},
      {"missing scenario file",
       {"run", probe, "--scenario", dir.File("absent.toml")},
       dir.File("absent.toml"),
       "cannot read"},
      {"a scenario that does not parse",
       {"run", probe, "--scenario", dir.Write("broken.toml", "[world]\nlocal_nation = = 1\n")},
       dir.File("broken.toml") + ":2:",
       ""},
      {"an unknown key",
       {"run", probe, "--scenario", dir.Write("unknown.toml", "[world]\ncolour = 3\n")},
       dir.File("unknown.toml") + ":2:",
       "unknown key 'colour'"},
      {"a value of the wrong type",
       {"run", probe, "--scenario",
        dir.Write("type.toml", "ticks = 5\n[world]\nlocal_nation = \"one\"\n")},
       dir.File("type.toml") + ":3:",
       "must be an integer"},
      {"a value out of range",
       {"run", probe, "--scenario",
        dir.Write("range.toml", "[[zone]]\nname = \"Z\"\nradius = 100\nx = 70000\n")},
       dir.File("range.toml") + ":4:",
       "must be from 0 to 65535"},
      {"a truncated save",
       {"run", probe, "--scenario", scenario, "--load", truncated},
       truncated,
       "not a saved game"},
      {"a damaged save",
       {"run", probe, "--scenario", scenario, "--load", damaged},
       damaged,
       "damaged"},
      {"a save of another module",
       {"run", probe, "--scenario", scenario, "--load", dir.File("other.save")},
       dir.File("other.save"),
       "saved by module other, not probe"},
      {"a missing save",
       {"run", probe, "--scenario", scenario, "--load", dir.File("absent.save")},
       dir.File("absent.save"),
       "cannot read"},
      {"a transcript that cannot be created",
       {"run", probe, "--scenario", scenario, "--trace", dir.File("no/such/folder/trace.txt")},
       dir.File("no/such/folder/trace.txt"),
       "cannot create"},
      {"no module named", {"run"}, "", "MODULE is required"},
      {"a tick count out of range", {"run", probe, "--ticks", "-5"}, "", "--ticks"},
      {"a save tick of 0",
       {"run", probe, "--save-at", "0", dir.File("x.save")},
       "",
       "--save-at: TICK: must be from 1 to 100000000, not 0"},
      {"a save tick with more after the number",
       {"run", probe, "--scenario", scenario, "--save-at", "5x", dir.File("x.save")},
       "",
       "'5x' is not a whole number in decimal digits"},
      {"a save tick that the game never reaches",
       {"run", probe, "--scenario", scenario, "--save-at", "13", dir.File("late.save")},
       dir.File("late.save"),
       "nothing would be saved: the run ends after tick 12 at most, before tick 13"},
  };
  for (const Case& c : cases) {
    // Adds the case's name to any failure below, since all the cases share the same checks.
    SCOPED_TRACE(c.name);
    ProcessResult r = Gamehost(c.args);
    // A crash would also give no clean exit code, so ending by a signal is checked apart from the
    // code itself.
    EXPECT_TRUE(r.exited) << "ended by signal " << r.signal;
    EXPECT_NE(r.exitCode, 0);
    std::vector<std::string> lines = r.ErrLines();
    // Fatal because lines[0] is read next. A failure here ends the whole test, and the cases after
    // it are not run.
    ASSERT_EQ(lines.size(), 1u) << r.err;
    // Searching backwards from position 0 can match only at the very start, so a prefix further
    // along the line does not count.
    EXPECT_EQ(lines[0].rfind("gamehost: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.file), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.problem), std::string::npos) << lines[0];
  }
}

// Played by an unprivileged user, whom a file's permissions bind. The host and the modules are
// copied into the scratch folder, opened to that user, so that the build's own folder need not
// be; the readable copy shows that only the permission differs.
TEST_F(BadInput, AnUnreadableModuleFile) {
  namespace fs = std::filesystem;
  // Others need execute permission on the folder to reach the files inside it, and read permission
  // to list it.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const std::string host = dir.File("gamehost");
  fs::copy_file(GAMEHOST_EXE, host);
  ASSERT_EQ(chmod(host.c_str(), 0755), 0);
  const std::string readable = dir.File("readable.so"), locked = dir.File("locked.so");
  for (const std::string& module : {readable, locked}) fs::copy_file(PROBE_MODULE, module);
  ASSERT_EQ(chmod(readable.c_str(), 0644), 0);
  // Mode 0 denies everyone but root, who is not bound by these bits; hence the run under another
  // user.
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  ASSERT_EQ(chmod(scenario.c_str(), 0644), 0);

  // This control run must succeed first. Without it, the failure below could come from the host
  // copy, the folder or the scenario instead of the locked module.
  ProcessResult played =
      RunProcess(AsUnprivilegedUser({host, "run", readable, "--scenario", scenario}));
  ASSERT_EQ(played.exitCode, 0) << "the unprivileged user cannot play a readable module: "
                                << played.err;
  ProcessResult r = RunProcess(AsUnprivilegedUser({host, "run", locked, "--scenario", scenario}));
  EXPECT_TRUE(r.exited);
  EXPECT_NE(r.exitCode, 0);
  ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
  EXPECT_NE(r.err.find(locked), std::string::npos) << r.err;
}

TEST(Cli, HelpSaysHowToRun) {
  ProcessResult top = Gamehost({"--help"});
  EXPECT_EQ(top.exitCode, 0);
  EXPECT_NE(top.out.find("run"), std::string::npos) << top.out;
  ProcessResult run = Gamehost({"run", "--help"});
  EXPECT_EQ(run.exitCode, 0);
  // Each option is looked for separately, so a failure names the one missing from the help.
  for (const char* option : {"MODULE", "--scenario", "--trace", "--ticks", "--save-at", "--load"})
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

TEST(Cli, ACodeTheGameDataLacksIsOneWarningAndTheRunGoesOn) {
  ScratchDir dir;
  // ProbeMap ends with a newline, so [data] starts a line of its own and, as a top-level table,
  // ends the group's units. The std::string is needed because two C strings cannot be joined with
  // +.
  const std::string scenario =
      dir.Write("no_horse.toml", std::string(ProbeMap) +
                                     "[data]\nunit_types = [\"Foot\"]\nupgrades = [\"Drill\"]\n");
  ProcessResult r = Gamehost({"run", PROBE_MODULE, "--scenario", scenario});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Comparing the whole list checks the wording and also that nothing else was written to stderr.
  EXPECT_EQ(r.ErrLines(),
            std::vector<std::string>{"gamehost: warning: the module registers unit type \"Horse\", "
                                     "which the scenario's game data lacks"});
  // Tick 12 is the scenario's last, so the warning did not cut the game short.
  EXPECT_NE(r.out.find("no outcome after tick 12"), std::string::npos) << r.out;
}

// The probe shows its registered tick count and running sum each tick: after a load, they go
// on from where the save left them.
TEST(Cli, ASavedGameCarriesTheModulesVariables) {
  ScratchDir dir;
  const std::string scenario = dir.Write("probe.toml", ProbeMap);
  // The reference: the same game played through without a save, against which the resumed one is
  // compared.
  ProcessResult unbroken =
      Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--trace", dir.File("whole.trace")});
  ASSERT_EQ(unbroken.exitCode, 0) << unbroken.err;
  // Stops at the very tick it saves, so ticks 8 to 12 can come only from the second process, which
  // has nothing but the save file to go on from.
  ProcessResult first = Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--ticks", "7",
                                  "--save-at", "7", dir.File("at7.save")});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ProcessResult rest = Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--load",
                                 dir.File("at7.save"), "--trace", dir.File("rest.trace")});
  ASSERT_EQ(rest.exitCode, 0) << rest.err;
  EXPECT_NE(rest.out.find("going on from the game saved after tick 7"), std::string::npos)
      << rest.out;
  std::vector<std::string> expected = TraceAfter(dir.File("whole.trace"), 7);
  // Ticks 8 to 12 are five ticks of three lines each, 15 in all. This also guards the index below
  // and keeps two empty transcripts from passing as equal.
  ASSERT_EQ(expected.size(), 5u * 3);
  // Pins the count to a known value, 8 on tick 8, so the comparison below cannot pass on two
  // transcripts that agree but are both wrong. A count that began again after the load would show
  // 1 here.
  EXPECT_EQ(expected[1], "8 ShowCentralText(\"#COUNT\", 8)");
  EXPECT_EQ(TraceAfter(dir.File("rest.trace"), 7), expected);
}

}  // namespace
