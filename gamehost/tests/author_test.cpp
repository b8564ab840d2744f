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

// Runs the real executable, in folder cwd if one is given. Over the time limit it is killed by a
// signal, so exited is false and exitCode stays -1.
ProcessResult Gamehost(std::vector<std::string> args, const std::string& cwd = {}) {
  args.insert(args.begin(), GAMEHOST_EXE);
  return RunProcess(args, cwd, Timeout);
}

// The triggers text is the inside of a TOML array, such as "1" or "1, 2". The extra text comes
// last, so it must open a table of its own; bare keys there would fall into the [[group.units]]
// entry.
std::string Map(int ticks, const std::string& triggers = "", const std::string& more = "") {
  return "name = \"a small map\"\nticks = " + std::to_string(ticks) + "\n[world]\ntriggers = [" +
         triggers +
         "]\n[[group]]\nname = \"Player0\"\n[[group.units]]\ntype = \"Foot\"\ncount = 3\n" + more;
}

// A file that cannot be read gives no lines, so callers that rely on its content check for that
// first.
std::vector<std::string> Lines(const std::string& path) {
  return ProcessResult::SplitLines(ReadFile(path));
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// ---- crashes and hangs ------------------------------------------------------------------------

// The indented lines of a crash report: the last host calls.
std::vector<std::string> ReportedCalls(const std::vector<std::string>& err) {
  // The two leading spaces are what marks a call in the report, and they stay on the lines
  // returned here; comparisons with transcript lines have to add them.
  std::vector<std::string> calls;
  for (const std::string& line : err)
    if (line.rfind("  ", 0) == 0) calls.push_back(line);
  return calls;
}

// The number of the first line of the file that holds text.
int SourceLineOf(const std::string& file, const std::string& text) {
  // Counts from 1, as debug information does, and gives 0 when the text is nowhere. The first
  // match wins, so a text used in a Fault must not occur earlier in the source than the faulty
  // statement.
  const std::vector<std::string> lines = Lines(file);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (Has(lines[i], text)) return static_cast<int>(i) + 1;
  return 0;
}

// One way for the module to fail, chosen by the trigger that the scenario sets. Exit code 5 stands
// for a crash and 6 for a call stopped at its time limit.
struct Fault {
  const char* name;
  int trigger;
  int exitCode;
  const char* headline;    // the first line on stderr
  const char* lastCall;    // the last host call reported, and the last line of the transcript
  const char* sourceText;  // the report names the source line holding it; null: not checked
};

// GoogleTest finds this overload by the argument's type and prints the case's name; without it a
// failure would show the struct as raw bytes.
void PrintTo(const Fault& f, std::ostream* os) {
  *os << f.name;
}

class Crashes : public ::testing::TestWithParam<Fault> {};

// Checks the crash report from top to bottom: the headline, the last host calls, and the source
// line. The calls are also held against the trace file, which must be complete up to the fault
// although the run ended abnormally.
TEST_P(Crashes, OneLineTheLastCallsAndTheTraceUpToThem) {
  const Fault& f = GetParam();
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(1000, std::to_string(f.trigger)));
  const std::string trace = dir.File("trace");
  // The limit of one second is what ends the endless loops well inside this test's own timeout;
  // for the other faults it makes no difference.
  ProcessResult r = Gamehost(
      {"run", FAULTY_MODULE, "--scenario", scenario, "--trace", trace, "--call-limit", "1"});
  // The fault happens inside gamehost's process, yet gamehost has to end with an exit code of its
  // own and not die by the signal.
  ASSERT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << r.err;
  EXPECT_EQ(r.exitCode, f.exitCode) << r.err;
  const std::vector<std::string> err = r.ErrLines();
  // The shortest report is a headline, the line that introduces the calls, and one call.
  ASSERT_GE(err.size(), 3u) << r.err;
  EXPECT_EQ(err[0], f.headline);
  EXPECT_EQ(err[1].rfind("gamehost: its last host calls, oldest first", 0), 0u) << err[1];
  // The ring holds the last calls; the oldest of them goes back before the fault's tick.
  const std::vector<std::string> calls = ReportedCalls(err);
  ASSERT_FALSE(calls.empty()) << r.err;
  EXPECT_LE(calls.size(), 20u);
  EXPECT_EQ(calls.back(), std::string("  ") + f.lastCall);
  const std::vector<std::string> lines = Lines(trace);
  ASSERT_FALSE(lines.empty());
  // The last line on disk is the call made just before the fault, so nothing of the transcript may
  // be lost in a buffer when the module fails.
  EXPECT_EQ(lines.back(), f.lastCall);
  // They are the transcript's last lines, as many as there are, up to 20.
  const std::size_t shown = calls.size();
  // A fault during the load may come after fewer than 20 calls; then all of them are reported.
  EXPECT_EQ(shown, std::min<std::size_t>(lines.size(), 20));
  ASSERT_LE(shown, lines.size());
  // Both lists are matched from their ends. With 160 transcript lines and 20 reported calls, call
  // 0 is compared with line index 140 and call 19 with index 159.
  for (std::size_t k = 0; k < shown; ++k)
    EXPECT_EQ(calls[k], "  " + lines[lines.size() - shown + k]);
  // Then the place in the module's source, read from its debug information.
  if (f.sourceText) {
    // A crash and a stopped call are worded differently, and the exit code tells which wording to
    // expect.
    const std::string place = std::string(f.exitCode == 6 ? "gamehost: it was stopped at "
                                                          : "gamehost: the fault lies at ") +
                              "faulty.so+0x";
    // The line number is looked up when the test runs, so edits that move the statement in the
    // module's source need no change here.
    const std::string at =
        "faulty.cpp:" + std::to_string(SourceLineOf(FAULTY_SOURCE, f.sourceText));
    // Only the start and the end of the line are compared, since the offset between them depends
    // on the build. The size check comes first because the subtraction would wrap on a line
    // shorter than the ending, and compare would then throw.
    const auto found = std::find_if(err.begin(), err.end(), [&](const std::string& line) {
      return line.rfind(place, 0) == 0 && line.size() >= at.size() &&
             line.compare(line.size() - at.size(), at.size(), at) == 0;
    });
    EXPECT_NE(found, err.end()) << "no line starting " << place << " and ending " << at << "\n"
                                << r.err;
  }
}

