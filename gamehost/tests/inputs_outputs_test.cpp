// What a run reads and writes when they are not what it expects: a golden that is no file, an
// empty one, a refused run beside an existing transcript, checks past the end, a hang made of
// host calls, a drawing of a long game full of keys; and transcripts of a window of ticks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "picture_check.h"
#include "subprocess.h"

namespace {

namespace fs = std::filesystem;
using gamehost::testing::ProcessResult;
using gamehost::testing::ReadFile;
using gamehost::testing::RunProcess;
using gamehost::testing::ScratchDir;

// The last calls a crash report lists, indented under its headline; the place at fault and the
// debugger's line follow them.
std::vector<std::string> ReportedCalls(const ProcessResult& r) {
  // An indented line is told by its two leading spaces: rfind with position 0 can match only at
  // the start, so it is a prefix test. The order on stderr is kept, which makes back() the latest
  // call. The result is empty when nothing was indented, so callers check the size before they
  // index it.
  std::vector<std::string> calls;
  for (const std::string& line : r.ErrLines())
    if (line.rfind("  ", 0) == 0) calls.push_back(line);
  return calls;
}
using gamehost::testing::SvgFile;

// A run that would hang is killed, and fails its test.
constexpr int Timeout = 120;

// Callers pass the subcommand and its options, and the program's path goes in front here. The
// vector is taken by value, so a caller can add options to its own copy and run it again, as the
// window test does.
ProcessResult Gamehost(std::vector<std::string> args) {
  args.insert(args.begin(), GAMEHOST_EXE);
  return RunProcess(args, {}, Timeout);
}

// The triggers are pasted as they are between the brackets, so Map(1000, "206") gives ticks = 1000
// and triggers = [206], and the default gives an empty list. name and ticks must stay above
// [world]: in TOML a key belongs to the last table header before it.
std::string Map(long ticks, const std::string& triggers = "") {
  return "name = \"a small map\"\nticks = " + std::to_string(ticks) + "\n[world]\ntriggers = [" +
         triggers +
         "]\n[[group]]\nname = \"Player0\"\n[[group.units]]\ntype = \"Foot\"\ncount = 3\n";
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// ---- the golden of --compare --------------------------------------------------------------------

TEST(Golden, AnythingButARegularFileIsRefusedAtOnce) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(12));
  const std::string fifo = dir.File("pipe");
  // Opening a pipe for reading blocks until somebody opens it for writing, and nobody does here. A
  // run that opened the golden before looking at its type would therefore wait until the timeout.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir.File("folder"));
  // Each case would go wrong in its own way if it were read: the pipe blocks at open, /dev/zero
  // has no end, and a folder holds no bytes to read. The folder has its own wording; the other two
  // share one.
  const struct {
    std::string path, problem;
  } cases[] = {
      {fifo, "it is not a regular file"},
      {"/dev/zero", "it is not a regular file"},
      {dir.File("folder"), "it is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ProcessResult r = Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--compare", c.path});
    ASSERT_TRUE(r.exited) << "killed: it hung";
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    // The whole of stderr is compared, so a second line would fail the test too. For the device
    // the line is "gamehost: /dev/zero: it is not a regular file, not a transcript to compare
    // with".
    EXPECT_EQ(r.ErrLines(), std::vector<std::string>{"gamehost: " + c.path + ": " + c.problem +
                                                     ", not a transcript to compare with"});
  }
}

