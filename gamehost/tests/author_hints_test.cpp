// The hints gamehost gives a module's author: keys that the scenario's [data] texts lack, zones
// registered and never entered, a mistyped option, and help by command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/hostile_keys.h"
#include "subprocess.h"

namespace {

using gamehost::testing::ProcessResult;
using gamehost::testing::RunProcess;
using gamehost::testing::ScratchDir;

// Runs the real executable with these arguments, in the test's own working folder. A run that
// lasts over 60 seconds is killed, which leaves exitCode at -1 and so fails the checks on it.
ProcessResult Gamehost(std::vector<std::string> args) {
  args.insert(args.begin(), GAMEHOST_EXE);
  return RunProcess(args, {}, 60);
}

// The extra text goes between the top-level keys and the group, so it may open tables of its own;
// it must end in a newline, or the [[group]] header would run on from its last line.
std::string Map(long ticks, const std::string& more = "") {
  return "name = \"a small map\"\nticks = " + std::to_string(ticks) + "\n" + more +
         "[[group]]\nname = \"Player0\"\n[[group.units]]\ntype = \"Foot\"\ncount = 3\n";
}

TEST(Texts, AKeyTheListLacksIsWarnedAboutOnce) {
  ScratchDir dir;
  const struct {
    const char* name;
    std::string data;
    std::vector<std::string> warnings;
  } cases[] = {
      {"no list: any key", "", {}},
      {"both listed", "[data]\ntexts = [\"#COUNT\", \"#SUM\"]\n", {}},
      {"one listed",
       "[data]\ntexts = [\"#COUNT\"]\n",
       {"gamehost: warning: the module shows message \"#SUM\", which the scenario's [data] texts "
        "lack"}},
      {"an empty list",
       "[data]\ntexts = []\n",
       {"gamehost: warning: the module shows message \"#COUNT\", which the scenario's [data] "
        "texts lack",
        "gamehost: warning: the module shows message \"#SUM\", which the scenario's [data] texts "
        "lack"}},
  };
  // A scenario without the key and one with an empty list differ: with no texts key nothing is
  // checked, while an empty list lacks every key the module shows. The warnings are compared as a
  // whole, so a repeated one or an extra line on stderr fails the case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The probe registers unit type "Horse", which the map lacks: texts alone list no game data.
    const std::string scenario = dir.Write("s.toml", Map(12, c.data));
    ProcessResult r = Gamehost({"run", PROBE_MODULE, "--scenario", scenario});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.ErrLines(), c.warnings);
    ProcessResult t = Gamehost({"test", PROBE_MODULE, scenario});
    // The test command words its warnings without the "gamehost: " prefix, so only the part from
    // "the module" on is looked for, after its own "warning: ".
    for (const std::string& w : c.warnings)
      EXPECT_NE(t.out.find("warning: " + w.substr(w.find("the module"))), std::string::npos)
          << t.out;
  }
}

TEST(Texts, AModuleThatMakesUpAKeyATickGetsAFewLinesOnly) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(500, "[data]\ntexts = [\"#P1\"]\n"));
  ProcessResult r = Gamehost({"run", PAGE_A_TICK_MODULE, "--scenario", scenario});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> err;
  // Other warnings may appear on stderr as well; only those about texts are counted.
  for (const std::string& line : r.ErrLines())
    if (line.find("[data] texts") != std::string::npos) err.push_back(line);
  // Twenty named keys and one closing line make 21. The list holds #P1, so the first key named is
  // #P2, and the closing line stands at index 20.
  ASSERT_EQ(err.size(), 21u) << r.err;
  EXPECT_EQ(err[0],
            "gamehost: warning: the module shows page \"#P2\", which the scenario's [data] texts "
            "lack");
  EXPECT_EQ(err[20],
            "gamehost: warning: the module shows more keys that the scenario's [data] texts "
            "lack; only the first 20 are named");
}

TEST(Texts, MustBeAListOfStrings) {
  ScratchDir dir;
  // One value is a bare string and the other a list with a number in it. Both are bad input: exit
  // code 1, nothing on stdout and a single line that names the key.
  for (const char* data : {"[data]\ntexts = \"#A\"\n", "[data]\ntexts = [1]\n"}) {
    SCOPED_TRACE(data);
    ProcessResult r =
        Gamehost({"run", PROBE_MODULE, "--scenario", dir.Write("s.toml", Map(5, data))});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
    EXPECT_NE(r.err.find("'texts' in [data]"), std::string::npos) << r.err;
  }
}