// Tick 151 runs at game time 150, as the time is still 0 during tick 1. Faults 207 and 208 strike
// in OnInit instead, where there is no tick yet, so their transcript lines begin with "load" in
// place of a tick number. The abort case has no source text, so its place is not checked.
INSTANTIATE_TEST_SUITE_P(
    Faulty, Crashes,
    ::testing::Values(
        Fault{"null_write", 201, 5,
              "gamehost: module faulty crashed in ProcessScenary at tick 151, game time 150: "
              "segmentation fault (SIGSEGV)",
              "151 Trigg(201) = 1", "*Nowhere = 1;"},
        Fault{"illegal_instruction", 202, 5,
              "gamehost: module faulty crashed in ProcessScenary at tick 151, game time 150: "
              "illegal instruction (SIGILL)",
              "151 Trigg(202) = 1", "__builtin_trap();"},
        Fault{"division_by_zero", 203, 5,
              "gamehost: module faulty crashed in ProcessScenary at tick 151, game time 150: "
              "arithmetic fault, such as a division by zero (SIGFPE)",
              "151 Trigg(203) = 1", "Zero = 100 / Zero;"},
        Fault{"abort", 204, 5,
              "gamehost: module faulty crashed in ProcessScenary at tick 151, game time 150: "
              "abort (SIGABRT)",
              "151 Trigg(204) = 1", nullptr},
        Fault{"endless_loop", 205, 6,
              "gamehost: module faulty did not return from ProcessScenary at tick 151, game time "
              "150 within 1 second (--call-limit)",
              "151 Trigg(205) = 1", "for (volatile int32_t spin"},
        Fault{"null_write_while_loading", 207, 5,
              "gamehost: module faulty crashed in OnInit while the module loads, game time 0: "
              "segmentation fault (SIGSEGV)",
              "load Trigg(207) = 1", "*Nowhere = 1;"},
        Fault{"endless_loop_while_loading", 208, 6,
              "gamehost: module faulty did not return from OnInit while the module loads, game "
              "time 0 within 1 second (--call-limit)",
              "load Trigg(208) = 1", "for (volatile int32_t spin"}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// A loop of host calls is stopped wherever it is, in the module or in the host.
TEST(Crash, EndlessHostCallsAreStoppedToo) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(1000, "206"));
  ProcessResult r = Gamehost({"run", FAULTY_MODULE, "--scenario", scenario, "--call-limit", "1"});
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exitCode, 6) << r.err;
  ASSERT_FALSE(r.ErrLines().empty());
  // The limit can run out while the module's own code runs or while the host function does, so the
  // part that names the host function is optional.
  EXPECT_TRUE(std::regex_match(r.ErrLines()[0],
                               std::regex("gamehost: module faulty did not return from "
                                          "ProcessScenary at tick 151, game time 150(, inside "
                                          "host function Trigg)? within 1 second "
                                          "\\(--call-limit\\)")))
      << r.ErrLines()[0];
  // Without a transcript the calls are named without their arguments.
  EXPECT_TRUE(Has(r.err, "(--trace shows their arguments)")) << r.err;
  ASSERT_FALSE(ReportedCalls(r.ErrLines()).empty()) << r.err;
  // With no transcript only the tick and the function's name are known, so the line ends without a
  // parenthesis.
  EXPECT_EQ(ReportedCalls(r.ErrLines()).back(), "  151 Trigg");
}

