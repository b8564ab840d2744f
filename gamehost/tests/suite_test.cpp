// `gamehost test` as a test runner, run as a CI runs it: each scenario in a process of its own,
// so that a module's crash, hang or exit is one row; the same rows whatever the jobs; JUnit read
// back with a real XML parser, TAP, shares, goldens of both forms, and the refusals.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "subprocess.h"

namespace {

namespace fs = std::filesystem;
using gamehost::testing::ProcessResult;
using gamehost::testing::ReadFile;
using gamehost::testing::RunProcess;
using gamehost::testing::ScratchDir;
using gamehost::testing::WriteFile;

// No suite here may take long; one that hangs is killed, and fails its test.
constexpr int Timeout = 60;

// The list comes in by value, so putting the executable in front leaves the caller's own vector
// alone. Callers pass the subcommand first, such as "test" or "run". The result carries the exit
// code with stdout and stderr kept apart, which the tests rely on to check each stream by itself.
ProcessResult Gamehost(std::vector<std::string> args) {
  args.insert(args.begin(), GAMEHOST_EXE);
  return RunProcess(args, {}, Timeout);
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A scenario for the suite_cases module: trigger says what it does at tick 3.
std::string Case(int trigger, const std::string& expect) {
  // An empty expect leaves out the whole [expect] table, so the scenario asks for no outcome.
  // Case(2, "victory") gives triggers = [2] and outcome = "victory", a scenario that loses while a
  // win is wanted and so fails. The 10 ticks leave room for what the module does at tick 3.
  return "name = \"case " + std::to_string(trigger) + "\"\nticks = 10\n[world]\ntriggers = [" +
         std::to_string(trigger) +
         "]\n[[group]]\nname = \"Player0\"\n[[group.units]]\ntype = \"Foot\"\ncount = 3\n" +
         (expect.empty() ? "" : "[expect]\noutcome = \"" + expect + "\"\n");
}

// One entry serves both as the recipe for a file and as the row wanted for it. The scenario field
// packs a trigger and an expected outcome around a bar: "1|victory" is trigger 1 with a win
// expected, and "3|" is trigger 3 with no expectation.
struct Row {
  const char* file;
  const char* scenario;  // empty: a file that is no scenario
  const char* result;
  const char* reason;  // the start of the line under the row; empty: none
};

// Searching backwards from position 0 can match at index 0 alone, so this tests the prefix without
// scanning the rest of the line.
bool Starts(const std::string& line, const std::string& prefix) {
  return line.rfind(prefix, 0) == 0;
}

// Every kind of row but an exit() of module code (below); the path order is the order here.
const Row Rows[] = {
    {"a_wins.toml", "1|victory", "PASS", ""},
    {"b_loses.toml", "2|victory", "FAIL", "expected victory, but defeat at tick 3"},
    {"c_crashes.toml", "3|", "CRASH",
     "gamehost: module suite_cases crashed in ProcessScenary at tick 3"},
    {"d_hangs.toml", "4|", "HANG",
     "gamehost: module suite_cases did not return from ProcessScenary at tick 3"},
    {"g_broken.toml", "", "ERROR", "gamehost: "},
    {"h/i/deep_wins.toml", "1|victory", "PASS", ""},
};

// GoogleTest builds a new fixture for every test, so each one gets its own folder with one file
// per entry of Rows. The tests then compare the output with that same table, so a new entry in
// Rows changes both the suite that is played and the rows wanted. It also shifts the totals
// written out as text, the exit code and the indices in the tests on shares.
class Suite : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // folder to write in.
    ASSERT_FALSE(dir_.path().empty());
    // Makes suite, h and i in one call, before the loop writes h/i/deep_wins.toml into the deepest
    // one.
    fs::create_directories(dir_.path() / "suite/h/i");
    for (const Row& r : Rows) {
      const std::string s = r.scenario;
      // For "1|victory" the bar is at 1: the text before it becomes trigger 1, and the text from
      // index 2 is the expectation. An empty entry has no bar, but the conditional below then
      // writes the broken file and never reaches stoi, which would throw on an empty string. That
      // file gives ticks a string in place of a number, which makes the ERROR row.
      const std::size_t bar = s.find('|');
      dir_.Write(
          "suite/" + std::string(r.file),
          s.empty() ? "ticks = \"many\"\n" : Case(std::stoi(s.substr(0, bar)), s.substr(bar + 1)));
    }
    // A file without the .toml ending must not become a row. The tests that compare the number of
    // rows with the size of Rows would notice one more.
    dir_.Write("suite/notes.txt", "not a scenario");
  }
  std::string SuiteFolder() const { return dir_.File("suite"); }
  // Builds the path the way the rows print it: the folder as given on the command line, then the
  // part below it.
  std::string Path(const Row& r) const { return (dir_.path() / "suite" / r.file).string(); }
  // The low call limit lets the host itself report d_hangs.toml well before Timeout would kill the
  // whole run. The extra arguments go last, after the module, the folder and the limit.
  ProcessResult Test(std::vector<std::string> more) const {
    std::vector<std::string> args = {"test", SUITE_CASES_MODULE, SuiteFolder(), "--call-limit",
                                     "1"};
    args.insert(args.end(), more.begin(), more.end());
    return Gamehost(args);
  }
  ScratchDir dir_;
};