TEST(Golden, OneLargerThanTheBoundIsRefusedUnread) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(12));
  const std::string huge = dir.File("huge.trace");
  // Sparse: the bound and a byte, without the disk.
  const std::uintmax_t size = (std::uintmax_t{1} << 30) + 1;
  { std::ofstream(huge).put('x'); }
  // resize_file needs a file that exists, hence the one byte put there first, in a block of its
  // own so that the stream is closed by now. The rest of the file is a hole that reads as zeros.
  fs::resize_file(huge, size);
  ProcessResult r = Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--compare", huge});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  // The message gives both the size and the bound: 1 << 30 is 1073741824, the file is one byte
  // longer at 1073741825, and size - 1 is the bound again. One byte over is the smallest size that
  // must be refused.
  EXPECT_EQ(r.ErrLines(),
            std::vector<std::string>{"gamehost: " + huge + ": " + std::to_string(size) +
                                     " bytes is more than a transcript to compare with may hold (" +
                                     std::to_string(size - 1) + ")"});
}

TEST(Golden, AnEmptyOneIsTheTranscriptOfAModuleThatMakesNoCall) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(12));
  const std::string golden = dir.File("silent.trace");
  ASSERT_EQ(Gamehost({"run", SILENT_MODULE, "--scenario", scenario, "--trace", golden}).exitCode,
            0);
  // A run without host calls must still create its transcript, with no bytes in it. Both checks
  // come before the comparison, which would otherwise start from a golden that is missing or holds
  // something.
  ASSERT_TRUE(fs::exists(golden));
  ASSERT_EQ(fs::file_size(golden), 0u);
  ProcessResult same =
      Gamehost({"run", SILENT_MODULE, "--scenario", scenario, "--compare", golden});
  EXPECT_EQ(same.exitCode, 0) << same.err;
  EXPECT_TRUE(Has(same.out, "transcript: the same as " + golden + " (0 lines)")) << same.out;
  // A module that does call differs from it at its first line.
  ProcessResult other =
      Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--compare", golden});
  EXPECT_EQ(other.exitCode, 3) << other.err;
  EXPECT_TRUE(Has(other.out, "at line 1\n")) << other.out;
}

// ---- a refused run ------------------------------------------------------------------------------

TEST(RefusedRun, LeavesTheTranscriptAsItWasAndPrintsNothing) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(12));
  // This run has to succeed, as it makes the sound save that is damaged next. Without it the case
  // of the damaged save could be refused for another reason, such as a file that is not there.
  ASSERT_EQ(
      Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--save-at", "5", dir.File("a.save")})
          .exitCode,
      0);
  std::string save = ReadFile(dir.File("a.save"));
  // The middle byte is replaced by one that surely differs: a '1' becomes '2', and whatever else
  // stood there becomes '1'. Writing a fixed digit could leave the save unchanged, and the load
  // would then rightly succeed.
  save[save.size() / 2] = save[save.size() / 2] == '1' ? '2' : '1';
  const std::string damaged = dir.Write("damaged.save", save);
  // The map has 12 ticks, and the last two cases sit right at that edge. A save after tick 13 is
  // one tick too late. A check after tick 12 is refused as well, since a loaded copy would have no
  // tick left to play.
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"a module without exports", {"run", DATA_EXPORTS_MODULE, "--scenario", scenario}},
      {"a damaged save", {"run", PROBE_MODULE, "--scenario", scenario, "--load", damaged}},
      {"a save past the end",
       {"run", PROBE_MODULE, "--scenario", scenario, "--save-at", "13", dir.File("b.save")}},
      {"a save check past the end",
       {"run", PROBE_MODULE, "--scenario", scenario, "--check-saves", "12"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool existed : {true, false}) {
      const std::string trace = dir.File("old.trace");
      // The path is shared by both rounds of each case, so what an earlier round left must go
      // first. Removing a file that does not exist is no error. Then existed alone decides whether
      // the run finds an older transcript, which must stay byte for byte, or none, which must not
      // be created.
      fs::remove(trace);
      if (existed) dir.Write("old.trace", "an older transcript\n");
      std::vector<std::string> args = c.args;
      args.insert(args.end(), {"--trace", trace});
      ProcessResult r = Gamehost(args);
      EXPECT_EQ(r.exitCode, 1) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.ErrLines().size(), 1u) << r.err;
      EXPECT_EQ(fs::exists(trace), existed);
      if (existed) EXPECT_EQ(ReadFile(trace), "an older transcript\n");
    }
    // Nor does a transcript on stdout begin.
    std::vector<std::string> args = c.args;
    // With "-" the transcript goes to stdout, where there is no older file to compare. An empty
    // stdout is the proof that nothing was written before the refusal.
    args.insert(args.end(), {"--trace", "-"});
    ProcessResult r = Gamehost(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
  }
}