TEST(Crash, NoLimitNoWatchdogAndANormalRunIsUntouched) {
  ScratchDir dir;
  // No trigger is set, so none of the faults happens, although the run goes on well past tick 151
  // where they would.
  const std::string scenario = dir.Write("s.toml", Map(300));
  // A limit of 0 is accepted and turns the watch off; a limit of 1 keeps it on. Both must leave an
  // ordinary run alone.
  for (const char* limit : {"0", "1"}) {
    ProcessResult r =
        Gamehost({"run", FAULTY_MODULE, "--scenario", scenario, "--call-limit", limit});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "result: no outcome after tick 300")) << r.out;
  }
}

// ---- [expect] ---------------------------------------------------------------------------------

TEST(Expect, RunPrintsExpectedBesideActualAndExitsByIt) {
  // The module declares victory at tick 3, when the game time is 2. So by_tick = 3 holds and
  // by_tick = 2 does not, and by_time = 1 fails because 2 is later. Exit code 2 means that
  // expectations were checked and not met.
  struct Case {
    const char* name;
    const char* expect;
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> out;  // lines the report must hold
    // Two cases set this to 2 so that the scenario ends before the victory at tick 3. That is a
    // whole run and is judged, unlike the case where --ticks 2 cuts a scenario of 10 ticks short.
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
    // The table header comes after the map, so the case's keys land in [expect] and not in the
    // last unit entry.
    const std::string scenario = dir.Write("s.toml", Map(c.ticks) + "[expect]\n" + c.expect);
    std::vector<std::string> args = {"run", OUTCOMES_MODULE, "--scenario", scenario};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult r = Gamehost(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    const std::vector<std::string> out = r.OutLines();
    // Each line must appear in full, but the order and the other lines of the report are left
    // open.
    for (const std::string& line : c.out)
      EXPECT_NE(std::find(out.begin(), out.end(), line), out.end()) << line << "\n" << r.out;
  }
}

TEST(Expect, ABadTableIsBadInput) {
  // Each problem is a part of the one error line. The map has 10 ticks, which is why by_tick = 11
  // is out of range and why the message gives the range as 1 to 10.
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
    // Exit code 1 marks bad input, as opposed to 2 for expectations that were not met.
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
    EXPECT_TRUE(Has(r.err, c.problem)) << r.err;
  }
}

