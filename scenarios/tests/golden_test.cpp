// Every bundled scenario against its golden digest (gamehost/cli/golden.h): what gamehost
// printed, the load, the first ticks and every page, message and outcome, line for line, plus the
// length and the hash of the whole transcript, so that no change anywhere in a game goes unseen.
//
// GAMEHOST_UPDATE_GOLDEN=1 writes the golden files anew instead (scripts/update-golden).
#include "cli/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bundled_scenarios.h"
#include "subprocess.h"

namespace {

using gamehost::testing::BundledScenario;

namespace fs = std::filesystem;
using gamehost::testing::ProcessResult;
using gamehost::testing::ReadFile;
using gamehost::testing::RunProcess;
using gamehost::testing::ScratchDir;
using gamehost::testing::WriteFile;

// The first line where the two differ, with a few lines of each around it.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> a = ProcessResult::SplitLines(expected);
  const std::vector<std::string> b = ProcessResult::SplitLines(actual);
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  std::ostringstream report;
  report << "first difference at line " << n + 1 << " of the golden file\n";
  const std::size_t from = n >= 3 ? n - 3 : 0;
  for (const auto& [name, side] : {std::pair{"golden", &a}, std::pair{"now", &b}}) {
    report << "  " << name << ":\n";
    for (std::size_t i = from; i < side->size() && i < n + 4; ++i)
      report << (i == n ? "  > " : "    ") << (*side)[i] << '\n';
    if (n >= side->size()) report << "  > (end of file)\n";
  }
  return report.str();
}

class Golden : public ::testing::TestWithParam<BundledScenario> {};

TEST_P(Golden, TranscriptIsUnchanged) {
  const BundledScenario& s = GetParam();
  ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string trace = dir.File("run.trace");
  const std::string module = (fs::path(DIST_DIR) / (s.module + ".so")).string();
  ProcessResult run =
      RunProcess({GAMEHOST_EXE, "run", module, "--scenario", s.file.string(), "--trace", trace});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string actual = gamehost::DigestOf(run.OutLines(), run.ErrLines(), ReadFile(trace));

  fs::path golden = s.file;
  golden.replace_extension(".golden");
  if (std::getenv("GAMEHOST_UPDATE_GOLDEN")) {
    WriteFile(golden, actual);
    std::printf("wrote %s\n", golden.string().c_str());
    return;
  }
  ASSERT_TRUE(fs::exists(golden)) << golden << " is missing: run scripts/update-golden";
  const std::string expected = ReadFile(golden);
  EXPECT_TRUE(expected == actual) << golden.string() << " differs from this run; "
                                  << FirstDifference(expected, actual)
                                  << "(scripts/update-golden writes it anew once the change "
                                     "is meant)";
}

// gamehost run --compare reads the same digest, report lines and all.
TEST_P(Golden, RunCompareHoldsIt) {
  const BundledScenario& s = GetParam();
  fs::path golden = s.file;
  golden.replace_extension(".golden");
  const std::string module = (fs::path(DIST_DIR) / (s.module + ".so")).string();
  ProcessResult run = RunProcess(
      {GAMEHOST_EXE, "run", module, "--scenario", s.file.string(), "--compare", golden.string()});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("golden: the same as the digest " + golden.string()), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("kept, and the report)"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Bundled, Golden,
                         ::testing::ValuesIn(gamehost::testing::BundledScenarios(SCENARIOS_DIR,
                                                                                 BUILT_MODULES)),
                         [](const ::testing::TestParamInfo<BundledScenario>& info) {
                           return info.param.module + "_" + info.param.file.stem().string();
                         });

// How long a golden says its run is: what a suite plays first.
TEST(RecordedLines, OfADigestAWholeTranscriptAndNoFile) {
  ScratchDir dir;
  const std::string transcript = "load OnInit()\n1 GetTime() -> 0\n2 ShowVictory()\n";
  const std::string digest = dir.Write("d.golden", gamehost::DigestOf({"a"}, {}, transcript));
  EXPECT_EQ(gamehost::RecordedLines(digest), 3u) << ReadFile(digest);
  EXPECT_EQ(gamehost::RecordedLines(dir.Write("w.golden", transcript)), 3u);
  EXPECT_EQ(gamehost::RecordedLines(dir.Write("cut.golden", "load OnInit()\n1 GetTime()")), 2u);
  EXPECT_EQ(gamehost::RecordedLines(dir.Write("bad.golden", "# out: a\n# nothing\n")), 0u);
  EXPECT_EQ(gamehost::RecordedLines(dir.File("none.golden")), 0u);
}

}  // namespace