// The rows of a table, without the heading and the lines under them.
std::vector<std::string> RowLines(const ProcessResult& r) {
  // The totals line does not start with a space or with "result ", so it stays in as the last
  // element. A suite of n scenarios therefore gives n + 1 lines, which is why callers compare with
  // a size one higher and stop their loops one short.
  std::vector<std::string> rows;
  for (const std::string& line : r.OutLines())
    if (!line.empty() && line[0] != ' ' && line.rfind("result ", 0) != 0) rows.push_back(line);
  return rows;
}

// How a row starts: its result, padded, and its scenario.
std::string Head(const std::string& result, const std::string& path) {
  // The result column is 7 wide: "PASS" gets 3 spaces and "CRASH" gets 2. The subtraction is
  // unsigned, so result must not be longer than 7 characters.
  return result + std::string(7 - result.size(), ' ') + path;
}

// A row's result and scenario, without the padding that depends on the other rows.
std::string ResultAndPath(const std::string& row) {
  // Reading by whitespace drops padding of whatever width, but would also cut a path at a space,
  // so this suits only paths without one.
  std::istringstream in(row);
  std::string result, path;
  in >> result >> path;
  return result + " " + path;
}

// The index at walks the output once. For each entry of Rows it takes the row, then the reason if
// one is wanted, then skips further indented lines, so that detail under a row may grow without
// breaking the test.
TEST_F(Suite, EveryKindOfRowAndTheHighestExitCode) {
  ProcessResult r = Test({"-j", "4"});
  ASSERT_TRUE(r.exited) << r.err;
  // The suite exits with the highest code among its rows. A missed expectation counts 2 and a
  // crash 5, as later tests show, so the hang's 6 wins here.
  EXPECT_EQ(r.exitCode, 6) << r.out;  // the hang's
  const std::vector<std::string> out = r.OutLines();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0].rfind("result scenario", 0), 0u) << out[0];
  std::size_t at = 1;
  for (const Row& row : Rows) {
    SCOPED_TRACE(row.file);
    ASSERT_LT(at, out.size()) << r.out;
    const std::string head = Head(row.result, Path(row));
    EXPECT_EQ(out[at].rfind(head, 0), 0u) << out[at] << "\n" << r.out;
    ++at;
    if (*row.reason) {
      ASSERT_LT(at, out.size());
      // Lines under a row are indented by 7 spaces, the width of the result column, so the reason
      // itself begins at index 7. Just its start is compared, because the rest may vary.
      EXPECT_TRUE(out[at].rfind("       ", 0) == 0 && Starts(out[at].substr(7), row.reason))
          << out[at];
    }
    while (at < out.size() && out[at].rfind("       ", 0) == 0) ++at;
  }
  // After the last row and its details exactly one line may remain, the totals. This also catches
  // a surplus row, such as one for notes.txt.
  ASSERT_EQ(at + 1, out.size()) << r.out;
  EXPECT_EQ(out.back(), "2 passed, 1 failed, 1 crashed, 1 hung, 1 errors");
  // The progress line is for a terminal only.
  EXPECT_EQ(r.err, "");
}

// Both scenarios ask for a victory, yet the fault during unloading must decide the row. The exit
// codes are the same as for a crash or a hang inside a call. The scenario is named directly here,
// so the argument need not be a folder.
TEST(SuiteUnloading, AFaultOrAHangWhileTheModuleUnloadsIsARow) {
  struct Unload {
    int trigger;
    const char* result;
    int exitCode;
  } cases[] = {{7, "CRASH", 5}, {8, "HANG", 6}};
  for (const Unload& c : cases) {
    SCOPED_TRACE(c.result);
    ScratchDir dir;
    const std::string scenario = dir.Write("unload.toml", Case(c.trigger, "victory"));
    ProcessResult r = Gamehost({"test", SUITE_CASES_MODULE, scenario, "--call-limit", "1"});
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    const std::vector<std::string> rows = RowLines(r);
    // One scenario and the totals line.
    ASSERT_EQ(rows.size(), 2u) << r.out;
    EXPECT_EQ(rows[0].rfind(Head(c.result, scenario), 0), 0u) << r.out;
    EXPECT_TRUE(Has(rows[1], "1 " + std::string(c.trigger == 7 ? "crashed" : "hung"))) << rows[1];
  }
}