// ---- --compare --------------------------------------------------------------------------------

TEST(Compare, TheFirstDifferingLineWithContext) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(12));
  const std::string golden = dir.File("golden.trace");
  // The reference transcript is recorded by the same executable in the same test, so it follows
  // changes to the module without a stored file.
  ASSERT_EQ(Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--trace", golden}).exitCode, 0);
  ProcessResult same = Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--compare", golden});
  EXPECT_EQ(same.exitCode, 0) << same.out << same.err;
  EXPECT_TRUE(Has(same.out, "transcript: the same as " + golden)) << same.out;

  std::vector<std::string> lines = Lines(golden);
  // Index 20 is altered below and the context reaches to index 23, so the transcript has to be
  // longer than that.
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
  // The run stops at tick 11 of 12, so each line it does have matches and the difference lies only
  // in the missing end.
  EXPECT_EQ(shorter.exitCode, 3);
  EXPECT_TRUE(Has(shorter.out, "  > (it ends after line")) << shorter.out;

  ProcessResult missing =
      Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--compare", dir.File("none")});
  // A reference file that cannot be read is bad input with exit code 1, and must not be taken for
  // a difference.
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.ErrLines().size(), 1u);
}

// ---- --check-saves and the host's state in a save ----------------------------------------------

TEST(CheckSaves, AForgottenVariableIsNamedByTheFirstCallThatDiffers) {
  ScratchDir dir;
  // Forty ticks with a check every 10 give three checks, after ticks 10, 20 and 30; after tick 40
  // no game is left to compare.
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
  // Exit code 4 means that a loaded game went another way. The first tick after the save already
  // shows it: the unbroken module passes 1, while the freshly loaded one passes 0.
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
  // Plays the game once in full, then once in two halves with a save after tick 8, and expects the
  // second half's host calls to equal the same stretch of the full game.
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
  // This run starts in a new process, so whatever it draws after the load can only continue the
  // sequence if the save carried its state. Without --ticks it plays on to the scenario's end at
  // tick 20.
  ProcessResult rest = Gamehost({"run", REMEMBERING_MODULE, "--scenario", scenario, "--load",
                                 dir.File("at8.save"), "--trace", dir.File("rest")});
  ASSERT_EQ(rest.exitCode, 0) << rest.err;
  std::vector<std::string> whole = Lines(dir.File("whole"));
  // Drops the 2 calls of the load and 3 calls for each of 8 ticks, 26 lines in all, so that the
  // list begins at tick 9. A change in how many calls the module makes has to be followed here.
  whole.erase(whole.begin(), whole.begin() + 2 + 8 * 3);  // the load's calls and ticks 1-8
  std::vector<std::string> after = Lines(dir.File("rest"));
  // The second process loads the module too, and these are the 2 calls of that load.
  after.erase(after.begin(), after.begin() + 2);
  EXPECT_EQ(after, whole);
  // Makes sure that the compared part reaches the last tick and holds a random draw; two lists
  // without one would be equal and prove nothing.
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
  // Fails as soon as the format number changes, since the edits below apply to a save of format 3.
  ASSERT_EQ(text.rfind("gamehost-save 3\n", 0), 0u);
  // Takes the text up to its closing "end" line, which holds the seal and would no longer match
  // once the body is edited.
  std::string body = text.substr(0, text.rfind("\nend "));
  // The 15 characters are the whole first line, "gamehost-save 3", without its newline.
  body.replace(0, 15, "gamehost-save 2");
  const std::string::size_type host = body.find("\nhost_rand ");
  ASSERT_NE(host, std::string::npos);
  // Erases from the newline before host_rand up to, but not including, the newline after it, so
  // the lines on either side stay separated by exactly one.
  body.erase(host, body.find('\n', host + 1) - host);
  // The altered body needs a new seal; otherwise the file could be refused as damaged before its
  // format number counted.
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
  // The victory comes at tick 3, and with trigger 1 set the defeat follows in the same tick. With
  // --keep-playing the outcome is declared again in ticks 4 to 10, which gives the 7 times more in
  // the last case. An event counts as setting a trigger even when its value is 0, so trigger 207
  // is not named in the second case while 208 is.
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
    // Warnings alone do not change the exit code.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The lists must be equal as a whole: order counts, and a warning given twice fails the case.
    EXPECT_EQ(r.ErrLines(), c.warnings);
  }
}

