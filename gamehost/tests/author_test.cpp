// gamehost as a mission author's test bench, run as a person runs it: crashes and hangs
// reported with their evidence, [expect] and `gamehost test`, --compare, --check-saves, the
// warnings at the end of a run, and the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "game/save_game.h"
#include "subprocess.h"

namespace {

namespace fs = std::filesystem;
using gamehost::testing::ProcessResult;
using gamehost::testing::ReadFile;
using gamehost::testing::RunProcess;
using gamehost::testing::ScratchDir;
using gamehost::testing::WriteFile;

// No run here may take long; one that hangs is killed, and fails its test.
constexpr int Timeout = 30;

ProcessResult Gamehost(std::vector<std::string> args, const std::string& cwd = {}) {
  args.insert(args.begin(), GAMEHOST_EXE);
  return RunProcess(args, cwd, Timeout);
}

std::string Map(int ticks, const std::string& triggers = "", const std::string& more = "") {
  return "name = \"a small map\"\nticks = " + std::to_string(ticks) + "\n[world]\ntriggers = [" +
         triggers +
         "]\n[[group]]\nname = \"Player0\"\n[[group.units]]\ntype = \"Foot\"\ncount = 3\n" + more;
}

std::vector<std::string> Lines(const std::string& path) {
  return ProcessResult::SplitLines(ReadFile(path));
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// ---- crashes and hangs ------------------------------------------------------------------------

struct Fault {
  const char* name;
  int trigger;
  int exitCode;
  const char* headline;  // the first line on stderr
  const char* lastCall;  // the last host call reported, and the last line of the transcript
};

void PrintTo(const Fault& f, std::ostream* os) {
  *os << f.name;
}

class Crashes : public ::testing::TestWithParam<Fault> {};

TEST_P(Crashes, OneLineTheLastCallsAndTheTraceUpToThem) {
  const Fault& f = GetParam();
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(1000, std::to_string(f.trigger)));
  const std::string trace = dir.File("trace");
  ProcessResult r = Gamehost(
      {"run", FAULTY_MODULE, "--scenario", scenario, "--trace", trace, "--call-limit", "1"});
  ASSERT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << r.err;
  EXPECT_EQ(r.exitCode, f.exitCode) << r.err;
  const std::vector<std::string> err = r.ErrLines();
  ASSERT_GE(err.size(), 3u) << r.err;
  EXPECT_EQ(err[0], f.headline);
  EXPECT_EQ(err[1].rfind("gamehost: its last host calls, oldest first", 0), 0u) << err[1];
  // The ring holds the last calls; the oldest of them goes back before the fault's tick.
  EXPECT_LE(err.size(), 2u + 20u);
  EXPECT_EQ(err.back(), std::string("  ") + f.lastCall);
  const std::vector<std::string> lines = Lines(trace);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), f.lastCall);
  // They are the transcript's last lines, as many as there are, up to 20.
  const std::size_t shown = err.size() - 2;
  EXPECT_EQ(shown, std::min<std::size_t>(lines.size(), 20));
  ASSERT_LE(shown, lines.size());
  for (std::size_t k = 0; k < shown; ++k)
    EXPECT_EQ(err[2 + k], "  " + lines[lines.size() - shown + k]);
}