// An exit() of module code ends the game's process in the middle of a call: gamehost run gives
// a crash or, when its watchdog comes first, a hang; either way a row, and the suite goes on.
TEST(SuiteExits, AnExitOfModuleCodeIsARowAndTheSuiteGoesOn) {
  ScratchDir dir;
  fs::create_directory(dir.path() / "s");
  dir.Write("s/a_exits.toml", Case(5, ""));
  dir.Write("s/b_exits_0.toml", Case(6, ""));
  dir.Write("s/c_wins.toml", Case(1, "victory"));
  ProcessResult r = Gamehost({"test", SUITE_CASES_MODULE, dir.File("s"), "--call-limit", "1"});
  ASSERT_TRUE(r.exited) << r.err;
  // Which of the two codes comes out depends on whether the crash or the watchdog is first, so
  // both are accepted, here and for each row below.
  EXPECT_TRUE(r.exitCode == 5 || r.exitCode == 6) << r.exitCode << "\n" << r.out;
  const std::vector<std::string> rows = RowLines(r);
  ASSERT_EQ(rows.size(), 4u) << r.out;
  for (int i = 0; i < 2; ++i) {
    const std::string path = dir.File(i == 0 ? "s/a_exits.toml" : "s/b_exits_0.toml");
    EXPECT_TRUE(rows[i].rfind(Head("CRASH", path), 0) == 0 ||
                rows[i].rfind(Head("HANG", path), 0) == 0)
        << rows[i];
  }
  EXPECT_EQ(rows[2].rfind(Head("PASS", dir.File("s/c_wins.toml")), 0), 0u) << r.out;
  // The text stops after "failed, " because the split between crashed and hung is not fixed. The
  // pass on the third row shows that scenarios after the two exits were still played.
  EXPECT_TRUE(Has(rows[3], "1 passed, 0 failed, ")) << rows[3];
  // Each exit row carries a reason: the line of gamehost run, or the runner's own.
  const std::vector<std::string> out = r.OutLines();
  // Stopping one short of the end keeps out[k + 1] within the vector while looking at the line
  // under each row.
  for (std::size_t k = 0; k + 1 < out.size(); ++k) {
    if (!Starts(out[k], "CRASH") && !Starts(out[k], "HANG")) continue;
    EXPECT_TRUE(Starts(out[k + 1], "       gamehost: module suite_cases ") ||
                Starts(out[k + 1], "       the game's process ended"))
        << out[k + 1];
  }
}

// The scenarios take very different times, the hang longest, so with eight jobs they finish out of
// order. The whole stdout must still match byte for byte, padding, reasons and totals included.
// This run uses both spellings of the option, -j and --jobs.
TEST_F(Suite, TheSameOutputWithOneJobAndWithEight) {
  ProcessResult one = Test({"-j", "1"});
  ProcessResult eight = Test({"--jobs", "8"});
  EXPECT_EQ(one.exitCode, eight.exitCode);
  // Two empty or cut-off outputs would be equal too, so the number of rows is checked before the
  // comparison.
  EXPECT_EQ(RowLines(one).size(), std::size(Rows) + 1) << one.out;
  EXPECT_EQ(one.out, eight.out);
}

