// The seed and gamehost sweep: the real gamehost, playing real modules in processes of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "cli/sweep_answer.h"
#include "cli/sweep_grid.h"
#include "game/scenario.h"
#include "game/scenario_vary.h"
#include "subprocess.h"

namespace {

using gamehost::testing::ProcessResult;
using gamehost::testing::ReadFile;
using gamehost::testing::RunProcess;
using gamehost::testing::ScratchDir;

// The bundled scenarios are only read here. A test that needs a variant edits the text in memory
// and writes the copy into its ScratchDir.
const std::string Mission7Default = std::string(SCENARIOS_DIR) + "/mission7/default.toml";
const std::string Clash5Default = std::string(SCENARIOS_DIR) + "/clash5/default.toml";

// The arguments are taken by value because the executable's path goes in front of them, so callers
// start at the subcommand.
ProcessResult Gamehost(std::vector<std::string> args) {
  args.insert(args.begin(), GAMEHOST_EXE);
  return RunProcess(args);
}

// The scenario's text with `lines` put at the start of its [world] table.
std::string WithWorld(const std::string& path, const std::string& lines) {
  std::string text = ReadFile(path);
  const std::size_t at = text.find("[world]\n");
  // This has to be an EXPECT, since a fatal ASSERT returns without a value and so cannot stand in
  // a function that returns a string.
  EXPECT_NE(at, std::string::npos);
  // The 8 is the length of "[world]\n", so the new lines land directly below the header and still
  // belong to that table.
  return text.insert(at + 8, lines);
}

// What gamehost run says on its result line: "victory ... at tick T, game time G; ...".
std::string ResultOf(const ProcessResult& run) {
  // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
  // The 8 characters of "result: " are then cut off.
  for (const std::string& line : run.OutLines())
    if (line.rfind("result: ", 0) == 0) return line.substr(8);
  // A text that matches no outcome or tick lets the caller's comparison fail with a readable
  // message when the run printed no result.
  return "(no result line)";
}

// The fields of a CSV line: quoted ones unquoted, their doubled quotes made one.
std::vector<std::string> Fields(const std::string& line) {
  // Starting with one empty field means that an empty line gives one field, and a line ending in a
  // comma gives an empty last one.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // The doubled quote must be tested before the single one, or its first half would end the
    // quoting. With "a ""b"", c",7 the inner pairs become plain quotes, the comma before c stays
    // in the field, and the result is two fields: a "b", c and 7.
    if (line[i] == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"')
      fields.back() += line[++i];
    else if (line[i] == '"')
      quoted = !quoted;
    else if (line[i] == ',' && !quoted)
      fields.emplace_back();
    else
      fields.back() += line[i];
  }
  return fields;
}

// The rows of gamehost sweep's CSV, each as column name -> field.
std::vector<std::map<std::string, std::string>> CsvRows(const std::string& text) {
  std::vector<std::map<std::string, std::string>> rows;
  const std::vector<std::string> lines = ProcessResult::SplitLines(text);
  // Without a header there is nothing to name the columns by. The caller sees no rows, and its own
  // check on the count fails.
  if (lines.empty()) return rows;
  const std::vector<std::string> header = Fields(lines[0]);
  for (std::size_t l = 1; l < lines.size(); ++l) {
    const std::vector<std::string> f = Fields(lines[l]);
    // A row of the wrong length is reported but still kept, so the row count stays true. The loop
    // below stops at the shorter of the two lengths and reads past neither.
    EXPECT_EQ(f.size(), header.size()) << lines[l];
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < f.size() && i < header.size(); ++i) row[header[i]] = f[i];
    rows.push_back(row);
  }
  return rows;
}

// The rows of the table below its two head lines, each split into its columns, and the line "in
// all".
struct Table {
  std::vector<std::vector<std::string>> rows;
  // Stays empty when the output has no such line, which then fails the prefix check in
  // ExpectCountsAddUp.
  std::string inAll;
};