INSTANTIATE_TEST_SUITE_P(
    Faulty, Crashes,
    ::testing::Values(
        Fault{"null_write", 201, 5,
              "gamehost: module faulty crashed in ProcessScenary at tick 151, game time 150: "
              "segmentation fault (SIGSEGV)",
              "151 Trigg(201) = 1"},
        Fault{"illegal_instruction", 202, 5,
              "gamehost: module faulty crashed in ProcessScenary at tick 151, game time 150: "
              "illegal instruction (SIGILL)",
              "151 Trigg(202) = 1"},
        Fault{"division_by_zero", 203, 5,
              "gamehost: module faulty crashed in ProcessScenary at tick 151, game time 150: "
              "arithmetic fault, such as a division by zero (SIGFPE)",
              "151 Trigg(203) = 1"},
        Fault{"abort", 204, 5,
              "gamehost: module faulty crashed in ProcessScenary at tick 151, game time 150: "
              "abort (SIGABRT)",
              "151 Trigg(204) = 1"},
        Fault{"endless_loop", 205, 6,
              "gamehost: module faulty did not return from ProcessScenary at tick 151, game time "
              "150 within 1 second (--call-limit)",
              "151 Trigg(205) = 1"},
        Fault{"null_write_while_loading", 207, 5,
              "gamehost: module faulty crashed in OnInit while the module loads, game time 0: "
              "segmentation fault (SIGSEGV)",
              "load Trigg(207) = 1"},
        Fault{"endless_loop_while_loading", 208, 6,
              "gamehost: module faulty did not return from OnInit while the module loads, game "
              "time 0 within 1 second (--call-limit)",
              "load Trigg(208) = 1"}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// A loop of host calls is stopped wherever it is, in the module or in the host.
TEST(Crash, EndlessHostCallsAreStoppedToo) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(1000, "206"));
  ProcessResult r = Gamehost({"run", FAULTY_MODULE, "--scenario", scenario, "--call-limit", "1"});
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exitCode, 6) << r.err;
  ASSERT_FALSE(r.ErrLines().empty());
  EXPECT_TRUE(std::regex_match(r.ErrLines()[0],
                               std::regex("gamehost: module faulty did not return from "
                                          "ProcessScenary at tick 151, game time 150(, inside "
                                          "host function Trigg)? within 1 second "
                                          "\\(--call-limit\\)")))
      << r.ErrLines()[0];
  // Without a transcript the calls are named without their arguments.
  EXPECT_TRUE(Has(r.err, "(--trace shows their arguments)")) << r.err;
  EXPECT_EQ(r.ErrLines().back(), "  151 Trigg");
}

TEST(Crash, NoLimitNoWatchdogAndANormalRunIsUntouched) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(300));
  for (const char* limit : {"0", "1"}) {
    ProcessResult r =
        Gamehost({"run", FAULTY_MODULE, "--scenario", scenario, "--call-limit", limit});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "result: no outcome after tick 300")) << r.out;
  }
}

// ---- [expect] ---------------------------------------------------------------------------------