// ---- the module's duties (--strict, --tick-budget)
// -----------------------------------------------

// The duty watch's lines on stderr: each ends with where it first happened.
std::vector<std::string> DutyWarnings(const ProcessResult& r) {
  // Matches on the ending that the duty warnings share, so other warnings, such as those about
  // triggers never set, drop out. It is static to be compiled just once.
  static const std::regex duty(
      "gamehost: warning: the module .*: first at (tick [0-9]+|load), "
      "in (ProcessScenary|OnInit)");
  std::vector<std::string> out;
  for (const std::string& line : r.ErrLines())
    if (std::regex_match(line, duty)) out.push_back(line);
  return out;
}

// A game of 10 ticks with a single trigger set, which selects what the module does wrong.
std::string Triggered(int trigger) {
  return Map(10, std::to_string(trigger));
}

// Whether this build's gamehost sees heap requests, threads and output (not under the
// sanitizers, which bring their own allocator); the budget it watches in every build.
#ifdef GAMEHOST_WATCHES_DUTIES
constexpr bool WatchesDuties = true;
#else
// False makes the tests expect the notice below in place of the warnings about heap, threads and
// output.
constexpr bool WatchesDuties = false;
#endif
// Kept without a newline at its end, so that it can be looked for inside a longer text; code that
// removes it must add the newline.
const std::string Unwatched =
    "gamehost: warning: --strict: this gamehost cannot see the module's heap requests, threads "
    "or output; it watches the tick budget only";

std::string WithoutUnwatched(std::string err) {
  // Removes the notice only when it is the first line, together with its newline; other text comes
  // back unchanged.
  if (err.rfind(Unwatched + "\n", 0) == 0) err.erase(0, Unwatched.size() + 1);
  return err;
}