std::string Attribute(xmlNode* node, const char* name) {
  // libxml2 hands back an allocated copy that the caller must free, so the text is copied into a
  // string first. A missing attribute gives null and becomes "", which makes it look the same as
  // an empty one.
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

std::vector<xmlNode*> Children(xmlNode* node, const char* name) {
  std::vector<xmlNode*> out;
  // Looks at direct children only and skips the text nodes that line breaks and indentation leave
  // between elements. A null node gives an empty list. The pointers belong to the document and are
  // valid only until xmlFreeDoc.
  for (xmlNode* c = node ? node->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE &&
        xmlStrcmp(c->name, reinterpret_cast<const xmlChar*>(name)) == 0)
      out.push_back(c);
  return out;
}

TEST_F(Suite, JUnitReadBackByAnXmlParser) {
  const std::string junit = dir_.File("report.xml");
  ProcessResult r = Test({"--junit", junit});
  // The report must be written even though the suite did not pass.
  ASSERT_EQ(r.exitCode, 6) << r.out << r.err;
  const std::string text = ReadFile(junit);
  // No recovery option is set, so a report that is not well formed gives a null document and fails
  // the test. XML_PARSE_NONET keeps the parser off the network.
  xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "report.xml", nullptr,
                              XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr) << text;
  xmlNode* suite = xmlDocGetRootElement(doc);
  ASSERT_NE(suite, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(suite->name), "testsuite");
  EXPECT_EQ(Attribute(suite, "tests"), std::to_string(std::size(Rows)));
  EXPECT_EQ(Attribute(suite, "failures"), "1");
  // JUnit keeps a missed expectation apart from a run that could not finish: b_loses.toml is the
  // one failure, while the crash, the hang and the broken file are the three errors.
  EXPECT_EQ(Attribute(suite, "errors"), "3");
  EXPECT_EQ(Attribute(suite, "skipped"), "0");
  // The duration differs from run to run, so only its presence is checked.
  EXPECT_FALSE(Attribute(suite, "time").empty());
  const std::vector<xmlNode*> cases = Children(suite, "testcase");
  ASSERT_EQ(cases.size(), std::size(Rows));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Row& row = Rows[i];
    SCOPED_TRACE(row.file);
    EXPECT_EQ(Attribute(cases[i], "name"), Path(row));
    EXPECT_EQ(Attribute(cases[i], "classname"), SUITE_CASES_MODULE);
    const std::vector<xmlNode*> failure = Children(cases[i], "failure");
    const std::vector<xmlNode*> error = Children(cases[i], "error");
    const std::string result = row.result;
    EXPECT_EQ(failure.size(), result == "FAIL" ? 1u : 0u);
    EXPECT_EQ(error.size(), result == "PASS" || result == "FAIL" ? 0u : 1u);
    // A PASS has neither element and leaves this null. Other rows have exactly one of them, whose
    // type is the result word of the table and whose message starts with the same reason.
    xmlNode* why = !failure.empty() ? failure[0] : !error.empty() ? error[0] : nullptr;
    if (why) {
      EXPECT_EQ(Attribute(why, "type"), result);
      EXPECT_TRUE(Starts(Attribute(why, "message"), row.reason)) << Attribute(why, "message");
    }
  }
  // Comes last, since suite, cases and why all point into the document.
  xmlFreeDoc(doc);
}

// A path with XML's specials, and bytes that are no UTF-8, still make a report a parser reads.
TEST(SuiteJUnit, SpecialsAndStrayBytesInAPath) {
  ScratchDir dir;
  // The byte 0xFF cannot occur in UTF-8. The dot after it also ends the hex escape, which would
  // otherwise take in any hex digits that follow.
  const std::string scenario = dir.Write("a&b<\"c\">\xff.toml", Case(2, "victory"));
  const std::string junit = dir.File("report.xml");
  ProcessResult r = Gamehost({"test", SUITE_CASES_MODULE, scenario, "--junit", junit});
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  const std::string text = ReadFile(junit);
  xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "report.xml", nullptr,
                              XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr) << text;
  const std::vector<xmlNode*> cases = Children(xmlDocGetRootElement(doc), "testcase");
  ASSERT_EQ(cases.size(), 1u);
  // The parser turns the escaped &, <, > and quotes back into the characters of the real name. The
  // stray byte comes back as EF BF BD, the UTF-8 form of the replacement character U+FFFD, so the
  // reported name differs from the one on disk in that place.
  EXPECT_EQ(Attribute(cases[0], "name"), dir.File("a&b<\"c\">\xEF\xBF\xBD.toml"));
  ASSERT_EQ(Children(cases[0], "failure").size(), 1u);
  EXPECT_EQ(Attribute(Children(cases[0], "failure")[0], "message").rfind("expected victory", 0),
            0u);
  xmlFreeDoc(doc);
}