TEST(Expect, RunPrintsExpectedBesideActualAndExitsByIt) {
  struct Case {
    const char* name;
    const char* expect;
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> out;  // lines the report must hold
    int ticks = 10;                // the scenario's
  } cases[] = {
      {"victory in time",
       "outcome = \"victory\"\nby_tick = 3\npages = [\"#WON\"]\n",
       {},
       0,
       {"expected: victory by tick 3, page #WON", "expectations: held"}},
      {"victory too late",
       "outcome = \"victory\"\nby_tick = 2\n",
       {},
       2,
       {"expectations: NOT held",
        "  expected victory by tick 2, but victory at tick 3, game time 2"}},
      {"too late by game time",
       "outcome = \"victory\"\nby_time = 1\n",
       {},
       2,
       {"  expected victory by game time 1, but victory at tick 3, game time 2"}},
      {"defeat expected",
       "outcome = \"defeat\"\n",
       {},
       2,
       {"  expected defeat, but victory at tick 3, game time 2"}},
      {"no outcome expected",
       "outcome = \"none\"\n",
       {},
       2,
       {"  expected no outcome, but victory at tick 3, game time 2"}},
      {"a run cut short is not judged",
       "outcome = \"victory\"\n",
       {"--ticks", "2"},
       0,
       {"expected: victory (not checked: --ticks ended the run before the scenario's end)"}},
      {"no outcome in a whole run", "outcome = \"none\"\n", {}, 0, {"expectations: held"}, 2},
      {"no outcome where one should be",
       "outcome = \"victory\"\n",
       {},
       2,
       {"  expected victory, but there was no outcome"},
       2},
      {"a page that must not show",
       "no_pages = [\"#WON\"]\nmessages = [\"#HELLO\"]\n",
       {},
       2,
       {"  page #WON was shown", "  message #HELLO was never shown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string scenario = dir.Write("s.toml", Map(c.ticks) + "[expect]\n" + c.expect);
    std::vector<std::string> args = {"run", OUTCOMES_MODULE, "--scenario", scenario};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult r = Gamehost(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    const std::vector<std::string> out = r.OutLines();
    for (const std::string& line : c.out)
      EXPECT_NE(std::find(out.begin(), out.end(), line), out.end()) << line << "\n" << r.out;
  }
}

TEST(Expect, ABadTableIsBadInput) {
  struct Case {
    const char* expect;
    const char* problem;
  } cases[] = {
      {"outcome = \"win\"\n", "'outcome' in [expect] must be \"victory\", \"defeat\" or \"none\""},
      {"by_tick = 5\n", "'by_tick' and 'by_time' in [expect] need 'outcome'"},
      {"outcome = \"none\"\nby_time = 5\n", "need 'outcome' \"victory\" or \"defeat\""},
      {"outcome = \"victory\"\nby_tick = 11\n", "'by_tick' in [expect] must be from 1 to 10"},
      {"page = [\"#A\"]\n", "unknown key 'page' in [expect]"},
      {"pages = \"#A\"\n", "'pages' in [expect] must be an array of strings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect);
    ScratchDir dir;
    const std::string scenario = dir.Write("s.toml", Map(10) + "[expect]\n" + c.expect);
    ProcessResult r = Gamehost({"run", OUTCOMES_MODULE, "--scenario", scenario});
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
    EXPECT_TRUE(Has(r.err, c.problem)) << r.err;
  }
}

TEST(TestCommand, ATableAndASummaryLikeATestRunner) {
  ScratchDir dir;
  fs::create_directory(dir.path() / "suite");
  dir.Write("suite/a_wins.toml", Map(10) + "[expect]\noutcome = \"victory\"\nby_tick = 5\n");
  dir.Write("suite/b_loses.toml", Map(10) + "[expect]\noutcome = \"defeat\"\n");
  dir.Write("suite/c_plain.toml", Map(10));
  dir.Write("suite/notes.txt", "not a scenario");
  ProcessResult r = Gamehost({"test", OUTCOMES_MODULE, dir.File("suite")});
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  std::vector<std::string> out;
  for (const std::string& line : r.OutLines())
    if (line.rfind("          warning: ", 0) != 0) out.push_back(line);
  ASSERT_GE(out.size(), 5u) << r.out;
  EXPECT_EQ(out[0].rfind("result  scenario", 0), 0u) << out[0];
  EXPECT_EQ(out[1].rfind("pass    " + dir.File("suite/a_wins.toml"), 0), 0u) << out[1];
  EXPECT_TRUE(Has(out[1], "victory at tick 3, game time 2")) << out[1];
  EXPECT_EQ(out[2].rfind("FAIL    " + dir.File("suite/b_loses.toml"), 0), 0u) << out[2];
  EXPECT_EQ(out[3], "          expected defeat, but victory at tick 3, game time 2");
  EXPECT_EQ(out[4].rfind("-       " + dir.File("suite/c_plain.toml"), 0), 0u) << out[4];
  EXPECT_EQ(out.back(), "1 passed, 1 failed, 1 without [expect]");

  ProcessResult passing = Gamehost({"test", OUTCOMES_MODULE, dir.File("suite/a_wins.toml")});
  EXPECT_EQ(passing.exitCode, 0) << passing.out;
  EXPECT_EQ(passing.OutLines().back(), "1 passed, 0 failed");

  ProcessResult broken =
      Gamehost({"test", OUTCOMES_MODULE, dir.Write("broken.toml", "[expect]\noutcome = 1\n")});
  EXPECT_EQ(broken.exitCode, 1) << broken.out;
  EXPECT_EQ(broken.OutLines().back(), "0 passed, 0 failed, 1 error");
}

TEST(TestCommand, ACrashEndsTheRunWithWhatCameBefore) {
  ScratchDir dir;
  fs::create_directory(dir.path() / "suite");
  dir.Write("suite/a.toml", Map(10) + "[expect]\noutcome = \"none\"\n");
  dir.Write("suite/b.toml", Map(1000, "201") + "[expect]\noutcome = \"none\"\n");
  ProcessResult r = Gamehost({"test", FAULTY_MODULE, dir.File("suite")});
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exitCode, 5);
  EXPECT_TRUE(Has(r.out, "pass    " + dir.File("suite/a.toml"))) << r.out;
  EXPECT_EQ(r.ErrLines().back(), "gamehost test: stopped by the crash in " +
                                     dir.File("suite/b.toml") + "; before it: 1 passed, 0 failed");
}

// ---- --compare --------------------------------------------------------------------------------

TEST(Compare, TheFirstDifferingLineWithContext) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(12));
  const std::string golden = dir.File("golden.trace");
  ASSERT_EQ(Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--trace", golden}).exitCode, 0);
  ProcessResult same = Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--compare", golden});
  EXPECT_EQ(same.exitCode, 0) << same.out << same.err;
  EXPECT_TRUE(Has(same.out, "transcript: the same as " + golden)) << same.out;

  std::vector<std::string> lines = Lines(golden);
  ASSERT_GT(lines.size(), 30u);
  const std::string original = lines[20];
  lines[20] = "6 ShowCentralText(\"#COUNT\", 99)";
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  const std::string altered = dir.Write("altered.trace", text);
  ProcessResult r = Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--compare", altered});
  EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "transcript: differs from " + altered + " at line 21\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "  > 21: 6 ShowCentralText(\"#COUNT\", 99)\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "  > 21: " + original + "\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "    18: " + lines[17] + "\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "    24: " + lines[23] + "\n")) << r.out;

  // A run that stops early is a difference too, at the first line it lacks.
  ProcessResult shorter =
      Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--compare", golden, "--ticks", "11"});
  EXPECT_EQ(shorter.exitCode, 3);
  EXPECT_TRUE(Has(shorter.out, "  > (it ends after line")) << shorter.out;

  ProcessResult missing =
      Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--compare", dir.File("none")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.ErrLines().size(), 1u);
}

// ---- --check-saves and the host's state in a save ----------------------------------------------

TEST(CheckSaves, AForgottenVariableIsNamedByTheFirstCallThatDiffers) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(40));
  ProcessResult clean =
      Gamehost({"run", REMEMBERING_MODULE, "--scenario", scenario, "--check-saves", "10"});
  EXPECT_EQ(clean.exitCode, 0) << clean.out << clean.err;
  EXPECT_TRUE(Has(clean.out,
                  "saves: 3 checks, every 10 ticks: each loaded game played on like the "
                  "unbroken one"))
      << clean.out;

  ProcessResult found =
      Gamehost({"run", FORGETFUL_MODULE, "--scenario", scenario, "--check-saves", "10"});
  EXPECT_EQ(found.exitCode, 4) << found.out << found.err;
  EXPECT_TRUE(Has(found.out,
                  "saves: the game saved after tick 10, loaded into a fresh module, differs from "
                  "the unbroken game at tick 11, host call 2 of the tick\n"
                  "  unbroken: 11 ShowCentralText(\"#SHOWN\", 1)\n"
                  "  loaded:   11 ShowCentralText(\"#SHOWN\", 0)\n"))
      << found.out;
}

// The runtime's random sequence travels in a save file: the loaded game draws what the
// unbroken one drew.
TEST(CheckSaves, TheRandomSequenceTravelsInTheSaveFile) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(20));
  ASSERT_EQ(
      Gamehost({"run", REMEMBERING_MODULE, "--scenario", scenario, "--trace", dir.File("whole")})
          .exitCode,
      0);
  ASSERT_EQ(Gamehost({"run", REMEMBERING_MODULE, "--scenario", scenario, "--ticks", "8",
                      "--save-at", "8", dir.File("at8.save")})
                .exitCode,
            0);
  ProcessResult rest = Gamehost({"run", REMEMBERING_MODULE, "--scenario", scenario, "--load",
                                 dir.File("at8.save"), "--trace", dir.File("rest")});
  ASSERT_EQ(rest.exitCode, 0) << rest.err;
  std::vector<std::string> whole = Lines(dir.File("whole"));
  whole.erase(whole.begin(), whole.begin() + 2 + 8 * 3);  // the load's calls and ticks 1-8
  std::vector<std::string> after = Lines(dir.File("rest"));
  after.erase(after.begin(), after.begin() + 2);
  EXPECT_EQ(after, whole);
  EXPECT_TRUE(Has(ReadFile(dir.File("rest")), "20 ShowCentralText(\"#DRAW\","));
}