Table TableOf(const std::string& out) {
  Table t;
  std::vector<std::string> lines = ProcessResult::SplitLines(out);
  // Starts at 2 to pass over the two head lines.
  for (std::size_t i = 2; i < lines.size(); ++i) {
    if (lines[i].rfind("in all: ", 0) == 0) {
      t.inAll = lines[i];
      continue;
    }
    // Columns are split at runs of blanks, so the padding of the table does not matter, but a
    // value with a space in it would count as two columns.
    std::istringstream words(lines[i]);
    std::vector<std::string> row;
    for (std::string w; words >> w;) row.push_back(w);
    t.rows.push_back(row);
  }
  return t;
}

// Each cell's games are its victories, defeats, no outcomes, crashes and hangs, and the cells'
// games are the grid's. keys: the number of key columns.
void ExpectCountsAddUp(const Table& t, std::size_t keys, long games) {
  // A row holds the key columns, then the games, then five outcome counts. With keys = 1 the games
  // are in column 1 and the outcomes in columns 2 to 6, so a row needs at least 7 columns.
  long sum = 0;
  for (const auto& row : t.rows) {
    // Fatal because the columns are indexed next. It leaves only this helper, and the calling test
    // goes on.
    ASSERT_GE(row.size(), keys + 6);
    long parts = 0;
    for (std::size_t k = keys + 1; k < keys + 6; ++k) parts += std::stol(row[k]);
    EXPECT_EQ(std::stol(row[keys]), parts);
    sum += std::stol(row[keys]);
  }
  EXPECT_EQ(sum, games);
  // Checks the start of the line alone, so whatever the summary says after the number of games is
  // free to change.
  EXPECT_EQ(t.inAll.rfind("in all: " + std::to_string(games) + " games", 0), 0u) << t.inAll;
}

// --- the seed ---

TEST(Seed, OneIsTodaysGoldenAndOthersDifferAndRepeat) {
  ScratchDir dir;
  const std::string golden = std::string(SCENARIOS_DIR) + "/mission7/default.golden";
  // The trace of the first run by seed, against which the second run and the other seeds are
  // compared.
  std::map<int, std::string> trace;
  for (int seed : {1, 7, 31337}) {
    const std::string scenario =
        dir.Write("seed" + std::to_string(seed) + ".toml",
                  WithWorld(Mission7Default, "seed = " + std::to_string(seed) + "\n"));
    for (int again = 0; again < 2; ++again) {
      const std::string path =
          dir.File("trace" + std::to_string(seed) + "-" + std::to_string(again));
      std::vector<std::string> args = {"run",    MISSION7_MODULE, "--scenario",
                                       scenario, "--trace",       path};
      const ProcessResult run = Gamehost(args);
      ASSERT_EQ(run.exitCode, 0) << seed << ": " << run.out << run.err;
      const std::vector<std::string> out = run.OutLines();
      // Fatal, as the second line of the output is read right after it.
      ASSERT_GE(out.size(), 2u);
      EXPECT_EQ(out[1].find(", seed "),
                seed == 1 ? std::string::npos : out[1].find(", seed " + std::to_string(seed) + ";"))
          << out[1];
      // The first run stores its trace and the second must equal it byte for byte. Both use the
      // same scenario file and differ only in where the trace goes.
      if (again == 0)
        trace[seed] = ReadFile(path);
      else
        EXPECT_EQ(ReadFile(path), trace[seed]) << "seed " << seed << " does not repeat";
    }
  }
  // Seed 1 written out is the default: the bundled golden holds.
  const ProcessResult same =
      Gamehost({"run", MISSION7_MODULE, "--scenario", dir.File("seed1.toml"), "--compare", golden});
  EXPECT_EQ(same.exitCode, 0) << same.out;
  EXPECT_NE(same.out.find("golden: the same"), std::string::npos) << same.out;
  // All three pairs are compared, so a seed that was read but had no effect on the game would fail
  // here.
  EXPECT_NE(trace[7], trace[1]);
  EXPECT_NE(trace[31337], trace[1]);
  EXPECT_NE(trace[31337], trace[7]);
}