TEST(Zones, OneRegisteredAndNeverEnteredIsNamed) {
  ScratchDir dir;
  // In the last case the units walk along y = 0 from the origin to x = 6000, while the zone's
  // centre lies at y = 600 with a radius of 100. At their nearest they are still 600 away, so the
  // zone counts as never entered.
  const struct {
    const char* name;
    std::string zoneAt, walkTo;  // "x = .., y = .." each
    bool warned;
  } cases[] = {
      {"far from the units", "x = 9000\ny = 9000", "", true},
      {"around them", "x = 0\ny = 0", "", false},
      {"walked into late", "x = 3000\ny = 0", "x = 3000\ny = 0", false},
      {"walked past", "x = 3000\ny = 600", "x = 6000\ny = 0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The doubled backslashes leave the escapes for the TOML parser to decode. The name then holds
    // U+FFFE, which is the bytes ef bf be in UTF-8, and an escape character; the warning must
    // print these as \x sequences and not send them raw to a terminal.
    std::string more =
        "[[zone]]\nname = \"=Z\\uFFFE\\u001b[31m\"\n" + c.zoneAt + "\nradius = 100\n";
    if (!c.walkTo.empty()) more += "[[event]]\ntick = 5\norder = \"Player0\"\n" + c.walkTo + "\n";
    // 4000 ticks leave the units time to reach a zone 3000 away after the order at tick 5.
    const std::string scenario = dir.Write("s.toml", Map(4000, more));
    ProcessResult r = Gamehost({"run", HOSTILE_MODULE, "--scenario", scenario});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const bool warned =
        r.err.find(
            "gamehost: warning: the module registers zone \"=Z\\xef\\xbf\\xbe\\x1b[31m\", "
            "which no unit ever entered\n") != std::string::npos;
    EXPECT_EQ(warned, c.warned) << r.err;
    ProcessResult t = Gamehost({"test", HOSTILE_MODULE, scenario});
    EXPECT_EQ(t.out.find("which no unit ever entered") != std::string::npos, c.warned) << t.out;
  }
}

TEST(CommandLine, AMistypedOptionGetsTheOneMeantAndTheHelpToRead) {
  // The cases cover a wrong option with a separate value, one without a value, one joined to its
  // value by "=", where the message leaves the value out, and a wrong command. An option that
  // resembles none gets no suggestion, and a control character in a name is printed escaped.
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"run", PROBE_MODULE, "--tarce", "x"},
       "gamehost: --tarce: no such option of gamehost run; did you mean --trace? (see gamehost "
       "run --help)"},
      {{"run", PROBE_MODULE, "--keep-playin"},
       "gamehost: --keep-playin: no such option of gamehost run; did you mean --keep-playing? "
       "(see gamehost run --help)"},
      {{"run", PROBE_MODULE, "--trace-form=3"},
       "gamehost: --trace-form: no such option of gamehost run; did you mean --trace-from? (see "
       "gamehost run --help)"},
      {{"test", PROBE_MODULE, "x.toml", "--call-limt", "3"},
       "gamehost: --call-limt: no such option of gamehost test; did you mean --call-limit? (see "
       "gamehost test --help)"},
      {{"rnu", PROBE_MODULE},
       "gamehost: rnu: no such command; did you mean run? (see gamehost --help)"},
      {{"run", PROBE_MODULE, "--frobnicate"},
       "gamehost: --frobnicate: no such option of gamehost run (see gamehost run --help)"},
      {{"run", PROBE_MODULE, "--\x1b[2J"},
       "gamehost: --\\x1b[2J: no such option of gamehost run (see gamehost run --help)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ProcessResult r = Gamehost(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    // The whole of stderr must be this one line, so a usage text printed after it would fail too.
    EXPECT_EQ(r.ErrLines(), std::vector<std::string>{c.line});
  }
}

TEST(CommandLine, HelpByCommand) {
  const struct {
    std::vector<std::string> help, same;
  } cases[] = {
      {{"help"}, {"--help"}},
      {{"help", "run"}, {"run", "--help"}},
      {{"help", "test"}, {"test", "--help"}},
  };
  for (const auto& c : cases) {
    ProcessResult a = Gamehost(c.help), b = Gamehost(c.same);
    EXPECT_EQ(a.exitCode, 0);
    // The size check keeps two empty outputs from passing as equal.
    EXPECT_GT(a.out.size(), 100u);
    EXPECT_EQ(a.out, b.out);
  }
  EXPECT_NE(Gamehost({"help"}).out.find("gamehost help [run|test]"), std::string::npos);
  ProcessResult bad = Gamehost({"help", "fly"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.ErrLines().size(), 1u);
}

}  // namespace