TEST(CheckSaves, ASaveOfTheOldFormatIsRefusedInOneLine) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(20));
  ASSERT_EQ(Gamehost({"run", REMEMBERING_MODULE, "--scenario", scenario, "--save-at", "5",
                      dir.File("new.save")})
                .exitCode,
            0);
  // The same game as format 2 wrote it: no host line, and sealed again.
  std::string text = ReadFile(dir.File("new.save"));
  ASSERT_EQ(text.rfind("gamehost-save 3\n", 0), 0u);
  std::string body = text.substr(0, text.rfind("\nend "));
  body.replace(0, 15, "gamehost-save 2");
  const std::string::size_type host = body.find("\nhost_rand ");
  ASSERT_NE(host, std::string::npos);
  body.erase(host, body.find('\n', host + 1) - host);
  const std::string old = dir.Write("old.save", gamehost::SealedSave(body));
  ProcessResult r = Gamehost({"run", REMEMBERING_MODULE, "--scenario", scenario, "--load", old});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.ErrLines(),
            std::vector<std::string>{
                "gamehost: " + old +
                ": saved by an older gamehost (save format 2); this one reads format 3, which also "
                "carries the host's random sequence: play the game to that tick and save it "
                "again"});
}

// ---- warnings for the author ------------------------------------------------------------------