TEST_F(Suite, TapPlanAndPoints) {
  ProcessResult r = Test({"--tap"});
  EXPECT_EQ(r.exitCode, 6);
  std::vector<std::string> points;
  const std::vector<std::string> out = r.OutLines();
  ASSERT_GE(out.size(), 3u) << r.out;
  EXPECT_EQ(out[0], "TAP version 14");
  // The plan comes before the points and counts all six scenarios, including the file that could
  // not be read.
  EXPECT_EQ(out[1], "1.." + std::to_string(std::size(Rows)));
  for (const std::string& line : out)
    if (line.rfind("ok ", 0) == 0 || line.rfind("not ok ", 0) == 0) points.push_back(line);
  ASSERT_EQ(points.size(), std::size(Rows)) << r.out;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const bool pass = std::string(Rows[i].result) == "PASS";
    // Points are numbered from 1 in path order, and everything but PASS is "not ok". The second is
    // therefore "not ok 2 - " and the path of b_loses.toml.
    EXPECT_EQ(points[i], std::string(pass ? "ok " : "not ok ") + std::to_string(i + 1) + " - " +
                             Path(Rows[i]));
  }
  // The reason is in an indented block under its point, which is why the filter above, matching at
  // the start of a line, does not pick it up.
  EXPECT_TRUE(Has(r.out, "  message: \"expected victory, but defeat at tick 3")) << r.out;
  EXPECT_EQ(out.back(), "# 2 passed, 1 failed, 1 crashed, 1 hung, 1 errors");
}

TEST_F(Suite, SharesTogetherAreTheWholeList) {
  // A multiset keeps duplicates, so a scenario played by two shares would show up as well as one
  // played by none.
  std::multiset<std::string> all;
  for (int k = 1; k <= 3; ++k) {
    ProcessResult r = Test({"--shard", std::to_string(k) + "/3"});
    const std::vector<std::string> rows = RowLines(r);
    ASSERT_FALSE(rows.empty()) << r.out;
    EXPECT_TRUE(Has(rows.back(), "; share " + std::to_string(k) + " of 3")) << rows.back();
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
      // Scenario i of the list belongs to share i mod 3 + 1.
      const std::size_t index = (i * 3) + static_cast<std::size_t>(k - 1);
      ASSERT_LT(index, std::size(Rows));
      EXPECT_TRUE(Has(rows[i], Path(Rows[index]))) << rows[i];
      all.insert(ResultAndPath(rows[i]));
    }
  }
  std::multiset<std::string> whole;
  const std::vector<std::string> rows = RowLines(Test({}));
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) whole.insert(ResultAndPath(rows[i]));
  EXPECT_EQ(whole.size(), std::size(Rows));
  EXPECT_EQ(all, whole);
}

TEST_F(Suite, FiltersOnThePathBelowTheFolder) {
  // A repeated --filter widens the choice: a path needs to match just one pattern. A single * does
  // not cross a slash, while ** in the second run reaches down through h/i.
  ProcessResult r = Test({"--filter", "*wins.toml", "--filter", "b_*"});
  const std::vector<std::string> rows = RowLines(r);
  ASSERT_EQ(rows.size(), 2u + 1u) << r.out;  // a_wins and b_loses; h/i/deep_wins is deeper
  EXPECT_TRUE(Has(rows[0], "a_wins.toml"));
  EXPECT_TRUE(Has(rows[1], "b_loses.toml"));
  ProcessResult deep = Test({"--filter", "**/deep_*"});
  ASSERT_EQ(RowLines(deep).size(), 2u) << deep.out;
  // Only the scenarios that were chosen count towards the exit code; the failing ones left out do
  // not.
  EXPECT_EQ(deep.exitCode, 0);
}

// On a terminal (a pseudo-terminal that script(1) gives it) stderr shows a progress line.
TEST(SuiteProgress, ALineOnATerminalOnly) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Case(1, "victory"));
  // The order of the redirections matters: stderr is first pointed at the terminal, and only then
  // is stdout thrown away, so r.out holds the progress line without the table. With -e, script
  // passes on the exit code of the command, and the last /dev/null takes the typescript file it
  // would otherwise write.
  ProcessResult r = RunProcess({"/usr/bin/script", "-qec",
                                std::string(GAMEHOST_EXE) + " test " + SUITE_CASES_MODULE + " " +
                                    scenario + " 2>&1 >/dev/null",
                                "/dev/null"},
                               {}, Timeout);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "1/1 done, 0 not passed, about 0 s left")) << r.out;
}

TEST(SuiteFolders, AFolderMetTwiceThroughLinksIsSearchedOnce) {
  ScratchDir dir;
  fs::create_directories(dir.path() / "s/sub");
  dir.Write("s/sub/a.toml", Case(1, "victory"));
  // This link leads from below s back to s, a loop that a plain walk would follow again and again.
  // The next one gives sub a second name beside it. The single scenario can be reached by many
  // paths, but the totals must count it once.
  fs::create_directory_symlink(dir.path() / "s", dir.path() / "s/sub/back");
  fs::create_directory_symlink(dir.path() / "s/sub", dir.path() / "s/again");
  ProcessResult r = Gamehost({"test", SUITE_CASES_MODULE, dir.File("s")});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.OutLines().back(), "1 passed, 0 failed, 0 crashed, 0 hung, 0 errors") << r.out;
}