// The largest seed, 4294967295, is 2^32 - 1, the most that 32 unsigned bits hold. One more must be
// refused, not wrapped round to 0.
TEST(Seed, IsBoundedLikeEveryNumber) {
  gamehost::Scenario s;
  std::string error;
  EXPECT_TRUE(gamehost::ParseScenario("[world]\nseed = 4294967295\n", "s.toml", s, error)) << error;
  EXPECT_EQ(s.seed, 4294967295u);
  EXPECT_FALSE(gamehost::ParseScenario("[world]\nseed = 4294967296\n", "s.toml", s, error));
  EXPECT_EQ(error, "s.toml:2: 'seed' in [world] must be from 0 to 4294967295, not 4294967296");
  // The scenario object is the one used by the parses above, so this also shows that a text
  // without a seed gives the default 1 and does not keep the earlier 4294967295.
  EXPECT_TRUE(gamehost::ParseScenario("[world]\ndifficulty = 1\n", "s.toml", s, error));
  EXPECT_EQ(s.seed, 1u);
}

// --- the pieces ---

TEST(SweepPieces, ScaledCountsKeepSharesAndGiveTheRemainderToTheFirst) {
  // Each count becomes its share of the total rounded down, and what is left goes out one at a
  // time from the front. For 1, 1, 1 scaled to 5 each share is 1.67, so the floors are 1 1 1 and
  // the two left over give 2 2 1. Counts that are all zero have no shares to keep and are split
  // evenly, so 3 becomes 2 and 1.
  const struct {
    std::vector<std::int64_t> counts;
    std::int64_t total;
    std::vector<std::int64_t> scaled;
  } cases[] = {
      {{30, 45, 40}, 230, {60, 90, 80}},
      {{30, 45, 40}, 116, {31, 45, 40}},  // 30.26, 45.39, 40.35: floors 30 45 40, one left over
      {{1, 1, 1}, 5, {2, 2, 1}},
      {{10}, 0, {0}},
      {{0, 0}, 3, {2, 1}},
      {{50, 50, 50}, 1, {1, 0, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(gamehost::ScaledCounts(c.counts, c.total), c.scaled) << c.total;
}

TEST(SweepPieces, ValuesOfTheThreeForms) {
  // A range includes its end only if a step lands on it: 0..10/4 stops at 8, since 12 is past 10.
  // A list comes back sorted and without duplicates, so 5,1,3,1 gives 1, 3, 5.
  const struct {
    const char* spec;
    std::vector<std::int64_t> values;
  } cases[] = {
      {"k=3..6", {3, 4, 5, 6}},
      {"k=0..10/4", {0, 4, 8}},
      {"k=5,1,3,1", {1, 3, 5}},
      {"k=7", {7}},
  };
  for (const auto& c : cases) {
    gamehost::SweepGrid grid;
    std::string error;
    ASSERT_TRUE(gamehost::ParseVary({c.spec}, grid, error)) << c.spec << ": " << error;
    EXPECT_EQ(grid.keys[0].values, c.values) << c.spec;
  }
  gamehost::SweepGrid grid;
  std::string error;
  ASSERT_TRUE(gamehost::ParseVary({"a=1..3", "b=10,20"}, grid, error));
  EXPECT_EQ(grid.games(), 6);
  // Games are numbered with the last key changing fastest. With two values of b, game 5 has a at
  // index 5 / 2 = 2 and b at index 5 % 2 = 1, which is 3 and 20.
  EXPECT_EQ(grid.Values(0), (std::vector<std::int64_t>{1, 10}));
  EXPECT_EQ(grid.Values(1), (std::vector<std::int64_t>{1, 20}));
  EXPECT_EQ(grid.Values(5), (std::vector<std::int64_t>{3, 20}));
}

TEST(SweepPieces, WilsonIntervalAndPercentiles) {
  // The expected bounds are those of a 95% interval, z = 1.96. For 0 of 10 the upper bound is z² /
  // (n + z²) = 3.84 / 13.84 = 0.2775, so even a rate of nothing or of everything keeps an interval
  // with some width.
  const struct {
    std::int64_t k, n;
    double low, high;
  } cases[] = {
      {5, 10, 0.2366, 0.7634}, {0, 10, 0.0, 0.2775}, {10, 10, 0.7225, 1.0}, {1, 1, 0.2065, 1.0}};
  for (const auto& c : cases) {
    // Starts outside 0 to 1, so a bound that was never written cannot pass for a result.
    double low = -1, high = -1;
    gamehost::WilsonInterval(c.k, c.n, low, high);
    // Half a unit of the fourth decimal, the precision of the numbers in the table.
    EXPECT_NEAR(low, c.low, 5e-5) << c.k << "/" << c.n;
    EXPECT_NEAR(high, c.high, 5e-5) << c.k << "/" << c.n;
  }
  const std::vector<std::int64_t> ticks = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  // The percentile is a value from the list and is not interpolated: half of ten values is the
  // fifth, 50, where a median between the middle two would be 55.
  EXPECT_EQ(gamehost::Percentile(ticks, 50), 50);
  EXPECT_EQ(gamehost::Percentile(ticks, 90), 90);
  EXPECT_EQ(gamehost::Percentile({7}, 90), 7);
  // With no values there is no percentile, and -1 stands for that.
  EXPECT_EQ(gamehost::Percentile({}, 50), -1);
}

// --- gamehost sweep ---

class Sweep : public ::testing::Test {
 protected:
  // Puts the subcommand first, and Gamehost then puts the executable before it.
  ProcessResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), "sweep");
    return Gamehost(args);
  }
  // googletest builds a new fixture object for each test, so tests that use the same file name,
  // such as plain.toml, do not share a directory object.
  ScratchDir dir;
};