TEST(RefusedRun, ChecksAndSavesPastTheEndAreRefusedAlike) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(200));
  ProcessResult save =
      Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--save-at", "201", dir.File("s")});
  EXPECT_EQ(save.ErrLines(), std::vector<std::string>{"gamehost: " + dir.File("s") +
                                                      ": nothing would be saved: the run ends "
                                                      "after tick 200 at most, before tick 201"});
  // --ticks 100 shortens the map's 200 ticks, and the message must name the shorter end: tick 100,
  // not 200. The refusal comes before play, so stdout is empty.
  ProcessResult check = Gamehost(
      {"run", PROBE_MODULE, "--scenario", scenario, "--check-saves", "500", "--ticks", "100"});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_EQ(check.out, "");
  EXPECT_EQ(check.ErrLines(),
            std::vector<std::string>{"gamehost: --check-saves 500: nothing would be checked: the "
                                     "run ends after tick 100 at most, before a save after tick "
                                     "500 could be played on"});
  // A game that ends early, at its outcome, is refused after it, as a save would be.
  ProcessResult early =
      Gamehost({"run", OUTCOMES_MODULE, "--scenario", scenario, "--check-saves", "10"});
  // The map allows 200 ticks, so a check after tick 10 looks possible at the start. This module's
  // game ends after tick 3, which shows only in play. So the result line is on stdout, yet the
  // exit code is 1, because a check that was asked for did not take place.
  EXPECT_EQ(early.exitCode, 1);
  EXPECT_TRUE(Has(early.out, "result: victory")) << early.out;
  EXPECT_FALSE(Has(early.out, "0 checks")) << early.out;
  EXPECT_EQ(early.ErrLines().back(),
            "gamehost: --check-saves 10: nothing was checked: the game ended after tick 3, "
            "before a save after tick 10 could be played on");
}

// ---- a hang made of host calls
// -------------------------------------------------------------------

TEST(HostCallHang, TheTranscriptStopsGrowingAndEndsOnAWholeLine) {
  ScratchDir dir;
  // Trigger 206 goes to the faulty module, which floods the host with calls at tick 151. The map's
  // 1000 ticks leave room for that tick, and the run ends there with exit code 6 once the limit of
  // 2 seconds has passed.
  const std::string scenario = dir.Write("s.toml", Map(1000, "206"));
  const std::string trace = dir.File("trace");
  ProcessResult r = Gamehost(
      {"run", FAULTY_MODULE, "--scenario", scenario, "--trace", trace, "--call-limit", "2"});
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exitCode, 6) << r.err;
  const std::string text = ReadFile(trace);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  // The tick's 16 MiB, and what came before it.
  EXPECT_LT(text.size(), (std::size_t{16} << 20) + (std::size_t{1} << 20));
  // The notice takes the place of the calls left out, so it is the last line, and the line before
  // it must be a complete call. Were the text cut at a byte count instead, that line could end in
  // the middle of its arguments.
  const std::vector<std::string> lines = ProcessResult::SplitLines(text);
  EXPECT_EQ(lines.back(),
            "151 (the module made more than 16 MiB of host calls in this tick: the rest of the "
            "tick is left out)");
  EXPECT_EQ(lines[lines.size() - 2], "151 Trigg(255) = 0");
  // The crash report still shows the calls left out, with their arguments.
  const std::vector<std::string> calls = ReportedCalls(r);
  // The entry before the last is compared, so there must be two for the index to hold. The last
  // entry is left unchecked, as the stop can come at a different point of the flood from run to
  // run.
  ASSERT_GE(calls.size(), 2u) << r.err;
  EXPECT_EQ(calls[calls.size() - 2], "  151 Trigg(255) = 0");
}