// ---- goldens ----------------------------------------------------------------------------------

struct GoldenCase {
  const char* name;
  bool digest;  // the golden's form: a digest, or the whole transcript
  bool broken;  // one line of it changed
  int exitCode;
  const char* says;  // on the line under the row
};

TEST(SuiteGoldens, EachFormHoldsAndCatchesAChange) {
  const GoldenCase cases[] = {
      {"whole, holding", false, false, 0, ""},
      {"whole, changed", false, true, 3, "transcript: differs from"},
      {"digest, holding", true, false, 0, ""},
      {"digest, changed", true, true, 3, "golden: differs from the digest"},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string scenario = dir.Write("s.toml", Case(1, "victory"));
    const std::string golden = dir.File("s.golden");
    // The two forms have different writers: test --update-goldens leaves a digest, and run --trace
    // a whole transcript. Both end up in s.golden beside s.toml, where the later test run finds
    // the file without being told of it.
    if (c.digest) {
      ProcessResult w = Gamehost({"test", SUITE_CASES_MODULE, scenario, "--update-goldens"});
      ASSERT_EQ(w.exitCode, 0) << w.out;
    } else {
      ASSERT_EQ(
          Gamehost({"run", SUITE_CASES_MODULE, "--scenario", scenario, "--trace", golden}).exitCode,
          0);
    }
    std::string text = ReadFile(golden);
    ASSERT_EQ(text.rfind("# out: ", 0) == 0, c.digest) << text;
    if (c.broken) {
      const std::string from = "3 ShowVictory()", to = "3 LooseGame()";
      // Without a match find gives npos, and replace would then throw instead of failing with the
      // text shown.
      ASSERT_NE(text.find(from), std::string::npos) << text;
      text.replace(text.find(from), from.size(), to);
      WriteFile(golden, text);
    }
    ProcessResult r = Gamehost({"test", SUITE_CASES_MODULE, scenario});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    const std::vector<std::string> out = r.OutLines();
    // Heading, row and totals are the least there can be. When the golden was changed, out[2] is
    // the reason under the row; when it holds, it is the totals line.
    ASSERT_GE(out.size(), 3u) << r.out;
    EXPECT_EQ(out[1].rfind(c.broken ? "FAIL" : "PASS", 0), 0u) << r.out;
    if (*c.says) {
      EXPECT_EQ(out[2].rfind(std::string("       ") + c.says, 0), 0u) << r.out;
    }
    // gamehost run reads both forms too.
    ProcessResult run =
        Gamehost({"run", SUITE_CASES_MODULE, "--scenario", scenario, "--compare", golden});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
    // Even with a changed golden the scenario still reaches its victory, so leaving goldens out
    // must give a pass.
    ProcessResult skipped = Gamehost({"test", SUITE_CASES_MODULE, scenario, "--no-goldens"});
    EXPECT_EQ(skipped.exitCode, 0) << skipped.out;
  }
}

TEST(SuiteGoldens, ADigestSaysWhichReportLineCallCountOrHashDiffers) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Case(1, "victory"));
  const std::string golden = dir.File("s.golden");
  ASSERT_EQ(Gamehost({"test", SUITE_CASES_MODULE, scenario, "--update-goldens"}).exitCode, 0);
  const std::string made = ReadFile(golden);
  // Each change starts again from the untouched digest and alters one thing, so the message can
  // name just that part. Putting a 1 before " lines" appends a digit to the count: 57 would read
  // 571.
  struct Change {
    const char* from;
    const char* to;
    const char* says;
  } changes[] = {
      {"# out: result: victory", "# out: result: defeat", "in report line 4 on stdout"},
      {"3 ShowVictory()\n", "", "in call "},
      {" lines, fnv1a64", "1 lines, fnv1a64", "in the count of calls"},
      {"fnv1a64 ", "fnv1a64 0", "in the hash of the transcript"},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.says);
    std::string text = made;
    ASSERT_NE(text.find(c.from), std::string::npos) << text;
    text.replace(text.find(c.from), std::strlen(c.from), c.to);
    // The replacement put a 0 before the hash, making it one digit too long. "fnv1a64 " is 8
    // characters and a 64-bit hash 16 hex digits, so index 24 is the surplus last digit. Erasing
    // it keeps the line well formed, with only the value wrong.
    if (std::string(c.from) == "fnv1a64 ") text.erase(text.find("fnv1a64 0") + 24, 1);
    WriteFile(golden, text);
    ProcessResult r = Gamehost({"test", SUITE_CASES_MODULE, scenario});
    EXPECT_EQ(r.exitCode, 3) << r.out;
    EXPECT_TRUE(Has(r.out, c.says)) << r.out;
    EXPECT_TRUE(Has(r.out, "--trace FILE), then give the old one to the new run's --compare"))
        << r.out;
    // gamehost run sees its own report, and says the same.
    ProcessResult run =
        Gamehost({"run", SUITE_CASES_MODULE, "--scenario", scenario, "--compare", golden});
    EXPECT_EQ(run.exitCode, 3) << run.out;
    EXPECT_TRUE(Has(run.out, "golden: differs from the digest " + golden + " " + c.says))
        << run.out;
  }
}