TEST(Duties, EachBrokenOneIsAWarningWithItsTickAndCallAndFailsUnderStrict) {
  // The misbehaviour starts at game time 3, which is tick 4, so an act repeated in each tick is
  // counted in ticks 4 to 10, 7 calls in all. The allocating module starts at once and reaches 10.
  // Parentheses in the warnings are escaped because the texts are used as regular expressions.
  struct Case {
    const char* name;
    const char* module;
    std::string scenario;
    std::vector<std::string> args;
    const char* warning;  // a regular expression for the one line
    // True only for the tick budget, which --tick-budget by itself turns on; the other duties are
    // watched under --strict alone.
    bool watchedWithoutStrict;
  } cases[] = {
      {"heap in every tick from game time 3",
       UNRULY_MODULE,
       Triggered(211),
       {},
       "the module asks for heap memory after its load \\(in 7 calls\\): first at tick 4, in "
       "ProcessScenary",
       false},
      // Its request in OnInit is the load's, which may allocate.
      {"heap at load and in every tick",
       ALLOCATING_MODULE,
       Map(10),
       {},
       "the module asks for heap memory after its load \\(in 10 calls\\): first at tick 1, in "
       "ProcessScenary",
       false},
      {"a thread",
       UNRULY_MODULE,
       Triggered(212),
       {},
       "the module starts a thread \\(in one call\\): first at tick 4, in ProcessScenary",
       false},
      {"printf to stdout",
       UNRULY_MODULE,
       Triggered(213),
       {},
       "the module writes to stdout or stderr \\(in 7 calls\\): first at tick 4, in ProcessScenary",
       false},
      {"write to stderr while it loads",
       UNRULY_MODULE,
       Triggered(214),
       {},
       "the module writes to stdout or stderr \\(in one call\\): first at load, in OnInit",
       false},
      // 20 ms spun against a budget of 1 ms: no load of the machine makes that fit.
      {"spinning past the budget",
       UNRULY_MODULE,
       Triggered(215),
       {"--tick-budget", "1000"},
       "the module takes longer than the tick budget of 1000 microseconds \\(in 3 calls, the "
       "longest [0-9]+\\): first at tick 4, in ProcessScenary",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::vector<std::string> args = {"run", c.module, "--scenario",
                                     dir.Write("s.toml", c.scenario)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Without --strict a broken duty is at most a warning: the exit code stays 0 and the report
    // has no line about duties.
    ProcessResult plain = Gamehost(args);
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_FALSE(Has(plain.out, "duties:")) << plain.out;
    std::vector<std::string> warned = DutyWarnings(plain);
    if (c.watchedWithoutStrict) {
      ASSERT_EQ(warned.size(), 1u) << plain.err;
      EXPECT_TRUE(
          std::regex_match(warned[0], std::regex("gamehost: warning: " + std::string(c.warning))))
          << warned[0];
    } else {
      EXPECT_TRUE(warned.empty()) << plain.err;
    }

    args.push_back("--strict");
    ProcessResult strict = Gamehost(args);
    // In a build that cannot see these acts, --strict has to admit it and let the run pass. The
    // budget case skips this branch, as it is watched in every build.
    if (!c.watchedWithoutStrict && !WatchesDuties) {
      // This gamehost says what it cannot see, and the run stands.
      EXPECT_EQ(strict.exitCode, 0) << strict.err;
      EXPECT_TRUE(Has(strict.err, Unwatched)) << strict.err;
      EXPECT_TRUE(DutyWarnings(strict).empty()) << strict.err;
      continue;
    }
    // Under --strict the same act fails the run with exit code 2, the code that unmet expectations
    // give as well. It is still reported in one warning, however many calls were involved.
    EXPECT_EQ(strict.exitCode, 2) << strict.out << strict.err;
    EXPECT_TRUE(Has(strict.out, "\nduties: NOT kept (--strict; the warnings say which)\n"))
        << strict.out;
    warned = DutyWarnings(strict);
    ASSERT_EQ(warned.size(), 1u) << strict.err;
    EXPECT_TRUE(
        std::regex_match(warned[0], std::regex("gamehost: warning: " + std::string(c.warning))))
        << warned[0];
  }
}

TEST(Duties, AModuleThatKeepsThemGetsTheSameReportAndTranscript) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(10));
  ProcessResult plain =
      Gamehost({"run", UNRULY_MODULE, "--scenario", scenario, "--trace", dir.File("plain.trace")});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  // A generous budget: 10 s a tick.
  ProcessResult strict =
      Gamehost({"run", UNRULY_MODULE, "--scenario", scenario, "--trace", dir.File("strict.trace"),
                "--strict", "--tick-budget", "10000000"});
  EXPECT_EQ(strict.exitCode, 0) << strict.err;
  // Being watched may add just this one line to the report; with no fault trigger set, everything
  // else has to be identical.
  EXPECT_EQ(strict.out, plain.out + "duties: kept (--strict)\n");
  // In a build that cannot watch all duties, the notice is taken off before the comparison; in the
  // other build it must not be there at all.
  EXPECT_EQ(WatchesDuties ? strict.err : WithoutUnwatched(strict.err), plain.err);
  EXPECT_EQ(ReadFile(dir.File("strict.trace")), ReadFile(dir.File("plain.trace")));

  // The host's own writes to stdout, inside host calls, are not the module's.
  ProcessResult traced =
      Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--trace", "-", "--strict"});
  EXPECT_EQ(traced.exitCode, 0) << traced.err;
  // With the transcript on stdout the report moves to stderr, so the line about duties is looked
  // for there.
  EXPECT_TRUE(Has(traced.err, "\nduties: kept (--strict)\n")) << traced.err;
  EXPECT_EQ(traced.OutLines().front(), "load RegisterUnits(@1, \"Player0\")");

  // The budget must be a positive whole number, so zero, a sign and an exponent are each refused
  // as bad input.
  for (const char* budget : {"0", "-5", "1e3"}) {
    ProcessResult bad =
        Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--tick-budget", budget});
    EXPECT_EQ(bad.exitCode, 1) << budget;
    EXPECT_TRUE(Has(bad.err, "--tick-budget")) << bad.err;
  }
}