TEST_F(Sweep, Mission7AcrossSeedsAndDifficultiesAgreesWithGamehostRun) {
  const std::string csv = dir.File("m7.csv");
  const ProcessResult sweep = Run({MISSION7_MODULE, Mission7Default, "--vary", "world.seed=1..8",
                                   "--vary", "world.difficulty=0,2", "--csv", csv, "-j", "4"});
  ASSERT_EQ(sweep.exitCode, 0) << sweep.err;
  // A sweep in which no game goes wrong says nothing on stderr, even with four jobs.
  EXPECT_EQ(sweep.err, "");
  const Table table = TableOf(sweep.out);
  ASSERT_EQ(table.rows.size(), 2u) << sweep.out;  // a cell per difficulty
  EXPECT_EQ(table.rows[0][0], "0");
  EXPECT_EQ(table.rows[1][0], "2");
  // One key column, the difficulty: the seeds are folded into the cells, so 8 seeds at 2
  // difficulties make 16 games in two cells.
  ExpectCountsAddUp(table, 1, 16);

  const auto rows = CsvRows(ReadFile(csv));
  ASSERT_EQ(rows.size(), 16u);
  std::set<std::string> ticks;
  // A sample with both difficulties and different seeds. In the grid's order these are seed 1 at
  // difficulty 0, then seeds 3 and 7 at difficulty 2.
  for (std::size_t game : {0u, 5u, 13u}) {
    const auto& row = rows[game];
    EXPECT_EQ(row.at("game"), std::to_string(game));
    const std::string scenario =
        dir.Write("game" + std::to_string(game) + ".toml",
                  WithWorld(Mission7Default, "seed = " + row.at("world.seed") + "\n"));
    // The scenario's own difficulty line gives way to the sweep's.
    std::string text = ReadFile(scenario);
    // The 14 is the length of "difficulty = 0". The line is replaced, not added, so that the key
    // stands in the table once.
    text.replace(text.find("difficulty = 0"), 14, "difficulty = " + row.at("world.difficulty"));
    gamehost::testing::WriteFile(scenario, text);
    const ProcessResult run = Gamehost({"run", MISSION7_MODULE, "--scenario", scenario});
    // Both codes count as a game played to its result. Which result it was is compared below.
    ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 2) << run.err;
    const std::string result = ResultOf(run);
    EXPECT_EQ(result.substr(0, result.find(' ')), row.at("outcome")) << result;
    // The closing semicolon keeps a game time from matching when it is merely the beginning of a
    // longer number.
    EXPECT_NE(
        result.find(" at tick " + row.at("tick") + ", game time " + row.at("game_time") + ";"),
        std::string::npos)
        << "game " << game << ": " << result;
    ticks.insert(row.at("tick"));
  }
  // If all the sampled games ended at the same tick, the comparison above could hold even for a
  // sweep that ignored its keys.
  EXPECT_GT(ticks.size(), 1u) << "the rows checked should be games that went differently";
}