TEST(Warnings, EachOnceAtTheEndOfTheRun) {
  struct Case {
    const char* name;
    const char* module;
    std::string scenario;
    std::vector<std::string> args;
    std::vector<std::string> warnings;
  } cases[] = {
      {"no load hook",
       NO_HOOK_MODULE,
       Map(5),
       {},
       {"gamehost: warning: the module made no host call while it loaded: does its load hook "
        "call OnInit?",
        "gamehost: warning: the module passes GetTotalAmount0 a reference that no registration "
        "filled (first at tick 1)"}},
      {"triggers never set (one cleared by an event is meant to stay off)",
       FAULTY_MODULE,
       Map(5, "", "[[event]]\ntick = 2\ntrigger = 207\nvalue = 0\n"),
       {},
       {"gamehost: warning: the module reads trigger 208, which neither the scenario nor its "
        "events nor the module ever set"}},
      {"triggers set by events, later",
       FAULTY_MODULE,
       Map(5, "", "[[event]]\ntick = 2\ntrigger = 207\n[[event]]\ntick = 2\ntrigger = 208\n"),
       {},
       {}},
      {"victory and defeat",
       OUTCOMES_MODULE,
       Map(10, "1"),
       {},
       {"gamehost: warning: the module declares both victory and defeat (victory at tick 3, then "
        "defeat at tick 3)"}},
      {"the outcome again",
       OUTCOMES_MODULE,
       Map(10),
       {"--keep-playing"},
       {"gamehost: warning: the module reads trigger 1, which neither the scenario nor its events "
        "nor the module ever set",
        "gamehost: warning: the module declares its outcome again after the first (7 times more, "
        "from tick 4)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::vector<std::string> args = {"run", c.module, "--scenario",
                                     dir.Write("s.toml", c.scenario)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult r = Gamehost(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.ErrLines(), c.warnings);
  }
}

// ---- the command line -------------------------------------------------------------------------

TEST(CommandLine, ABareNameIsTheFileInTheCurrentFolder) {
  ScratchDir dir;
  fs::copy_file(PROBE_MODULE, dir.path() / "probe.so");
  dir.Write("s.toml", Map(3));
  ProcessResult r = Gamehost({"run", "probe.so", "--scenario", "s.toml"}, dir.path().string());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "result: no outcome after tick 3")) << r.out;
  // Not a file found elsewhere, on the loader's search path or among the built-in scenarios.
  ProcessResult missing = Gamehost({"run", "nosuch.so"}, dir.path().string());
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.ErrLines(),
            std::vector<std::string>{"gamehost: nosuch.so: No such file or directory"});
}

