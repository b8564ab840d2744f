// The picture and the timeline of every bundled scenario: real SVG that a real renderer draws at
// its size, small, with no line of text over another, a mark for every page, message and outcome
// that gamehost printed, and a table whose last row is the printed result.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "bundled_scenarios.h"
#include "picture_check.h"
#include "subprocess.h"

namespace {

using gamehost::testing::BundledScenario;

namespace fs = std::filesystem;
using gamehost::testing::BoxOf;
using gamehost::testing::PngSize;
using gamehost::testing::ProcessResult;
using gamehost::testing::ReadFile;
using gamehost::testing::RenderSvg;
using gamehost::testing::RunProcess;
using gamehost::testing::ScratchDir;
using gamehost::testing::SvgElement;
using gamehost::testing::SvgFile;
using gamehost::testing::TextBox;
using gamehost::testing::Timeline;

class Picture : public ::testing::TestWithParam<BundledScenario> {};

TEST_P(Picture, DrawsTheGameReadably) {
  const BundledScenario& s = GetParam();
  ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string svg = dir.File("run.svg"), csv = dir.File("run.csv"), png = dir.File("run.png");
  const std::string module = (fs::path(DIST_DIR) / (s.module + ".so")).string();
  ProcessResult run = RunProcess({GAMEHOST_EXE, "run", module, "--scenario", s.file.string(),
                                  "--picture", svg, "--timeline", csv});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  SvgFile file(svg);
  ASSERT_TRUE(file.ok()) << file.error;
  EXPECT_LT(fs::file_size(svg), 200u * 1000) << "thin the samples";
  ProcessResult rendered = RenderSvg(svg, png);
  ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
  const SvgElement root = file.Find("/s:svg")[0];
  const double width = root.Number("width"), height = root.Number("height");
  EXPECT_EQ(PngSize(png),
            std::make_pair(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)));

  // Every line of text inside the page and clear of every other (the rotated axis title aside).
  std::vector<TextBox> boxes;
  for (const SvgElement& t : file.Find("//s:text[not(@transform)]")) boxes.push_back(BoxOf(t));
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const TextBox& a = boxes[i];
    EXPECT_TRUE(a.x0 >= 0 && a.x1 <= width && a.y0 >= 0 && a.y1 <= height) << a.text;
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const TextBox& b = boxes[j];
      const bool apart =
          a.x1 <= b.x0 + 0.5 || b.x1 <= a.x0 + 0.5 || a.y1 <= b.y0 + 0.5 || b.y1 <= a.y0 + 0.5;
      EXPECT_TRUE(apart) << "\"" << a.text << "\" overlaps \"" << b.text << "\"";
    }
  }

  // A mark for each page, message and outcome printed, at its time.
  static const std::regex shown(
      "  tick +\\d+  game time +(\\d+)  (page|message|victory|defeat) +(\\S*)");
  const std::string out = run.out;
  int printed = 0;
  for (std::sregex_iterator m(out.begin(), out.end(), shown), end; m != end; ++m) {
    ++printed;
    const std::string kind = (*m)[2];
    const std::string key = kind == "victory" || kind == "defeat" ? "" : (*m)[3].str();
    const std::vector<SvgElement> marks =
        file.Find("//s:line[@class='mark'][@data-kind='" + kind + "'][@data-key='" + key + "']");
    ASSERT_EQ(marks.size(), 1u) << kind << " " << key;
    EXPECT_EQ(marks[0]["data-time"], (*m)[1]) << kind << " " << key;
  }
  EXPECT_GT(printed, 0);
  EXPECT_EQ(file.Find("//s:line[@class='mark']").size(), static_cast<std::size_t>(printed));

  // One map at the start and one at the outcome; the table ends on the printed result.
  EXPECT_EQ(file.Find("//s:g[@class='map']").size(), 2u);
  Timeline table(ReadFile(csv));
  ASSERT_FALSE(table.rows.empty());
  const std::size_t last = table.rows.size() - 1;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      out, m,
      std::regex("result: (victory|defeat) for local nation \\d+ at tick (\\d+), game time "
                 "(\\d+)")))
      << out;
  EXPECT_EQ(table.Cell(last, "kind"), "result");
  EXPECT_EQ(table.Cell(last, "key"), m[1]);
  EXPECT_EQ(table.Cell(last, "tick"), m[2]);
  EXPECT_EQ(table.Cell(last, "time"), m[3]);
}

INSTANTIATE_TEST_SUITE_P(Bundled, Picture,
                         ::testing::ValuesIn(gamehost::testing::BundledScenarios(SCENARIOS_DIR,
                                                                                 BUILT_MODULES)),
                         [](const ::testing::TestParamInfo<BundledScenario>& info) {
                           return info.param.module + "_" + info.param.file.stem().string();
                         });

}  // namespace