TEST_F(Sweep, Clash5GroupCountScalesTheBatchesAsAScenarioWrittenSoWould) {
  const std::string csv = dir.File("c5.csv");
  const ProcessResult sweep =
      Run({CLASH5_MODULE, Clash5Default, "--vary", "group.Player1.count=60,130,230", "--csv", csv});
  ASSERT_EQ(sweep.exitCode, 0) << sweep.err;
  const Table table = TableOf(sweep.out);
  ASSERT_EQ(table.rows.size(), 3u) << sweep.out;
  ExpectCountsAddUp(table, 1, 3);
  const auto rows = CsvRows(ReadFile(csv));
  ASSERT_EQ(rows.size(), 3u);
  // 230 is twice the 30, 45 and 40 of the scenario's three batches.
  std::string text = ReadFile(Clash5Default);
  // The search for the counts starts at the group's name, so equal counts in groups before it are
  // left alone.
  const std::size_t player1 = text.find("name = \"Player1\"");
  ASSERT_NE(player1, std::string::npos);
  // Doubling gives 60, 90 and 80, together 230. Each text and its replacement are 10 characters
  // long, and no new count equals one still to be found, so the order of the loop does no harm.
  for (const char* count : {"count = 30", "count = 45", "count = 40"}) {
    const std::size_t at = text.find(count, player1);
    ASSERT_NE(at, std::string::npos) << count;
    text.replace(at, 10, "count = " + std::to_string(2 * std::stoi(count + 8)));
  }
  const ProcessResult run =
      Gamehost({"run", CLASH5_MODULE, "--scenario", dir.Write("230.toml", text)});
  const std::string result = ResultOf(run);
  EXPECT_EQ(result.substr(0, result.find(' ')), rows[2].at("outcome")) << result;
  EXPECT_NE(
      result.find(" at tick " + rows[2].at("tick") + ", game time " + rows[2].at("game_time")),
      std::string::npos)
      << result;
  // Guards against a count that is accepted and then not used: 60 and 230 must end at different
  // ticks.
  EXPECT_NE(rows[0].at("tick"), rows[2].at("tick")) << "the army's size should change the game";
}