TEST(CommandLine, TicksCountFromWhereTheGameStarts) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(12));
  ProcessResult first =
      Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--ticks", "010", "--save-at", "5",
                dir.File("a.save"), "--save-at", "8", dir.File("b.save")});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_TRUE(Has(first.out, "result: no outcome after tick 10, game time 10")) << first.out;
  EXPECT_TRUE(Has(first.out, "  saved the game after tick 5 to " + dir.File("a.save")));
  EXPECT_TRUE(Has(first.out, "  saved the game after tick 8 to " + dir.File("b.save")));
  ProcessResult more = Gamehost(
      {"run", PROBE_MODULE, "--scenario", scenario, "--load", dir.File("b.save"), "--ticks", "3"});
  ASSERT_EQ(more.exitCode, 0) << more.err;
  EXPECT_TRUE(Has(more.out, "plays tick 9 to tick 11 at most")) << more.out;
  EXPECT_TRUE(Has(more.out, "going on from the game saved after tick 8, game time 8")) << more.out;
  EXPECT_TRUE(Has(more.out, "result: no outcome after tick 11")) << more.out;
  // Never past the scenario's end.
  ProcessResult longer = Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--ticks", "50"});
  EXPECT_TRUE(Has(longer.out, "result: no outcome after tick 12,")) << longer.out;
}

TEST(CommandLine, NumbersAreDecimalDigitsOnly) {
  for (const char* bad : {"0x10", "1e3", "+5", "-5", "5.0", " 5", ""}) {
    SCOPED_TRACE(bad);
    for (const char* option : {"--ticks", "--check-saves", "--call-limit"}) {
      ProcessResult r = Gamehost({"run", PROBE_MODULE, option, bad});
      EXPECT_EQ(r.exitCode, 1) << option;
      ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
      EXPECT_EQ(r.ErrLines()[0].rfind(std::string("gamehost: ") + option + ": ", 0), 0u) << r.err;
    }
  }
  // The drawing's options too (they need a picture to draw).
  for (const char* option : {"--every", "--map-at"}) {
    ScratchDir dir;
    ProcessResult r =
        Gamehost({"run", PROBE_MODULE, "--picture", dir.File("p.svg"), option, "0x10"});
    EXPECT_EQ(r.exitCode, 1) << option;
    EXPECT_EQ(r.ErrLines(), std::vector<std::string>{std::string("gamehost: ") + option +
                                                     ": '0x10' is not a whole number in decimal "
                                                     "digits (see gamehost run --help)"});
  }
  ProcessResult zero = Gamehost({"run", PROBE_MODULE, "--check-saves", "0"});
  EXPECT_EQ(zero.exitCode, 1);
  EXPECT_TRUE(Has(zero.err, "must be from 1 to")) << zero.err;
}

TEST(CommandLine, TraceToStdoutVersionAndHelp) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(2));
  ProcessResult r = Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--trace", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "-"));
  ASSERT_FALSE(r.OutLines().empty());
  EXPECT_EQ(r.OutLines().front(), "load RegisterUnits(@1, \"Player0\")");
  EXPECT_EQ(r.OutLines().back().rfind("2 ShowCentralText(\"#SUM\", ", 0), 0u) << r.out;
  EXPECT_TRUE(Has(r.err, "result: no outcome after tick 2")) << r.err;

  ProcessResult version = Gamehost({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("gamehost ", 0), 0u) << version.out;
  // It names the format of the saves it writes: the number on a save's first line.
  ProcessResult saved =
      Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--save-at", "1", dir.File("v.save")});
  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  const std::string header = ProcessResult::SplitLines(ReadFile(dir.File("v.save"))).front();
  ASSERT_EQ(header.rfind("gamehost-save ", 0), 0u) << header;
  EXPECT_TRUE(Has(version.out, "format " + header.substr(14) + ")")) << version.out << header;

  ProcessResult help = Gamehost({"run", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* part : {"--save-at TICK FILE", "--check-saves N", "--compare FILE",
                           "--call-limit SECONDS", "5  the module crashed", "2  the run did not"})
    EXPECT_TRUE(Has(help.out, part)) << part;
  for (const char* notation : {"INT", " x 2", "[0 - "}) EXPECT_FALSE(Has(help.out, notation));
  EXPECT_TRUE(Has(Gamehost({"test", "--help"}).out, "gamehost test MODULE SCENARIO|FOLDER"));
}

}  // namespace