#ifdef GAMEHOST_WATCHES_DUTIES
TEST(Duties, GamehostTestFailsTheRowOfAGameThatBreaksThem) {
  ScratchDir dir;
  // Write does not create folders, so the suite's folder has to exist before the scenarios go in.
  fs::create_directory(dir.path() / "suite");
  dir.Write("suite/a_heap.toml", Triggered(211) + "[expect]\noutcome = \"none\"\n");
  dir.Write("suite/b_kept.toml", Map(10) + "[expect]\noutcome = \"none\"\n");
  // This scenario has no [expect] table; its row still fails under --strict, which shows that the
  // duties are judged on their own.
  dir.Write("suite/c_thread.toml", Triggered(212));
  const std::string suite = dir.File("suite");
  ProcessResult plain = Gamehost({"test", UNRULY_MODULE, suite});
  EXPECT_EQ(plain.exitCode, 0) << plain.out;
  // All three pass here, so the failures below come from --strict and not from the scenarios.
  EXPECT_EQ(plain.OutLines().back(), "3 passed, 0 failed, 0 crashed, 0 hung, 0 errors");
  EXPECT_FALSE(Has(plain.out, "duties")) << plain.out;

  ProcessResult strict = Gamehost({"test", UNRULY_MODULE, suite, "--strict"});
  EXPECT_EQ(strict.exitCode, 2) << strict.out;
  std::vector<std::string> out;
  // Warnings about triggers that were never set appear under the rows as well, and are left out
  // because they are not what this test is about.
  for (const std::string& line : strict.OutLines())
    if (!Has(line, " reads trigger")) out.push_back(line);
  // The rows come in the order of the file names, hence the a_, b_ and c_ prefixes.
  const std::vector<std::string> expected = {
      "FAIL   " + dir.File("suite/a_heap.toml"),
      "       the module broke its duties (--strict; the warnings say which)",
      "       warning: the module asks for heap memory after its load (in 7 calls): first at "
      "tick 4, in ProcessScenary",
      "PASS   " + dir.File("suite/b_kept.toml"),
      "FAIL   " + dir.File("suite/c_thread.toml"),
      "       the module broke its duties (--strict; the warnings say which)",
      "       warning: the module starts a thread (in one call): first at tick 4, in "
      "ProcessScenary"};
  // Rows are compared by their start: the columns after the name are the table's.
  ASSERT_EQ(out.size(), expected.size() + 2) << strict.out;
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(out[i + 1].substr(0, expected[i].size()), expected[i]) << out[i + 1];
  EXPECT_EQ(out.back(), "1 passed, 2 failed, 0 crashed, 0 hung, 0 errors");
}
#endif

// ---- the command line -------------------------------------------------------------------------

TEST(CommandLine, ABareNameIsTheFileInTheCurrentFolder) {
  ScratchDir dir;
  // The module is copied into the scratch folder and the run starts there, so both bare names can
  // be resolved against the current folder. A bare name given straight to the dynamic loader would
  // be looked up on its search path instead.
  fs::copy_file(PROBE_MODULE, dir.path() / "probe.so");
  dir.Write("s.toml", Map(3));
  ProcessResult r = Gamehost({"run", "probe.so", "--scenario", "s.toml"}, dir.path().string());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "result: no outcome after tick 3")) << r.out;
  // Not a file found elsewhere, on the loader's search path or among the built-in scenarios.
  ProcessResult missing = Gamehost({"run", "nosuch.so"}, dir.path().string());
  EXPECT_EQ(missing.exitCode, 1);
  // The message names the file as it was typed, with the system's own reason, and is the only
  // line.
  EXPECT_EQ(missing.ErrLines(),
            std::vector<std::string>{"gamehost: nosuch.so: No such file or directory"});
}