TEST_F(Sweep, TheSameBytesWhateverTheJobs) {
  std::map<std::string, std::string> out, csv, svg;
  // The two runs write to files with different names, so equal output also means that neither the
  // table nor the picture may mention the path or the number of jobs.
  for (const char* jobs : {"1", "8"}) {
    const ProcessResult r = Run({MISSION7_MODULE, Mission7Default, "--vary", "world.seed=1..12",
                                 "--vary", "world.difficulty=1..2", "-j", jobs, "--csv",
                                 dir.File(std::string("j") + jobs + ".csv"), "--picture",
                                 dir.File(std::string("j") + jobs + ".svg")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    out[jobs] = r.out;
    csv[jobs] = ReadFile(dir.File(std::string("j") + jobs + ".csv"));
    svg[jobs] = ReadFile(dir.File(std::string("j") + jobs + ".svg"));
  }
  EXPECT_EQ(out["1"], out["8"]);
  EXPECT_EQ(csv["1"], csv["8"]);
  EXPECT_EQ(svg["1"], svg["8"]);
  EXPECT_NE(svg["1"].find("<svg"), std::string::npos);
  EXPECT_NE(svg["1"].find("data-x=\"2\""), std::string::npos);
}

TEST_F(Sweep, ThreeSharesMergedAreTheWholeAndAMissingOrDoubledShareIsNamed) {
  const std::vector<std::string> grid = {MISSION7_MODULE, Mission7Default,
                                         "--vary",        "world.seed=1..10",
                                         "--vary",        "world.difficulty=0,3"};
  // Puts the grid's arguments before the extra ones, so that the whole sweep and its shares are
  // certain to describe the same grid.
  auto with = [&grid](std::vector<std::string> more) {
    more.insert(more.begin(), grid.begin(), grid.end());
    return more;
  };
  const ProcessResult whole = Run(with({"--picture", dir.File("whole.svg")}));
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  std::vector<std::string> files;
  for (int k = 1; k <= 3; ++k) {
    // files[k - 1] holds share k, which the merges below rely on.
    files.push_back(dir.File("share" + std::to_string(k) + ".csv"));
    const ProcessResult share =
        Run(with({"--shard", std::to_string(k) + "/3", "--csv", files.back()}));
    ASSERT_EQ(share.exitCode, 0) << share.err;
    EXPECT_NE(share.out.find("share " + std::to_string(k) + " of 3"), std::string::npos);
  }
  const ProcessResult merged =
      Run({"--merge", files[2], files[0], files[1], "--picture", dir.File("merged.svg")});
  ASSERT_EQ(merged.exitCode, 0) << merged.err;
  // The shares were given in the order 3, 1, 2, so the merge must sort the games itself. It gets
  // neither module nor scenario, so all that the table and picture need has to be in the CSV
  // files.
  EXPECT_EQ(merged.out, whole.out);
  EXPECT_EQ(ReadFile(dir.File("merged.svg")), ReadFile(dir.File("whole.svg")));

  const ProcessResult missing = Run({"--merge", files[0], files[2]});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.ErrLines().size(), 1u) << missing.err;
  EXPECT_NE(missing.err.find("share 2 of 3 missing"), std::string::npos) << missing.err;
  // A merge that fails prints no partial table.
  EXPECT_EQ(missing.out, "");

  const std::string copy = dir.File("copy-of-share2.csv");
  // The same share under another name, so the double must be recognised by what the file says and
  // not by its path.
  std::filesystem::copy_file(files[1], copy);
  const ProcessResult doubled = Run({"--merge", files[0], files[1], copy, files[2]});
  EXPECT_EQ(doubled.exitCode, 1);
  EXPECT_EQ(doubled.ErrLines().size(), 1u) << doubled.err;
  EXPECT_NE(doubled.err.find("share 2 of 3 is given twice: " + files[1] + " and " + copy),
            std::string::npos)
      << doubled.err;

  // A share of another sweep is no share of this one.
  const std::string other = dir.File("other.csv");
  // This file has the same module, seeds, number of games and share number as share 2 of the real
  // sweep. Only the difficulty value 2 in place of 3 tells them apart.
  ASSERT_EQ(Run({MISSION7_MODULE, Mission7Default, "--vary", "world.seed=1..10", "--vary",
                 "world.difficulty=0,2", "--shard", "2/3", "--csv", other})
                .exitCode,
            0);
  const ProcessResult foreign = Run({"--merge", files[0], other, files[2]});
  EXPECT_EQ(foreign.exitCode, 1);
  EXPECT_NE(foreign.err.find(other + ": not a share of the sweep"), std::string::npos)
      << foreign.err;
}

// A line a value of the second key while they are few; a heat map of the rate when many.
TEST_F(Sweep, ThePictureDrawsLinesOrAHeatMap) {
  // There is no seed here, so the default 1 applies to all the games and the outcome does not
  // depend on the varied keys.
  const std::string scenario =
      dir.Write("plain.toml", "ticks = 10\n[[group]]\nname = \"Player0\"\n");
  const struct {
    const char* nations;
    const char* kind;
    std::size_t series;  // lines, or rows of cells
    const char* element;
  } cases[] = {{"0..2", "lines", 3, "<g class=\"points\""},
               {"0..7", "heat-map", 8, "<rect class=\"cell\""}};
  for (const auto& c : cases) {
    const std::string svg = dir.File(std::string(c.kind) + ".svg");
    const ProcessResult r =
        Run({UNLUCKY_MODULE, scenario, "--vary", "world.difficulty=0..1", "--vary",
             std::string("world.local_nation=") + c.nations, "--picture", svg});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string text = ReadFile(svg);
    EXPECT_NE(text.find(std::string("data-kind=\"") + c.kind + "\""), std::string::npos) << c.kind;
    for (std::size_t s = 0; s < c.series; ++s)
      EXPECT_NE(text.find("data-series=\"" + std::to_string(s) + "\""), std::string::npos)
          << c.kind << " " << s;
    std::size_t elements = 0;
    // Counts the occurrences: find moves to the next match, and the increment steps past its first
    // character so that it is not found again.
    for (std::size_t at = 0; (at = text.find(c.element, at)) != std::string::npos; ++at) ++elements;
    // A line has one group of points per series, while the heat map has a cell per pair of values:
    // 2 difficulties times 8 nations make 16.
    EXPECT_EQ(elements, c.kind == std::string("lines") ? c.series : 2 * c.series) << c.kind;
    // Seed 1 draws 41 first: the module wins every game.
    EXPECT_NE(text.find("data-rate=\"100\""), std::string::npos);
    EXPECT_EQ(text.find("data-rate=\"0\""), std::string::npos);
    EXPECT_NE(text.find("world.local_nation"), std::string::npos);
  }
}

// The runtime's first draw after srand(seed), as the unlucky module sees it.
int FirstDraw(std::uint32_t seed) {
  // The arithmetic must wrap at 32 bits, hence the unsigned type. Seed 1 gives 2745024, shifted
  // right by 16 that is 41, which is odd and so a victory. Seed 3 gives 48, a multiple of 4 and so
  // a crash.
  return static_cast<int>(((seed * 214013u + 2531011u) >> 16) & 0x7FFF);
}

TEST_F(Sweep, AModuleThatCrashesForSomeSeedsGivesCrashRowsAndTheSweepGoesOn) {
  const std::string scenario =
      dir.Write("plain.toml", "ticks = 10\n[[group]]\nname = \"Player0\"\n");
  const std::string csv = dir.File("unlucky.csv");
  const ProcessResult sweep =
      Run({UNLUCKY_MODULE, scenario, "--vary", "world.seed=1..24", "--csv", csv, "-j", "4"});
  // One crashed game is enough to give the whole sweep exit code 5, though all 24 rows are still
  // written.
  EXPECT_EQ(sweep.exitCode, 5) << sweep.err;
  const auto rows = CsvRows(ReadFile(csv));
  ASSERT_EQ(rows.size(), 24u);
  long crashes = 0, victories = 0, defeats = 0;
  for (const auto& row : rows) {
    const int draw = FirstDraw(static_cast<std::uint32_t>(std::stoul(row.at("world.seed"))));
    // Multiples of 4 are tested first because they are even too and would otherwise count as
    // defeats. Seed 5 draws 54, which is even but no multiple of 4: a defeat.
    const std::string expected = draw % 4 == 0 ? "crash" : draw % 2 ? "victory" : "defeat";
    EXPECT_EQ(row.at("outcome"), expected) << "seed " << row.at("world.seed");
    if (expected == "crash") EXPECT_EQ(row.at("exit_code"), "5");
    crashes += expected == "crash", victories += expected == "victory";
    defeats += expected == "defeat";
  }
  // Makes sure that the seeds cover both a crash and a normal end, or the loop above would prove
  // little.
  ASSERT_GT(crashes, 0) << "the seeds should include some that crash";
  ASSERT_GT(victories + defeats, 0);
  const Table table = TableOf(sweep.out);
  ASSERT_EQ(table.rows.size(), 1u) << sweep.out;  // only the seed varies: one cell
  EXPECT_EQ(table.rows[0][0], "24");
  // With no key columns the games are column 0, followed by victories, defeats and no outcomes,
  // which puts the crashes in column 4.
  EXPECT_EQ(table.rows[0][4], std::to_string(crashes));
  ExpectCountsAddUp(table, 0, 24);
  // Each crash is told on stderr with its game's values (the first ten).
  EXPECT_NE(sweep.err.find("): crash: "), std::string::npos) << sweep.err;
}

// Whatever ends a game's process, the game is a row of its own and the sweep plays the others.
TEST_F(Sweep, EachWayAGameEndsBadlyIsItsRow) {
  const struct {
    int trigger;  // of the suite cases' module
    const char* outcome;
    int exitCode;  // of the sweep
  } cases[] = {
      {1, "victory", 0},  // the plain case, for contrast
      {3, "crash", 5},    // a null write
      {4, "hang", 6},     // a loop without end
      {7, "crash", 5},    // a fault while the module unloads
      {8, "hang", 6},     // a loop while it unloads
  };
  for (const auto& c : cases) {
    const std::string scenario =
        dir.Write("case" + std::to_string(c.trigger) + ".toml",
                  "ticks = 10\n[world]\ntriggers = [" + std::to_string(c.trigger) +
                      "]\n[[group]]\nname = \"Player0\"\n");
    const std::string csv = dir.File("case" + std::to_string(c.trigger) + ".csv");
    // The call limit is what turns an endless loop into a hang, and keeping it at 1 keeps the test
    // short.
    const ProcessResult r = Run({SUITE_CASES_MODULE, scenario, "--vary", "world.difficulty=0..2",
                                 "--call-limit", "1", "--csv", csv});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.trigger << ": " << r.err;
    const auto rows = CsvRows(ReadFile(csv));
    // Three difficulties give three rows even when the first game ends badly, so the sweep must
    // have gone on.
    ASSERT_EQ(rows.size(), 3u) << c.trigger;
    for (const auto& row : rows) EXPECT_EQ(row.at("outcome"), c.outcome) << c.trigger;
    ExpectCountsAddUp(TableOf(r.out), 1, 3);
  }
}

TEST_F(Sweep, BadInputIsOneLineAndExitCode1) {
  // In the case of 1000 seeds and 1001 difficulties the grid has 1001000 games, and the
  // difficulties also pass their bound of 100. The size is what must be reported. Three games
  // cannot fill five shares, so 5/5 is refused although it is well formed.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--vary", "world.colour=1"}, "'world.colour' is no key a sweep varies"},
      {{"--vary", "rules.nothing=1..3"}, "'rules.nothing' is no key a sweep varies"},
      {{"--vary", "group.Nobody.count=5"}, "the scenario has no group \"Nobody\""},
      {{"--vary", "world.difficulty=0..200"},
       "200 is out of bounds: world.difficulty is from 0 to 100"},
      {{"--vary", "rules.combat_period=-1"}, "is not a whole number"},
      {{"--vary", "world.seed=5..1"}, "A..B needs A <= B"},
      {{"--vary", "world.seed=1..10/0"}, "STEP"},
      {{"--vary", "world.seed"}, "not KEY=VALUES"},
      {{"--vary", "world.seed=1,x"}, "'x' is not a whole number"},
      {{"--vary", "world.seed=1..1000", "--vary", "world.difficulty=0..1000"},
       "the grid has more than 1000000 games"},
      {{"--vary", "world.seed=1..3", "--vary", "world.seed=4"}, "world.seed is given twice"},
      {{}, "say what to vary"},
      {{"--vary", "world.seed=1..3", "--shard", "4/3"}, "--shard"},
      {{"--vary", "world.seed=1..3", "--shard", "5/5"}, "the grid has only 3 games"},
      {{"--vary", "world.seed=1..3", "-j", "0"}, "--jobs"},
  };
  for (const auto& c : cases) {
    // The module and the scenario are good ones, so the error can come only from the case's own
    // arguments.
    std::vector<std::string> args = {MISSION7_MODULE, Mission7Default};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult r = Run(args);
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.exitCode, 1) << what;
    EXPECT_EQ(r.ErrLines().size(), 1u) << what << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << what << ": " << r.err;
    EXPECT_EQ(r.out, "") << what;
  }
  const ProcessResult noScenario =
      Run({MISSION7_MODULE, dir.File("none.toml"), "--vary", "world.seed=1"});
  // The file none.toml was never written, so the scenario cannot be read.
  EXPECT_EQ(noScenario.exitCode, 1);
  EXPECT_EQ(noScenario.ErrLines().size(), 1u) << noScenario.err;
  // Proper CSV, but with other columns than a sweep writes, so being readable is not enough for a
  // merge.
  const ProcessResult notCsv = Run({"--merge", dir.Write("notes.csv", "a,b\n1,2\n")});
  EXPECT_EQ(notCsv.exitCode, 1);
  EXPECT_NE(notCsv.err.find("not a CSV file that gamehost sweep --csv wrote"), std::string::npos)
      << notCsv.err;
}

}  // namespace