TEST(SuiteGoldens, RunChecksTheReportOfADigestAsTheSuiteWroteIt) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Case(1, "victory"));
  const std::string golden = dir.File("s.golden");
  // --strict adds its verdict, which no digest holds: the digest stays the same with it or not.
  ASSERT_EQ(
      Gamehost({"test", SUITE_CASES_MODULE, scenario, "--update-goldens", "--strict"}).exitCode, 0);
  const std::string made = ReadFile(golden);
  ASSERT_FALSE(Has(made, "duties")) << made;
  for (const std::vector<std::string>& more :
       {std::vector<std::string>{}, std::vector<std::string>{"--strict"}}) {
    std::vector<std::string> args = {"run",    SUITE_CASES_MODULE, "--scenario",
                                     scenario, "--compare",        golden};
    args.insert(args.end(), more.begin(), more.end());
    ProcessResult run = Gamehost(args);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "golden: the same as the digest " + golden)) << run.out;
    EXPECT_TRUE(Has(run.out, "kept, and the report)")) << run.out;
  }
  // A report line the run no longer prints, and one it prints that the digest lacks.
  const std::string first = made.substr(0, made.find('\n') + 1);
  // The changes below cut this line off or insert after it, so their line numbers hold only if the
  // digest opens with a stdout line of the report.
  ASSERT_EQ(first.rfind("# out: module ", 0), 0u) << made;
  struct Change {
    std::string text;
    const char* says;
  } changes[] = {
      {made.substr(first.size()), "in report line 1 on stdout"},
      {first + "# out: gone\n" + made.substr(first.size()), "in report line 2 on stdout"},
      {"# err: gamehost: warning: gone\n" + made, "in report line 1 on stderr"},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.says);
    WriteFile(golden, c.text);
    ProcessResult run =
        Gamehost({"run", SUITE_CASES_MODULE, "--scenario", scenario, "--compare", golden});
    EXPECT_EQ(run.exitCode, 3) << run.out;
    EXPECT_TRUE(Has(run.out, "golden: differs from the digest " + golden + " " + c.says))
        << run.out;
  }
}

// Scenarios with a golden play first (c and e here), the longest first; rows keep path order.
TEST(SuiteGoldens, RowsInPathOrderThoughGoldensPlayFirst) {
  ScratchDir dir;
  fs::create_directory(dir.path() / "s");
  for (const char* name : {"a", "b", "c", "d"})
    dir.Write("s/" + std::string(name) + ".toml", Case(1, "victory"));
  // Trigger 2 loses and a defeat is what this one expects, so it passes like the others.
  dir.Write("s/e.toml", Case(2, "defeat"));
  for (const char* name : {"c", "e"})
    ASSERT_EQ(Gamehost({"test", SUITE_CASES_MODULE, dir.File("s/" + std::string(name) + ".toml"),
                        "--update-goldens"})
                  .exitCode,
              0);
  // With one job the order of play is fixed, and c and e are played before a. Rows printed as
  // scenarios finish would come out in that order.
  ProcessResult one = Gamehost({"test", SUITE_CASES_MODULE, dir.File("s"), "-j", "1"});
  ProcessResult many = Gamehost({"test", SUITE_CASES_MODULE, dir.File("s"), "-j", "3"});
  EXPECT_EQ(one.exitCode, 0) << one.out;
  EXPECT_EQ(one.out, many.out);
  std::vector<std::string> paths;
  // The path starts at column 7, after the padded result. The length runs up to ".toml" plus its 5
  // characters, which cuts off whatever the row holds after the path.
  for (const std::string& line : one.OutLines())
    if (Starts(line, "PASS ")) paths.push_back(line.substr(7, line.find(".toml") - 7 + 5));
  const std::string s = dir.File("s") + "/";
  EXPECT_EQ(paths, (std::vector<std::string>{s + "a.toml", s + "b.toml", s + "c.toml", s + "d.toml",
                                             s + "e.toml"}))
      << one.out;
}