TEST(CommandLine, TicksCountFromWhereTheGameStarts) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(12));
  // "010" has to mean ten: read as octal it would be 8, and the run would end at tick 8. The
  // option --save-at may be given more than once, each time with its own tick and file.
  ProcessResult first =
      Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--ticks", "010", "--save-at", "5",
                dir.File("a.save"), "--save-at", "8", dir.File("b.save")});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_TRUE(Has(first.out, "result: no outcome after tick 10, game time 10")) << first.out;
  EXPECT_TRUE(Has(first.out, "  saved the game after tick 5 to " + dir.File("a.save")));
  EXPECT_TRUE(Has(first.out, "  saved the game after tick 8 to " + dir.File("b.save")));
  // The count begins at the loaded position: after tick 8, three more ticks are 9, 10 and 11, not
  // the first three of the scenario.
  ProcessResult more = Gamehost(
      {"run", PROBE_MODULE, "--scenario", scenario, "--load", dir.File("b.save"), "--ticks", "3"});
  ASSERT_EQ(more.exitCode, 0) << more.err;
  EXPECT_TRUE(Has(more.out, "plays tick 9 to tick 11 at most")) << more.out;
  EXPECT_TRUE(Has(more.out, "going on from the game saved after tick 8, game time 8")) << more.out;
  EXPECT_TRUE(Has(more.out, "result: no outcome after tick 11")) << more.out;
  // Never past the scenario's end.
  ProcessResult longer = Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--ticks", "50"});
  // Asking for 50 ticks is no error; the scenario's 12 are the limit.
  EXPECT_TRUE(Has(longer.out, "result: no outcome after tick 12,")) << longer.out;
}

TEST(CommandLine, NumbersAreDecimalDigitsOnly) {
  // These are forms that common number parsers accept in whole or in part, such as hexadecimal, an
  // exponent, a sign or a leading space, and also the empty text.
  for (const char* bad : {"0x10", "1e3", "+5", "-5", "5.0", " 5", ""}) {
    SCOPED_TRACE(bad);
    for (const char* option : {"--ticks", "--check-saves", "--call-limit"}) {
      ProcessResult r = Gamehost({"run", PROBE_MODULE, option, bad});
      EXPECT_EQ(r.exitCode, 1) << option;
      ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
      // The one line on stderr has to begin with the option's name, so the author sees which of
      // several numbers was wrong.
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
  // Zero is written correctly but lies outside the range of this option, so the message gives the
  // range and does not complain about digits.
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
  // Stdout must hold the transcript alone, from the first call of the load to the last call of
  // tick 2, so that it can be piped on; the report is on stderr.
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
  // "gamehost-save " is 14 characters long, so substr(14) is the format number. Taking it from a
  // save just written keeps the version text and the save format in step without a number fixed
  // here.
  EXPECT_TRUE(Has(version.out, "format " + header.substr(14) + ")")) << version.out << header;

  ProcessResult help = Gamehost({"run", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  // A sample of options and exit codes that the help must explain, including codes 2 and 5, which
  // the tests above rely on.
  for (const char* part : {"--save-at TICK FILE", "--check-saves N", "--compare FILE",
                           "--call-limit SECONDS", "5  the module crashed", "2  the run did not"})
    EXPECT_TRUE(Has(help.out, part)) << part;
  // The help is meant to show its own placeholders, such as TICK and SECONDS, so type names,
  // repeat counts and range brackets must not turn up in it.
  for (const char* notation : {"INT", " x 2", "[0 - "}) EXPECT_FALSE(Has(help.out, notation));
  EXPECT_TRUE(Has(Gamehost({"test", "--help"}).out, "gamehost test MODULE SCENARIO|FOLDER"));
}

}  // namespace
