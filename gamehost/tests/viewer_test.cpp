// gamehost run --viewer outside the browser: the run's data is escaped so that no name or key can
// end the page's script, the page follows the output rules of every other file of a run, and
// asking for it changes nothing in the game. The page in a browser: viewer_browser_test.py.
#include "cli/viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "subprocess.h"

namespace {

using gamehost::JsonString;
using gamehost::testing::ProcessResult;
using gamehost::testing::ReadFile;
using gamehost::testing::RunProcess;
using gamehost::testing::ScratchDir;

// Checks the run's page from two sides: the string escaper called directly, and the gamehost
// program run as a child process with --viewer. The escaper test is a table of byte strings and
// the JSON expected for them. The process tests share a fixture that holds a scratch folder and
// builds the command line on one fixed scenario; they then compare exit codes, output streams and
// files on disk. Files put into the scratch folder before a run show afterwards whether a refused
// run left them alone.
TEST(ViewerJson, EscapesWhatCouldEndTheScriptOrIsNotUtf8) {
  const struct {
    const char* name;
    std::string text, json;
  } cases[] = {
      {"plain", "Zone1", R"("Zone1")"},
      {"the script's end", "</script><script>x()</script>",
       R"("\u003c/script\u003e\u003cscript\u003ex()\u003c/script\u003e")"},
      {"a comment's start", "<!--", R"("\u003c!--")"},
      {"an entity", "&amp;", R"("\u0026amp;")"},
      {"quotes and backslash", "a\"b\\c", R"("a\"b\\c")"},
      {"control characters", std::string("a\nb\0c\x1f", 6), R"("a\u000ab\u0000c\u001f")"},
      {"line and paragraph separators",
       "a\xE2\x80\xA8"
       "b\xE2\x80\xA9",
       R"("a\u2028b\u2029")"},
      {"Chinese stays as it is", "\xE5\x8C\x97\xE9\x83\xA8", "\"\xE5\x8C\x97\xE9\x83\xA8\""},
      {"four bytes stay", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"a byte of code page 936", "\xB1\xB1x", R"("\ufffd\ufffdx")"},
      {"a cut sequence at the end", "a\xE5\x8C", R"("a\ufffd\ufffd")"},
      {"an overlong slash", "\xC0\xAF", R"("\ufffd\ufffd")"},
      {"an overlong three bytes", "\xE0\x80\xBC", R"("\ufffd\ufffd\ufffd")"},
      {"a surrogate", "\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"a lone continuation byte", "\x80<", R"("\ufffd\u003c")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected values include the outer quotes: JsonString returns a whole JSON literal, not
    // just its inside.
    EXPECT_EQ(JsonString(c.text), c.json);
  }
}

class ViewerFile : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test builds paths on an empty
  // folder name.
  void SetUp() override { ASSERT_FALSE(dir.path().empty()); }
  std::string Scenario() const {
    return std::string(SCENARIOS_DIR) + "/clash5/army_destroyed_nation0.toml";
  }
  // The extra options follow the scenario, so a test lists just what differs from the common
  // command.
  ProcessResult Run(std::vector<std::string> more) const {
    std::vector<std::string> args{GAMEHOST_EXE, "run", CLASH5_MODULE, "--scenario", Scenario()};
    args.insert(args.end(), more.begin(), more.end());
    return RunProcess(args);
  }
  ScratchDir dir;
};

// The report, the transcript, the table and the drawing are those of a run without the page.
TEST_F(ViewerFile, ChangesNothingElseInTheRun) {
  // The two runs' files differ in the stem alone, plain or viewed, which lets the loop below pair
  // them by extension.
  ProcessResult plain = Run({"--trace", dir.File("plain.trace"), "--timeline",
                             dir.File("plain.csv"), "--picture", dir.File("plain.svg")});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  ProcessResult viewed =
      Run({"--trace", dir.File("viewed.trace"), "--timeline", dir.File("viewed.csv"), "--picture",
           dir.File("viewed.svg"), "--viewer", dir.File("run.html")});
  ASSERT_EQ(viewed.exitCode, 0) << viewed.err;
  // The runs write to differently named files, so equal streams also mean that neither stream
  // mentions those names.
  EXPECT_EQ(viewed.out, plain.out);
  EXPECT_EQ(viewed.err, plain.err);
  for (const char* ext : {".trace", ".csv", ".svg"}) {
    SCOPED_TRACE(ext);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both whole files on a mismatch.
    EXPECT_TRUE(ReadFile(dir.File(std::string("viewed") + ext)) ==
                ReadFile(dir.File(std::string("plain") + ext)));
  }
  const std::string page = ReadFile(dir.File("run.html"));
  // rfind from position 0 can match at the very start alone, so this is a test of the page's first
  // characters.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("<script type=\"application/json\" id=\"run\">{\"version\":"),
            std::string::npos);
  // Nothing the page could fetch: no address of another file or host in it.
  for (const char* fetch : {"src=", "href=\"http", "url(", "@import", "fetch(", "XMLHttpRequest"})
    EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
}