// ---- a long game full of distinct keys, drawn ---------------------------------------------------

TEST(LongGame, APictureOfAMillionPagesKeepsItsBound) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(1000000));
  const std::string svg = dir.File("p.svg");
  ProcessResult r = Gamehost({"run", PAGE_A_TICK_MODULE, "--scenario", scenario, "--picture", svg});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The bound is on the file as a whole: with a mark for each of a million keys it would be passed
  // many times over. The picture must therefore drop marks and say how many, which the checks
  // below follow.
  EXPECT_LT(fs::file_size(svg), 400000u);
  const SvgFile picture(svg);
  ASSERT_TRUE(picture.ok()) << picture.error;
  EXPECT_EQ(picture.Find("//s:line[@class='mark']").size(), 200u);
  const auto marks = picture.Find("//s:g[@id='marks']");
  ASSERT_EQ(marks.size(), 1u);
  // The module shows one new page a tick, so 1000000 ticks give 1000000 distinct keys. With 200
  // marked, 999800 are left out, the same number that the note gives in words.
  EXPECT_EQ(marks[0]["data-left-out"], "999800");
  const auto note = picture.Find("//s:text[@class='marks-left-out']");
  ASSERT_EQ(note.size(), 1u);
  EXPECT_EQ(note[0].text.rfind("999800 more distinct pages and messages are not marked", 0), 0u)
      << note[0].text;
  // Those marked are spread evenly over the game: every 5000th page from the first.
  std::vector<std::string> keys, expected;
  for (const auto& m : picture.Find("//s:line[@class='mark']")) keys.push_back(m["data-key"]);
  // 1000000 pages over 200 marks is a step of 5000, and keys count from 1. So k = 0 expects #P1, k
  // = 1 expects #P5001, and k = 199 expects #P995001. The lists are compared unsorted, so the
  // marks must also be drawn in order of play.
  for (long k = 0; k < 200; ++k) expected.push_back("#P" + std::to_string(k * 5000 + 1));
  EXPECT_EQ(keys, expected);
}

// ---- a window of ticks
// ---------------------------------------------------------------------------

std::vector<std::string> LinesOfTicks(const std::string& text, long from, long to) {
  std::vector<std::string> out;
  for (const std::string& l : ProcessResult::SplitLines(text)) {
    // Calls made while the module loads start with "load " and count as tick 0. Other lines start
    // with their tick, and stol stops at the first character that is no digit: "151 Trigg(255) =
    // 0" gives 151. A line with neither start makes stol throw, which fails the test.
    const long tick = l.compare(0, 5, "load ") == 0 ? 0 : std::stol(l);
    if (tick >= from && tick <= to) out.push_back(l);
  }
  return out;
}