TEST(SuiteGoldens, UpdateWritesOnlyWhatHeld) {
  ScratchDir dir;
  fs::create_directory(dir.path() / "s");
  dir.Write("s/held.toml", Case(1, "victory"));
  dir.Write("s/not_held.toml", Case(2, "victory"));
  dir.Write("s/crashed.toml", Case(3, ""));
  ProcessResult r = Gamehost({"test", SUITE_CASES_MODULE, dir.File("s"), "--update-goldens"});
  // Writing goldens does not hide the other results: the crash still sets the exit code, above the
  // 2 of the missed expectation.
  EXPECT_EQ(r.exitCode, 5) << r.out;
  EXPECT_TRUE(Has(r.out, "wrote " + dir.File("s/held.golden") + " (a digest)")) << r.out;
  EXPECT_TRUE(fs::exists(dir.path() / "s/held.golden"));
  EXPECT_FALSE(fs::exists(dir.path() / "s/not_held.golden"));
  EXPECT_FALSE(fs::exists(dir.path() / "s/crashed.golden"));
  EXPECT_FALSE(Has(r.out, "not_held.golden")) << r.out;
}

TEST(SuiteSaves, CheckSavesForEveryScenario) {
  ScratchDir dir;
  // A map long enough for saves, for the save-check modules.
  const std::string longer = dir.Write(
      "long.toml",
      "ticks = 40\n[[group]]\nname = \"Player0\"\n[[group.units]]\ntype = \"Foot\"\ncount = 3\n");
  ProcessResult good = Gamehost({"test", REMEMBERING_MODULE, longer, "--check-saves", "10"});
  EXPECT_EQ(good.exitCode, 0) << good.out;
  // With a golden, the run writes its transcript to a file as the saves are checked.
  ASSERT_EQ(Gamehost({"test", REMEMBERING_MODULE, longer, "--update-goldens"}).exitCode, 0);
  ProcessResult both = Gamehost({"test", REMEMBERING_MODULE, longer, "--check-saves", "10"});
  EXPECT_EQ(both.exitCode, 0) << both.out;
  EXPECT_TRUE(Has(both.out, "1 passed, 0 failed")) << both.out;
  // That golden was recorded with the other module. Removing it leaves the save check as the one
  // thing that can fail the next run.
  fs::remove(dir.path() / "long.golden");
  ProcessResult bad = Gamehost({"test", FORGETFUL_MODULE, longer, "--check-saves", "10"});
  // A failed save check has a code of its own, 4, between the 3 of a golden that differs and the 5
  // of a crash, but is counted as failed in the totals.
  EXPECT_EQ(bad.exitCode, 4) << bad.out;
  EXPECT_TRUE(Has(bad.out, "       saves: ")) << bad.out;
  EXPECT_TRUE(Has(bad.out, "0 passed, 1 failed")) << bad.out;
}

// ---- refusals ---------------------------------------------------------------------------------

TEST(SuiteRefusals, OneLineAndExitCode1) {
  ScratchDir dir;
  const std::string scenario = dir.Write("s.toml", Case(1, "victory"));
  // The link points at a file that does not exist. Writing a report through it would create
  // elsewhere.xml, which the last check of this test looks for.
  fs::create_symlink(dir.File("elsewhere.xml"), dir.File("link.xml"));
  // The args follow the subcommand and the module. Shares count from 1 up to the number of shares,
  // so 0/3 and 3/2 are both out of range. Giving the scenario itself as the --junit file is
  // refused too, rather than overwriting it with a report.
  struct Refusal {
    std::vector<std::string> args;
    const char* says;
  } refusals[] = {
      {{dir.File("missing")}, "no such scenario or folder"},
      {{"/dev/null"}, "neither a scenario nor a folder"},
      {{scenario, "--shard", "0/3"}, "--shard: '0/3'"},
      {{scenario, "--shard", "3/2"}, "--shard: '3/2'"},
      {{scenario, "--shard", "two"}, "--shard: 'two'"},
      {{scenario, "-j", "0"}, "--jobs: must be from 1"},
      {{scenario, "--junit", scenario}, "s.toml"},
      {{scenario, "--junit", dir.File("link.xml")}, "symbolic link"},
      {{scenario, "--filter", "nothing*"}, "no scenario matches --filter"},
  };
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = {"test", SUITE_CASES_MODULE};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult r = Gamehost(args);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
    EXPECT_TRUE(Has(r.err, c.says)) << r.err;
    // Not even the table's heading may appear, so a refusal has to come before any output of the
    // suite.
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(dir.File("elsewhere.xml")));
}

}  // namespace
