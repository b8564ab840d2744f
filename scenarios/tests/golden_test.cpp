// Every bundled scenario against its golden transcript: what gamehost printed, the load, the
// first ticks and every page, message and outcome, line for line, plus the length and a digest of
// the whole transcript, so that no change anywhere in a game goes unseen.
//
// GAMEHOST_UPDATE_GOLDEN=1 writes the golden files anew instead (scripts/update-golden).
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

// Lines of ticks up to this one are kept whole: the start of the game as the module sees it.
constexpr long FirstTicksKept = 3;

// Host calls that show or decide something; their lines are kept at any tick.
constexpr const char* Shown[] = {"ShowPage(", "ShowCentralText(", "ShowVictory(", "LooseGame("};

std::uint64_t Fnv1a64(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
  return hash;
}

bool KeptFromTranscript(const std::string& line) {
  if (line.compare(0, 5, "load ") == 0) return true;
  if (std::strtol(line.c_str(), nullptr, 10) <= FirstTicksKept) return true;
  for (const char* call : Shown)
    if (line.find(call) != std::string::npos) return true;
  return false;
}

// The golden form of one run: its report and warnings as comments, then the kept lines.
std::string ShortForm(const ProcessResult& run, const std::string& transcript) {
  std::ostringstream text;
  for (const std::string& line : run.OutLines()) text << "# out: " << line << '\n';
  for (const std::string& line : run.ErrLines()) text << "# err: " << line << '\n';
  const std::vector<std::string> lines = ProcessResult::SplitLines(transcript);
  char digest[32];
  std::snprintf(digest, sizeof digest, "%016llx",
                static_cast<unsigned long long>(Fnv1a64(transcript)));
  text << "# transcript: " << lines.size() << " lines, fnv1a64 " << digest << '\n';
  for (const std::string& line : lines)
    if (KeptFromTranscript(line)) text << line << '\n';
  return text.str();
}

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
  const std::string actual = ShortForm(run, ReadFile(trace));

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

INSTANTIATE_TEST_SUITE_P(Bundled, Golden,
                         ::testing::ValuesIn(gamehost::testing::BundledScenarios(SCENARIOS_DIR,
                                                                                 BUILT_MODULES)),
                         [](const ::testing::TestParamInfo<BundledScenario>& info) {
                           return info.param.module + "_" + info.param.file.stem().string();
                         });

}  // namespace
