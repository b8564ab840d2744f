// Modules that end or stop the game in the ways a guard inside the game's process cannot see:
// each is reported with its exit code, its module, tick and last calls, the transcript ends at a
// whole line, the run's own lines are kept, and nothing is left in the temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "subprocess.h"

namespace {

namespace fs = std::filesystem;
using gamehost::testing::ProcessResult;
using gamehost::testing::ReadFile;
using gamehost::testing::RunProcess;
using gamehost::testing::ScratchDir;

constexpr int Timeout = 60;  // a run that hangs is killed, and fails its test

// One trigger goes in as a number, and it selects what the module does wrong: Map(200, 211) gives
// ticks = 200 and triggers = [211]. The text ends with a line break, so a caller can append a
// further table such as [expect].
std::string Map(int ticks, int trigger) {
  return "name = \"a small map\"\nticks = " + std::to_string(ticks) + "\n[world]\ntriggers = [" +
         std::to_string(trigger) +
         "]\n[[group]]\nname = \"Player0\"\n[[group.units]]\ntype = \"Foot\"\ncount = 3\n";
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Finds a source line by its text, so that edits to the module's source do not break the expected
// positions. The first match counts, and it is numbered from 1 as a debugger does. A text that is
// not found gives 0, which no reported position has, so the check that uses it fails.
int SourceLineOf(const std::string& text) {
  const std::vector<std::string> lines = ProcessResult::SplitLines(ReadFile(MISBEHAVING_SOURCE));
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (Has(lines[i], text)) return static_cast<int>(i) + 1;
  return 0;
}

// One row of the table below: what to run, and the evidence that must be found on stderr, on
// stdout and in the transcript. The pointers refer to string literals, so rows can be copied
// freely.
struct Misbehaviour {
  // Also the last part of the test's name, so it must be unique among the rows and hold only
  // letters, digits and underscores.
  const char* name;
  int trigger;
  std::vector<std::string> options;  // beside --scenario, --trace and (if not given) --call-limit 1
  int exitCode;
  const char* headline;  // a regular expression for the first line on stderr
  // The transcript's last line; "": the transcript, flushed only now and then, may end before
  // the misbehaving tick, but at a whole line.
  const char* lastLine;
  // Compared whole, without the two spaces of the indent. Where the process was lost without the
  // host's handler or exit hook running, the rows expect the name alone, "151 Trigg", without
  // arguments or result.
  const char* lastCall;  // the last reported host call
  bool resultPrinted;    // the run's result line reached stdout before it
  const char* sourceAt;  // the report names this source line; null: not checked
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing row would be printed as raw bytes.
void PrintTo(const Misbehaviour& m, std::ostream* os) {
  *os << m.name;
}

class Misbehaving : public ::testing::TestWithParam<Misbehaviour> {};

TEST_P(Misbehaving, IsReportedWithItsEvidenceAndLeavesNothingBehind) {
  const Misbehaviour& m = GetParam();
  // Two folders: dir takes the scenario and the transcript, which are meant to stay, and temp
  // takes the run's own temporary files. Kept apart, temp can be required to be empty at the end.
  ScratchDir dir, temp;
  // The length is part of what the rows expect. The static destructor rows name "after tick 200"
  // in their headline, so their game must end there. From trigger 219 on the map has 400 ticks,
  // and the rows with a loaded copy stop with the transcript at tick 200, well before the game's
  // end.
  const std::string scenario = dir.Write("s.toml", Map(m.trigger >= 219 ? 400 : 200, m.trigger));
  const std::string trace = dir.File("trace");
  std::vector<std::string> args = {GAMEHOST_EXE, "run", MISBEHAVING_MODULE, "--scenario", scenario,
                                   "--trace",    trace};
  args.insert(args.end(), m.options.begin(), m.options.end());
  // One second is the limit that the headlines of the hanging rows quote. It is added only when a
  // row gives no limit of its own, as exit_without_a_limit does with 0.
  if (std::find(args.begin(), args.end(), "--call-limit") == args.end())
    args.insert(args.end(), {"--call-limit", "1"});
  // The run's temporary files go where this test can see them.
  setenv("TMPDIR", temp.path().c_str(), 1);
  const ProcessResult r = RunProcess(args, {}, Timeout);
  // The variable was set in the test's own process for the child to inherit. It has to go again at
  // once, or later runs from this process would be pointed at a folder that belongs to this test.
  unsetenv("TMPDIR");

  // Whatever the module does to its own process, the program started here must end by itself with
  // an exit code. A signal at this point would mean that the module's end reached the process that
  // should report it.
  ASSERT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << r.err;
  EXPECT_EQ(r.exitCode, m.exitCode) << r.err;
  // The author's warnings of a run that played to its end come before.
  std::vector<std::string> err = r.ErrLines();
  while (!err.empty() && err.front().rfind("gamehost: warning: ", 0) == 0) err.erase(err.begin());
  // The headline, the heading of the calls and at least one call make three lines, so err[0] and
  // err[1] can be read below.
  ASSERT_GE(err.size(), 3u) << r.err;
  // regex_match must cover the whole line, not a part of it. So parentheses in a headline are
  // escaped, and a row that leaves the end of the line open says so with ".*".
  EXPECT_TRUE(std::regex_match(err[0], std::regex(m.headline))) << err[0];
  EXPECT_EQ(err[1].rfind("gamehost: its last host calls, oldest first", 0), 0u) << r.err;
  std::vector<std::string> calls;
  for (const std::string& line : err)
    if (line.rfind("  ", 0) == 0) calls.push_back(line);
  ASSERT_FALSE(calls.empty()) << r.err;
  EXPECT_EQ(calls.back(), std::string("  ") + m.lastCall) << r.err;
  // Each a call of the game, whichever process wrote the report.
  for (const std::string& call : calls)
    EXPECT_TRUE(std::regex_match(call, std::regex("  (load|[0-9]+) [A-Za-z0-9]+(\\(.*)?"))) << call;

  const std::string traced = ReadFile(trace);
  EXPECT_TRUE(traced.empty() || traced.back() == '\n') << "the transcript ends mid-line";
  // A row with an empty lastLine makes no claim about where the transcript ends, and it may even
  // be empty. For such a row the check above, that no line was cut short, is the one that counts.
  if (*m.lastLine) {
    const std::vector<std::string> lines = ProcessResult::SplitLines(traced);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), m.lastLine);
  }
  // Checked both ways. The result line must be there in the two static destructor rows, where the
  // game was over before the module was unloaded, and must be missing in the rows where the game
  // was broken off.
  EXPECT_EQ(Has(r.out, "\nresult: "), m.resultPrinted) << r.out;
  if (m.sourceAt) {
    const std::string at = "misbehaving.cpp:" + std::to_string(SourceLineOf(m.sourceAt));
    // The line break after the number matters: without it an expected misbehaving.cpp:12 would
    // also be found in misbehaving.cpp:123.
    EXPECT_TRUE(Has(r.err, at + "\n")) << "expected " << at << " in\n" << r.err;
  }
  EXPECT_TRUE(fs::is_empty(temp.path()))
      << "left behind: " << fs::directory_iterator(temp.path())->path();
}

const char* const Tick151 = "ProcessScenary at tick 151, game time 150";

// Exit code 5 marks a module that crashed or ended the process, and 6 one that did not return in
// time. In the loaded_copy rows the transcript and the report tell of different games: the
// transcript is that of the game being played, up to tick 200, while the last call is the copy's,
// at tick 101 just after the save of tick 100.
INSTANTIATE_TEST_SUITE_P(
    Modules, Misbehaving,
    ::testing::Values(
        Misbehaviour{"underscore_exit",
                     211,
                     {},
                     5,
                     "gamehost: module misbehaving ended the process in ProcessScenary at tick "
                     "151, game time 150: it called _exit\\(\\) or the like, with status 0",
                     "",
                     "151 Trigg",
                     false,
                     nullptr},
        Misbehaviour{"exit",
                     212,
                     {},
                     5,
                     "gamehost: module misbehaving ended the process with exit\\(\\) in "
                     "ProcessScenary at tick 151, game time 150",
                     "151 Trigg(212) = 1",
                     "151 Trigg(212) = 1",
                     false,
                     nullptr},
        Misbehaviour{"exit_without_a_limit",
                     212,
                     {"--call-limit", "0"},
                     5,
                     "gamehost: module misbehaving ended the process with exit\\(\\) in "
                     "ProcessScenary at tick 151, game time 150",
                     "151 Trigg(212) = 1",
                     "151 Trigg(212) = 1",
                     false,
                     nullptr},
        Misbehaviour{"static_destructor_loops",
                     213,
                     {},
                     6,
                     "gamehost: module misbehaving did not return while it unloads \\(its static "
                     "destructors\\), after tick 200, game time 200 within 1 second "
                     "\\(--call-limit\\)",
                     "200 GetTotalAmount0(group \"Player0\") = 3",
                     "200 GetTotalAmount0(group \"Player0\") = 3",
                     true,
                     "for (volatile int32_t"},
        Misbehaviour{"static_destructor_faults",
                     214,
                     {},
                     5,
                     "gamehost: module misbehaving crashed while it unloads \\(its static "
                     "destructors\\), after tick 200, game time 200: segmentation fault "
                     "\\(SIGSEGV\\)",
                     "200 GetTotalAmount0(group \"Player0\") = 3",
                     "200 GetTotalAmount0(group \"Player0\") = 3",
                     true,
                     "// the fault"},
        Misbehaviour{"signal_reset_to_default",
                     215,
                     {},
                     5,
                     "gamehost: module misbehaving crashed in ProcessScenary at tick 151, game "
                     "time 150: segmentation fault \\(SIGSEGV\\), which the host's handler never "
                     "saw .*",
                     "",
                     "151 Trigg",
                     false,
                     nullptr},
        Misbehaviour{"signal_ignored",
                     216,
                     {},
                     5,
                     "gamehost: module misbehaving crashed in ProcessScenary at tick 151, game "
                     "time 150: segmentation fault \\(SIGSEGV\\), which the host's handler never "
                     "saw .*",
                     "",
                     "151 Trigg",
                     false,
                     nullptr},
        Misbehaviour{"every_signal_blocked",
                     217,
                     {},
                     6,
                     "gamehost: module misbehaving did not return from ProcessScenary at tick "
                     "151, game time 150 within 1 second \\(--call-limit\\); it had blocked the "
                     "signal that stops it",
                     "151 Trigg(217) = 1",
                     "151 Trigg(217) = 1",
                     false,
                     nullptr},
        Misbehaviour{"process_stopped",
                     221,
                     {},
                     6,
                     "gamehost: module misbehaving did not return from ProcessScenary at tick "
                     "151, game time 150 within 1 second \\(--call-limit\\), and kept the host "
                     "from stopping it",
                     "",
                     "151 Trigg",
                     false,
                     nullptr},
        Misbehaviour{"thread_faults",
                     218,
                     {},
                     5,
                     "gamehost: a thread that module misbehaving started crashed: segmentation "
                     "fault \\(SIGSEGV\\) \\(the game was at tick 151, game time 150\\)",
                     "151 Trigg(218) = 1",
                     "151 Trigg(218) = 1",
                     false,
                     "// the fault"},
        Misbehaviour{"loaded_copy_faults",
                     219,
                     {"--check-saves", "100"},
                     5,
                     "gamehost: module misbehaving \\(the copy loaded from the game saved after "
                     "tick 100 by --check-saves\\) crashed in ProcessScenary at tick 101, game "
                     "time 100: segmentation fault \\(SIGSEGV\\)",
                     "200 GetTotalAmount0(group \"Player0\") = 3",
                     "101 Trigg(219) = 1",
                     false,
                     "// the fault"},
        Misbehaviour{"loaded_copy_hangs",
                     220,
                     {"--check-saves", "100"},
                     6,
                     "gamehost: module misbehaving \\(the copy loaded from the game saved after "
                     "tick 100 by --check-saves\\) did not return from ProcessScenary at tick "
                     "101, game time 100 within 1 second \\(--call-limit\\)",
                     "200 GetTotalAmount0(group \"Player0\") = 3",
                     "101 Trigg(220) = 1",
                     false,
                     "for (volatile int32_t"}),
    [](const ::testing::TestParamInfo<Misbehaviour>& info) {
      return std::string(info.param.name);
    });

// gamehost test plays each scenario in a watched process of its own: a scenario whose module
// ends the process is a CRASH row with the watcher's reason, and the suite ends on its summary.
TEST(TestCommand, AModuleThatEndsTheProcessIsACrash) {
  // 211 ends the process by _exit and 212 by exit, and each is tried without a limit and with one.
  // The verdict must be the same in all four runs, so noticing a lost process cannot depend on the
  // call limit being on.
  for (int trigger : {211, 212}) {
    for (const char* limit : {"0", "10"}) {
      SCOPED_TRACE(std::to_string(trigger) + " with --call-limit " + limit);
      ScratchDir dir;
      const std::string scenario =
          dir.Write("s.toml", Map(200, trigger) + "[expect]\noutcome = \"none\"\n");
      const ProcessResult r = RunProcess(
          {GAMEHOST_EXE, "test", MISBEHAVING_MODULE, scenario, "--call-limit", limit}, {}, Timeout);
      ASSERT_TRUE(r.exited) << r.err;
      EXPECT_EQ(r.exitCode, 5) << r.out;
      const std::vector<std::string> out = r.OutLines();
      // Four lines: one that is not checked here, the scenario's row, the reason below it and the
      // summary. The size is asserted first, as the indexes below rely on it.
      ASSERT_EQ(out.size(), 4u) << r.out;
      EXPECT_EQ(out[1].rfind("CRASH  " + scenario, 0), 0u) << r.out;
      EXPECT_TRUE(Has(out[2], "gamehost: module misbehaving ended the process")) << r.out;
      EXPECT_EQ(out[3], "0 passed, 0 failed, 1 crashed, 0 hung, 0 errors");
    }
  }
}

// --break-at stops a debugger just before the module's call in that tick, in the very process
// the debugger started; without a debugger the run says what it needs.
TEST(BreakAt, ADebuggerStopsJustBeforeTheModulesCall) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(300, 0));
  // -nx keeps a user's own gdb settings out and -batch makes gdb quit after its commands. The run
  // stops at the trap, bt then prints the stack at that point, and what follows --args is the
  // command line of the program under the debugger.
  const ProcessResult r =
      RunProcess({"/usr/bin/gdb", "-nx", "-batch", "-ex", "run", "-ex", "bt", "--args",
                  GAMEHOST_EXE, "run", FAULTY_MODULE, "--scenario", scenario, "--break-at", "151"},
                 {}, Timeout);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_TRUE(Has(r.out, "SIGTRAP")) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "gamehost::Session::PlayTick")) << r.out;
  // The stack must show PlayTick, the host's caller, but no ProcessScenary. A frame of that name
  // would mean that the trap came after the module had been entered.
  EXPECT_FALSE(Has(r.out, "ProcessScenary")) << "stopped inside the module's call:\n" << r.out;
}

