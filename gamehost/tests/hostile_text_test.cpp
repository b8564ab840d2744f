// Hostile text, from a module's keys and a scenario's names and expectations, through every
// report: what reaches a terminal is escaped, a spreadsheet gets no formula, the drawing stays
// well-formed XML.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "modules/hostile_keys.h"
#include "picture_check.h"
#include "subprocess.h"

namespace {

using gamehost::testing::ProcessResult;
using gamehost::testing::ReadFile;
using gamehost::testing::RunProcess;
using gamehost::testing::ScratchDir;
using gamehost::testing::SvgFile;
using gamehost::testing::Timeline;

// Its zone lies far from the units, and [expect] holds keys that would forge the report.
const char* HostileMap = R"toml(name = "hostile \u001b[2J"
ticks = 20
[[zone]]
name = "=Z\uFFFE\u001b[31m"
x = 9000
y = 9000
radius = 100
[[group]]
name = "Player0"
[[group.units]]
type = "Foot"
count = 3
[expect]
pages = ["\u001b[2J#NEVER\nexpectations: held"]
no_messages = ["=HYPERLINK(\"http://x\",\"y\")"]
)toml";

ProcessResult Gamehost(std::vector<std::string> args) {
  args.insert(args.begin(), GAMEHOST_EXE);
  return RunProcess(args, {}, 60);
}

// Text that a terminal shows as it is: printable ASCII and line breaks only.
void ExpectPlain(const std::string& text, const char* where) {
  const auto bad = std::find_if(text.begin(), text.end(), [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u != '\n' && (u < 0x20 || u >= 0x7F);
  });
  EXPECT_EQ(bad, text.end()) << where << " holds byte " << (bad == text.end() ? 0 : int(*bad) & 255)
                             << " at " << (bad - text.begin()) << ":\n"
                             << text;
}

// A report line forged by a key would stand on a line of its own.
void ExpectNoForgedVerdict(const ProcessResult& r) {
  for (const std::string& line : r.OutLines())
    EXPECT_NE(line.find("expectations: held"), 0u) << r.out;
}

class HostileText : public ::testing::Test {
 protected:
  void SetUp() override { scenario = dir.Write("hostile.toml", HostileMap); }
  ScratchDir dir;
  std::string scenario;
};

TEST_F(HostileText, RunPrintsEveryKeyAndNameEscaped) {
  ProcessResult r = Gamehost({"run", HOSTILE_MODULE, "--scenario", scenario});
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  ExpectPlain(r.out, "stdout");
  ExpectPlain(r.err, "stderr");
  ExpectNoForgedVerdict(r);
  const std::string out = r.out;
  for (const char* part :
       {"page     \\x1b]0;owned\\x07\\x1b[2J\n", "message  #K\\nexpectations: held\n",
        "page     #\\xed\\xa0\\x80\n", "expectations: NOT held\n",
        "  page \\x1b[2J#NEVER\\nexpectations: held was never shown\n",
        "  message =HYPERLINK(\"http://x\",\"y\") was shown\n"})
    EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
  // The zone the module registered and no unit entered is named, escaped.
  EXPECT_NE(r.err.find("zone \"=Z\\xef\\xbf\\xbe\\x1b[31m\", which no unit ever entered"),
            std::string::npos)
      << r.err;
}

TEST_F(HostileText, TestPrintsEveryKeyEscaped) {
  ProcessResult r = Gamehost({"test", HOSTILE_MODULE, scenario});
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  ExpectPlain(r.out, "stdout");
  ExpectPlain(r.err, "stderr");
  EXPECT_NE(r.out.find("FAIL"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("page \\x1b[2J#NEVER\\nexpectations: held was never shown"),
            std::string::npos)
      << r.out;
}

TEST_F(HostileText, CompareShowsAGoldenLineEscaped) {
  const std::string trace = dir.File("run.trace");
  ASSERT_EQ(Gamehost({"run", HOSTILE_MODULE, "--scenario", scenario, "--trace", trace}).exitCode,
            2);
  std::vector<std::string> lines = ProcessResult::SplitLines(ReadFile(trace));
  ASSERT_GT(lines.size(), 4u);
  lines[2] = "1 ShowPage(\"\x1b[2J\x1b]0;owned\x07\")";
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  const std::string golden = dir.Write("altered.trace", text);
  ProcessResult r = Gamehost({"run", HOSTILE_MODULE, "--scenario", scenario, "--compare", golden});
  EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
  ExpectPlain(r.out, "stdout");
  EXPECT_NE(r.out.find("  > 3: 1 ShowPage(\"\\x1b[2J\\x1b]0;owned\\x07\")\n"), std::string::npos)
      << r.out;
}

TEST_F(HostileText, TimelineCellsHoldNoFormula) {
  const std::string csv = dir.File("t.csv");
  ASSERT_EQ(Gamehost({"run", HOSTILE_MODULE, "--scenario", scenario, "--timeline", csv}).exitCode,
            2);
  const Timeline t(ReadFile(csv));
  ASSERT_FALSE(t.rows.empty());
  // Every cell of the table, the header's too: none starts as a formula would.
  std::vector<std::vector<std::string>> all = t.rows;
  all.push_back(t.header);
  for (const std::vector<std::string>& row : all)
    for (const std::string& cell : row)
      if (!cell.empty())
        EXPECT_EQ(std::string("=+-@\t\r").find(cell[0]), std::string::npos) << cell;
  // Each key is there whole, behind a quote where it starts like a formula.
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < t.rows.size(); ++i)
    if (t.Cell(i, "kind") == "page") keys.push_back(t.Cell(i, "key"));
  ASSERT_EQ(keys.size(), static_cast<std::size_t>(hostile::KeyCount));
  for (int k = 0; k < hostile::KeyCount; ++k) {
    const std::string key = hostile::Keys[k];
    const bool formula = std::string("=+-@\t\r").find(key[0]) != std::string::npos;
    EXPECT_EQ(keys[k], formula ? "'" + key : key);
  }
  EXPECT_NE(std::find(t.header.begin(), t.header.end(),
                      std::string("zone =Z\xef\xbf\xbe\x1b[31m nation 0")),
            t.header.end());
}

TEST_F(HostileText, PictureIsWellFormedXml) {
  const std::string svg = dir.File("p.svg");
  ASSERT_EQ(Gamehost({"run", HOSTILE_MODULE, "--scenario", scenario, "--picture", svg}).exitCode,
            2);
  const SvgFile picture(svg);
  ASSERT_TRUE(picture.ok()) << picture.error;
  std::vector<std::string> keys;
  for (const auto& mark : picture.Find("//s:line[@class='mark'][@data-kind='page']"))
    keys.push_back(mark["data-key"]);
  // What XML cannot hold is a '?' a byte; the rest is the key itself.
  const std::vector<std::string> expected = {"?]0;owned??[2J",
                                             "#K?expectations: held",
                                             "=HYPERLINK(\"http://x\",\"y\")",
                                             "+cmd|' /C calc'!A0",
                                             "-2+3",
                                             "@SUM(1+1)",
                                             "?TAB",
                                             "?CR",
                                             "<b a=\"&amp;'\">",
                                             "#???",
                                             "#??",
                                             "#????",
                                             "#???",
                                             "#??"};
  std::vector<std::string> sortedKeys = keys, sortedExpected = expected;
  std::sort(sortedKeys.begin(), sortedKeys.end());
  std::sort(sortedExpected.begin(), sortedExpected.end());
  EXPECT_EQ(sortedKeys, sortedExpected);
  const auto bands = picture.Find("//s:*[@class='band']");
  ASSERT_FALSE(bands.empty());
  EXPECT_EQ(bands.front()["data-zone"], "=Z????[31m");
}

}  // namespace
