// The exit codes have one home, game/exit_code.h: `--help` prints that table, and the README's
// table must say the same, so that a person reading either reads what the host does.
#include "game/exit_code.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "subprocess.h"

namespace {

using gamehost::ExitCodeMeaning;
using gamehost::ExitCodeMeanings;
using gamehost::testing::ProcessResult;
using gamehost::testing::RunProcess;

struct Row {
  std::string code, meaning, fromTest;
};

// The rows of the table under "#### Exit codes" in the README: "| 0 | meaning | yes |".
std::vector<Row> ReadmeRows() {
  std::ifstream in(README_PATH);
  std::vector<Row> rows;
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("#### ", 0) == 0 || line.rfind("## ", 0) == 0 || line.rfind("### ", 0) == 0)
      inSection = line == "#### Exit codes";
    if (!inSection || line.rfind("| ", 0) != 0 || line.rfind("| code", 0) == 0) continue;
    std::vector<std::string> cells;
    std::istringstream cellsIn(line.substr(1));
    for (std::string cell; std::getline(cellsIn, cell, '|');) {
      const auto first = cell.find_first_not_of(' ');
      const auto last = cell.find_last_not_of(' ');
      cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    if (cells.size() == 3)
      rows.push_back({cells[0], cells[1], cells[2]});
    else
      ADD_FAILURE() << "a row of the README's exit codes without three cells: " << line;
  }
  return rows;
}

// The lines of `gamehost <command> --help` after "Exit codes:" that name a code.
std::vector<std::string> HelpCodeLines(const char* command) {
  ProcessResult help = RunProcess({GAMEHOST_EXE, command, "--help"});
  EXPECT_EQ(help.exitCode, gamehost::ExitOk);
  std::vector<std::string> lines;
  bool after = false;
  for (const std::string& line : help.OutLines()) {
    if (line == "Exit codes:")
      after = true;
    else if (after && line.rfind("  ", 0) == 0)
      lines.push_back(line);
  }
  return lines;
}

std::string HelpLine(const ExitCodeMeaning& e) {
  return "  " + std::to_string(static_cast<int>(e.code)) + "  " + e.meaning;
}

TEST(ExitCodes, EveryCodeOnceInOrder) {
  int expected = 0;
  for (const ExitCodeMeaning& e : ExitCodeMeanings) EXPECT_EQ(e.code, expected++) << e.meaning;
  EXPECT_EQ(expected, gamehost::ExitHang + 1);
}

TEST(ExitCodes, TheReadmeTableIsTheEnum) {
  const std::vector<Row> rows = ReadmeRows();
  ASSERT_EQ(rows.size(), std::size(ExitCodeMeanings));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ExitCodeMeaning& e = ExitCodeMeanings[i];
    EXPECT_EQ(rows[i].code, std::to_string(static_cast<int>(e.code)));
    EXPECT_EQ(rows[i].meaning, e.meaning) << "code " << e.code;
    EXPECT_EQ(rows[i].fromTest, e.fromTest ? "yes" : "no") << "code " << e.code;
  }
}

TEST(ExitCodes, RunHelpListsEveryCode) {
  std::vector<std::string> expected;
  for (const ExitCodeMeaning& e : ExitCodeMeanings) expected.push_back(HelpLine(e));
  EXPECT_EQ(HelpCodeLines("run"), expected);
}

TEST(ExitCodes, TestHelpListsTheCodesATestRunGives) {
  std::vector<std::string> expected;
  for (const ExitCodeMeaning& e : ExitCodeMeanings)
    if (e.fromTest) expected.push_back(HelpLine(e));
  EXPECT_EQ(HelpCodeLines("test"), expected);
}

// The enum is what the process really returns, not only what the texts say.
TEST(ExitCodes, AMissingModuleIsBadInput) {
  ProcessResult r = RunProcess({GAMEHOST_EXE, "run", "no-such-module.so"});
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, gamehost::ExitBadInput) << r.err;
}

}  // namespace