TEST(BreakAt, WithoutADebuggerTheRunSaysWhatItNeeds) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(300, 0));
  const ProcessResult r =
      RunProcess({GAMEHOST_EXE, "run", FAULTY_MODULE, "--scenario", scenario, "--break-at", "151"},
                 {}, Timeout);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exitCode, 1);
  // The advice repeats the command as it was given, with gdb --args in front, so that it can be
  // pasted into a shell. The options must therefore come back complete and in their order.
  EXPECT_EQ(r.ErrLines(), std::vector<std::string>{
                              "gamehost: --break-at stopped the game just before the module's "
                              "call in tick 151, and no debugger caught the trap: gdb --args " +
                              std::string(GAMEHOST_EXE) + " run " + FAULTY_MODULE + " --scenario " +
                              scenario + " --break-at 151"});
}

// A reader that goes away ends the run as a closed pipe ends any program, the module unblamed
// though the write that met the closed pipe was made inside one of its host calls.
TEST(Watcher, AClosedPipeEndsTheRunAsItEndsAnyProgram) {
  ScratchDir dir;
  const std::string errPath = dir.File("stderr");
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  posix_spawn_file_actions_t actions;
  // The actions run in the child in the order they are added. Its stdout becomes the pipe's write
  // end, and its copy of the read end is closed: while the child held a reader itself, its writes
  // would not raise SIGPIPE. stderr goes to a file, to be read after the end.
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0600);
  std::vector<std::string> argv = {GAMEHOST_EXE, "run", CLASH5_MODULE,
                                   "--trace",    "-",   "--keep-playing"};
  std::vector<char*> args;
  // posix_spawn takes an array of char pointers closed by a null. They point into the strings of
  // argv, which must therefore neither change nor go away before the call.
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number itself and 0 on success, so it is compared with 0 and not
  // with -1.
  ASSERT_EQ(posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's own write end must be closed before the read. Otherwise a child that ended
  // without output would leave the read waiting for good instead of giving it 0 bytes.
  close(pipeEnds[1]);
  char some[100];
  // The read waits for the first output, so the run is known to be writing its transcript. Closing
  // the read end after that takes away the last reader, and the next write meets a closed pipe.
  ASSERT_GT(read(pipeEnds[0], some, sizeof some), 0);
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // An exit code would not do: the parent must see a death by SIGPIPE, as a shell sees it of other
  // programs in a pipeline. The empty search for "gamehost:" below then shows that no crash report
  // blamed the module.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
  EXPECT_FALSE(Has(ReadFile(errPath), "gamehost:")) << ReadFile(errPath);
}

}  // namespace