// A folder that cannot take the page stops the run before a tick is played: one line, exit 1.
TEST_F(ViewerFile, AFolderThatCannotTakeThePage) {
  // The child may run as another user, who needs search permission here to reach the locked
  // folder; without it the refusal could come from this outer folder instead.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string locked = dir.File("locked");
  // Mode 0555 takes away writing from the owner too, but keeps search, so the existence check at
  // the end can still look inside.
  ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
  const struct {
    const char* name;
    std::string path, reason;
    bool asNobody;  // root may write into any folder
  } cases[] = {
      {"a missing folder", dir.File("no/such/x.html"), "No such file or directory", false},
      {"a folder without write permission", locked + "/x.html", "Permission denied", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{GAMEHOST_EXE, "run",      CLASH5_MODULE, "--scenario",
                                  Scenario(),   "--viewer", c.path};
    // As root the whole command is wrapped in setpriv, which switches to an unprivileged user and
    // group and then starts gamehost. Any other user runs it directly and is stopped by the mode
    // bits.
    if (c.asNobody && geteuid() == 0)
      args.insert(args.begin(), {SETPRIV, "--reuid=65534", "--regid=65534", "--clear-groups"});
    ProcessResult r = RunProcess(args);
    EXPECT_EQ(r.exitCode, 1);
    // Comparing the whole list of lines also fails on any additional line of error output.
    EXPECT_EQ(r.ErrLines(),
              std::vector<std::string>{"gamehost: " + c.path + ": cannot create the file (" +
                                       c.reason + ")"});
    EXPECT_EQ(r.out.find("tick"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(c.path));
  }
}

// What may never be written over is refused before the game starts, and stays as it was.
TEST_F(ViewerFile, WhatMayNotBeReplaced) {
  // One existing file serves as transcript, picture and page in the cases below, so its old text
  // must outlive all of them.
  const std::string trace = dir.Write("run.trace", "an older transcript\n");
  const std::string target = dir.Write("target.html", "not to be touched\n");
  const std::string link = dir.File("link.html");
  // The link leads to a real file, whose text would change if the host wrote through the link.
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {"the scenario",
       {"--viewer", Scenario()},
       Scenario() + ": the run reads this file; an output may not replace an input"},
      {"the transcript",
       {"--trace", trace, "--viewer", trace},
       trace + ": the transcript and the page would be one file"},
      {"the picture",
       {"--picture", trace, "--viewer", trace},
       trace + ": the picture and the page would be one file"},
      {"a folder",
       {"--viewer", dir.path().string()},
       dir.path().string() + ": it is a folder, not a regular file"},
      {"a link",
       {"--viewer", link},
       link + ": it is a symbolic link; the host writes no output through a link"},
  };
  // Read once before the first case and compared after each, so a change shows up under the case
  // that made it.
  const std::string scenarioText = ReadFile(Scenario());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.ErrLines(), std::vector<std::string>{"gamehost: " + c.line});
    EXPECT_TRUE(ReadFile(Scenario()) == scenarioText);
    EXPECT_EQ(ReadFile(trace), "an older transcript\n");
    EXPECT_EQ(ReadFile(target), "not to be touched\n");
  }
}

// Sampling is asked for with --viewer as the one output option. The expected ticks are the
// multiples of 500 up to 2000 and then 2451, which is no multiple: the list closes with it and
// does not run on to 2500.
TEST_F(ViewerFile, EveryWorksWithThePageAlone) {
  ProcessResult r = Run({"--viewer", dir.File("every.html"), "--every", "500"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string page = ReadFile(dir.File("every.html"));
  EXPECT_NE(page.find("\"ticks\":[0,500,1000,1500,2000,2451]"), std::string::npos);
}

}  // namespace