TEST(TraceWindow, WritesOnlyItsTicksAndComparesOnlyThem) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(12));
  const std::string whole = dir.File("whole.trace"), part = dir.File("part.trace");
  ASSERT_EQ(Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--trace", whole}).exitCode, 0);
  ASSERT_EQ(Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--trace", part, "--trace-from",
                      "5", "--trace-to", "7"})
                .exitCode,
            0);
  // The expected lines are cut from the whole transcript, so the test does not depend on what the
  // probe calls in those ticks. They must not be empty, or a window that wrote nothing would pass.
  const std::vector<std::string> expected = LinesOfTicks(ReadFile(whole), 5, 7);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ProcessResult::SplitLines(ReadFile(part)), expected);
  // The load alone is tick 0.
  const std::string load = dir.File("load.trace");
  ASSERT_EQ(
      Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--trace", load, "--trace-to", "0"})
          .exitCode,
      0);
  EXPECT_EQ(ProcessResult::SplitLines(ReadFile(load)), LinesOfTicks(ReadFile(whole), 0, 0));

  // The window's lines against a whole golden and against one of the window: the same; a change
  // outside the window is not looked at, one inside is.
  std::vector<std::string> lines = ProcessResult::SplitLines(ReadFile(whole));
  // The loop keeps the last line of tick 2, before the window 5 to 7, and the last of tick 6,
  // inside it. The space in "2 " keeps longer tick numbers that start with that digit from
  // matching. Zero stands for not found, which the two assertions below rule out.
  std::size_t outside = 0, inside = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("2 ", 0) == 0) outside = i;
    if (lines[i].rfind("6 ", 0) == 0) inside = i;
  }
  ASSERT_GT(outside, 0u);
  ASSERT_GT(inside, 0u);
  // Each altered golden starts from a fresh copy of the lines, so it differs from the whole
  // transcript in exactly one place. The returned path is what the cases below pass to --compare.
  auto altered = [&](std::size_t at, const std::string& name) {
    std::vector<std::string> copy = lines;
    copy[at] += " changed";
    std::string text;
    for (const std::string& l : copy) text += l + "\n";
    return dir.Write(name, text);
  };
  const std::vector<std::string> window = {"--trace-from", "5", "--trace-to", "7"};
  const struct {
    std::string golden;
    int exitCode;
  } cases[] = {
      {whole, 0}, {part, 0}, {altered(outside, "out.trace"), 0}, {altered(inside, "in.trace"), 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    std::vector<std::string> args = {"run",    PROBE_MODULE, "--scenario",
                                     scenario, "--compare",  c.golden};
    args.insert(args.end(), window.begin(), window.end());
    ProcessResult r = Gamehost(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    // With a transcript written at once, too.
    args.insert(args.end(), {"--trace", dir.File("also.trace")});
    EXPECT_EQ(Gamehost(args).exitCode, c.exitCode);
  }
  ProcessResult in = Gamehost({"run", PROBE_MODULE, "--scenario", scenario, "--compare",
                               dir.File("in.trace"), "--trace-from", "5", "--trace-to", "7"});
  // inside is an index from 0 and the report counts lines from 1. The line number is that of the
  // golden file as a whole, not one counted from the start of the window, so a reader can find it
  // in the file.
  EXPECT_TRUE(Has(in.out, "differs from " + dir.File("in.trace") + " at line " +
                              std::to_string(inside + 1) + "\n"))
      << in.out;
}

TEST(TraceWindow, ACrashReportKeepsTheLastCallsWhateverTheWindow) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Map(1000, "201"));
  const std::string trace = dir.File("trace");
  ProcessResult r = Gamehost(
      {"run", FAULTY_MODULE, "--scenario", scenario, "--trace", trace, "--trace-to", "10"});
  // The window closes at tick 10 and the crash comes at tick 151. The report must have the call of
  // tick 151 although the transcript does not, so the last calls have to be kept apart from what
  // the window writes.
  EXPECT_EQ(r.exitCode, 5) << r.err;
  ASSERT_FALSE(ReportedCalls(r).empty()) << r.err;
  EXPECT_EQ(ReportedCalls(r).back(), "  151 Trigg(201) = 1");
  for (const std::string& l : ProcessResult::SplitLines(ReadFile(trace)))
    EXPECT_TRUE(l.compare(0, 5, "load ") == 0 || std::stol(l) <= 10) << l;
}

TEST(TraceWindow, ABackwardWindowIsRefused) {
  // No scenario is given: the two bounds contradict each other on their own, which is enough for a
  // refusal with one line on stderr.
  ProcessResult r = Gamehost({"run", PROBE_MODULE, "--trace-from", "9", "--trace-to", "3"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.ErrLines().size(), 1u) << r.err;
}

}  // namespace
