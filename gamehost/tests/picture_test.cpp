// gamehost run --timeline and --picture as a person uses them: the drawing shows what happened
// (an army that dies ends at zero, a zone taken changes colour at its tick, each page and outcome
// has its mark), it is real SVG that a real renderer draws, and the table says the same as the
// printed result. Drawing changes nothing in the game, and a file that cannot be written is one
// line on stderr with the rest of the run untouched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <optional>
#include <regex>

#include "picture_check.h"
#include "subprocess.h"

namespace {

// clash5's battle of army_destroyed_nation0 is fought away from its zones.
constexpr const char* ZonesNeverEntered =
    "gamehost: warning: the module registers zones \"Zone1\", \"Zone2\", \"Zone3\", \"Zone4\" "
    "and \"Zone5\", which no unit ever entered";

using gamehost::testing::PngSize;
using gamehost::testing::ProcessResult;
using gamehost::testing::ReadFile;
using gamehost::testing::RenderSvg;
using gamehost::testing::RunProcess;
using gamehost::testing::ScratchDir;
using gamehost::testing::SvgElement;
using gamehost::testing::SvgFile;
using gamehost::testing::Timeline;

// The probe module fights no battle of its own: what happens comes from the world's rules and
// the scenario's timeline.
const std::string ProbeArmies = R"toml(
[[group]]
name = "Player0"
nation = 0
[[group.units]]
type = "Foot"
count = 1
x = 0
y = 1000
speed = 10
[[group]]
name = "Player1"
nation = 1
[[group.units]]
type = "Foot"
count = 4
x = 5000
y = 5000
)toml";

// Player1's four units removed at the start of tick 20.
const std::string ArmyRemoved = "name = \"army removed\"\nticks = 40\n" + ProbeArmies +
                                "[[event]]\ntick = 20\nremove = \"Player1\"\ncount = 4\n";

// Player0 walks 10 a tick from 1000 west of the zone's centre: after tick 90 it is inside.
const std::string ZoneEntered = "name = \"Zone <Z> & its taker\"\nticks = 120\n" + ProbeArmies +
                                R"toml(
[[zone]]
name = "Z&1"
x = 1000
y = 1000
radius = 100
[[event]]
tick = 1
order = "Player0"
zone = "Z&1"
)toml";

// A weak holder of the zone, beaten by the arriving army: held, contested, then taken.
const std::string ZoneTaken = R"toml(name = "zone taken"
ticks = 200
[rules]
combat_period = 10
combat_range = 200
[[zone]]
name = "Hill"
x = 1000
y = 1000
radius = 300
[[group]]
name = "Player0"
nation = 0
[[group.units]]
type = "Foot"
count = 3
x = 0
y = 1000
speed = 10
attack = 50
[[group]]
name = "Holder"
nation = 1
[[group.units]]
type = "Foot"
count = 1
x = 1000
y = 1000
strength = 100
attack = 1
[[event]]
tick = 1
order = "Player0"
zone = "Hill"
)toml";

struct Drawn {
  ProcessResult run;
  std::optional<SvgFile> svg;
  Timeline csv{""};
  std::string svgPath, csvPath;
};

class CoursePicture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.path().empty()); }

  std::string Scenario(const std::string& name, const std::string& text) {
    return text.empty() ? std::string() : dir.Write(name + ".toml", text);
  }

  // Plays the scenario with a picture and a timeline, and reads both back.
  Drawn Play(const std::string& module, const std::string& scenarioFile,
             std::vector<std::string> more = {}, const std::string& name = "run") {
    Drawn d;
    d.svgPath = dir.File(name + ".svg");
    d.csvPath = dir.File(name + ".csv");
    std::vector<std::string> args{GAMEHOST_EXE, "run",        module,   "--picture",
                                  d.svgPath,    "--timeline", d.csvPath};
    if (!scenarioFile.empty()) {
      args.push_back("--scenario");
      args.push_back(scenarioFile);
    }
    args.insert(args.end(), more.begin(), more.end());
    d.run = RunProcess(args);
    d.svg.emplace(d.svgPath);
    d.csv = Timeline(ReadFile(d.csvPath));
    return d;
  }

  ScratchDir dir;
};

std::vector<std::pair<double, double>> Points(const SvgElement& polyline) {
  std::vector<std::pair<double, double>> out;
  std::istringstream in(polyline["points"]);
  for (std::string p; in >> p;) {
    const std::size_t comma = p.find(',');
    out.push_back({std::stod(p.substr(0, comma)), std::stod(p.substr(comma + 1))});
  }
  return out;
}

// The x of a game time on the drawing's time axis, from the chart's own bounds.
double TimeX(const SvgElement& chart, double time) {
  const double t0 = chart.Number("data-time-from"), t1 = chart.Number("data-time-to");
  const double left = chart.Number("data-left"), right = chart.Number("data-right");
  return left + (time - t0) / (t1 - t0) * (right - left);
}

// What `gamehost run` printed as the result, as the last row of the table should say it.
struct PrintedResult {
  std::string kind;  // victory, defeat or none
  std::string tick, time;
};

PrintedResult ResultOf(const std::string& out) {
  std::smatch m;
  static const std::regex outcome(
      "result: (victory|defeat) for local nation \\d+ at tick (\\d+), game time (\\d+)");
  static const std::regex none("result: no outcome after tick (\\d+), game time (\\d+)");
  if (std::regex_search(out, m, outcome)) return {m[1], m[2], m[3]};
  if (std::regex_search(out, m, none)) return {"none", m[1], m[2]};
  return {"?", "?", "?"};
}

struct ZoneChange {
  std::string zone, before, after;  // holders: a nation's number, "nobody" or "contested"
  double time;                      // < 0: the time of the table's first row that shows it
};

struct Mark {
  std::string kind, key;
  double time;
};

struct Case {
  const char* name;
  const char* module;
  std::string scenario;  // a file, or TOML text written to one
  std::vector<std::string> args;
  std::vector<std::string> atZero, aboveZero;  // nations' numbers, at the end
  std::vector<ZoneChange> zones;
  std::vector<Mark> marks;
};

TEST_F(CoursePicture, ShowsWhatHappened) {
  const std::string bundled = SCENARIOS_DIR;
  const Case cases[] = {
      {"an army removed by the timeline", PROBE_MODULE, ArmyRemoved, {}, {"1"}, {"0"}, {}, {}},
      {"an army destroyed in battle, with pages, messages and a victory",
       CLASH5_MODULE,
       bundled + "/clash5/army_destroyed_nation0.toml",
       {},
       {"1"},
       {"0"},
       {},
       {{"message", "#TEXT4", 2130},
        {"message", "#TEXT8", 2130},
        {"page", "#BATL01", 2450},
        {"victory", "", 2450}}},
      {"a zone entered, sampled every tick",
       PROBE_MODULE,
       ZoneEntered,
       {"--every", "1"},
       {},
       {"0", "1"},
       {{"Z&1", "nobody", "0", 90}},
       {}},
      // clash5 shows nothing here, so no event adds a sample: the change shows at tick 100.
      {"a zone entered, sampled every 20 ticks",
       CLASH5_MODULE,
       std::regex_replace(ZoneEntered, std::regex("Z&1"), "Zone1"),
       {"--every", "20"},
       {},
       {"0", "1"},
       {{"Zone1", "nobody", "0", 100}},
       {}},
      {"a zone taken from its holder",
       PROBE_MODULE,
       ZoneTaken,
       {},
       {"1"},
       {"0"},
       {{"Hill", "1", "contested", -1}, {"Hill", "contested", "0", -1}},
       {}},
      {"a defeat",
       CLASH5_MODULE,
       bundled + "/clash5/army_destroyed_nation1.toml",
       {},
       {"1"},
       {"0"},
       {},
       {{"page", "#BATL11", 2450}, {"defeat", "", 2450}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file =
        c.scenario.find('\n') == std::string::npos ? c.scenario : Scenario("case", c.scenario);
    Drawn d = Play(c.module, file, c.args);
    ASSERT_EQ(d.run.exitCode, 0) << d.run.err;
    ASSERT_TRUE(d.svg->ok()) << d.svg->error;

    // A real renderer draws it at the size the file gives.
    const std::string png = dir.File("run.png");
    ProcessResult rendered = RenderSvg(d.svgPath, png);
    ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
    const SvgElement root = d.svg->Find("/s:svg")[0];
    EXPECT_EQ(PngSize(png),
              std::make_pair(1000u, static_cast<std::uint32_t>(root.Number("height"))));

    // The table's last row is the printed result; the title says it too.
    ASSERT_FALSE(d.csv.rows.empty());
    const std::size_t last = d.csv.rows.size() - 1;
    const PrintedResult result = ResultOf(d.run.out);
    EXPECT_EQ(d.csv.Cell(last, "kind"), "result");
    EXPECT_EQ(d.csv.Cell(last, "key"), result.kind) << d.run.out;
    EXPECT_EQ(d.csv.Cell(last, "tick"), result.tick);
    EXPECT_EQ(d.csv.Cell(last, "time"), result.time);
    const std::size_t at = d.run.out.find("result: ") + 8;
    const std::string printed = d.run.out.substr(at, d.run.out.find('\n', at) - at);
    const std::string module = std::string(c.module) == PROBE_MODULE ? "probe" : "clash5";
    EXPECT_EQ(d.svg->Find("//s:text[@class='result']")[0].text,
              "module " + module + ": " + printed);

    const std::vector<SvgElement> charts = d.svg->Find("//s:g[@id='strength']");
    ASSERT_EQ(charts.size(), 1u);
    const SvgElement& chart = charts[0];
    auto lineOf = [&](const std::string& nation) {
      std::vector<SvgElement> l =
          d.svg->Find("//s:polyline[@class='strength'][@data-nation='" + nation + "']");
      return l.empty() ? SvgElement{} : l[0];
    };
    for (const std::string& n : c.atZero) {
      const auto points = Points(lineOf(n));
      ASSERT_GE(points.size(), 2u) << "nation " << n;
      EXPECT_NEAR(points.back().second, chart.Number("data-bottom"), 0.05) << "nation " << n;
      EXPECT_LT(points.front().second, chart.Number("data-bottom") - 1) << "nation " << n;
      EXPECT_EQ(d.csv.Cell(last, "nation " + n + " units"), "0");
      EXPECT_EQ(d.csv.Cell(last, "nation " + n + " strength"), "0");
    }
    for (const std::string& n : c.aboveZero) {
      const auto points = Points(lineOf(n));
      ASSERT_GE(points.size(), 2u) << "nation " << n;
      EXPECT_LT(points.back().second, chart.Number("data-bottom") - 1) << "nation " << n;
    }

    for (const ZoneChange& z : c.zones) {
      SCOPED_TRACE("zone " + z.zone + ": " + z.before + " to " + z.after);
      double expected = z.time;
      if (expected < 0) {  // the first row of the table with the new holder, after the old one
        bool before = false;
        for (std::size_t r = 0; r < d.csv.rows.size() && expected < 0; ++r) {
          if (d.csv.Cell(r, "kind") != "sample") continue;
          int holders = 0;
          std::string who = "nobody";
          for (const char* n : {"0", "1"})
            if (d.csv.Cell(r, "zone " + z.zone + " nation " + n) != "0") {
              ++holders;
              who = n;
            }
          if (holders > 1) who = "contested";
          if (who == z.before) before = true;
          if (before && who == z.after) expected = std::stod(d.csv.Cell(r, "time"));
        }
        ASSERT_GE(expected, 0) << "the table never shows the change";
      }
      const std::vector<SvgElement> bands =
          d.svg->Find("//s:rect[@class='band'][@data-zone='" + z.zone + "']");
      bool found = false;
      for (std::size_t i = 1; i < bands.size(); ++i) {
        if (bands[i - 1]["data-holder"] != z.before || bands[i]["data-holder"] != z.after) continue;
        found = true;
        EXPECT_EQ(bands[i].Number("data-time-from"), expected);
        EXPECT_NEAR(bands[i].Number("x"), TimeX(chart, expected), 0.06);
        EXPECT_NE(bands[i]["fill"], bands[i - 1]["fill"]);
        if (z.after != "nobody" && z.after != "contested") {
          EXPECT_EQ(bands[i]["fill"], lineOf(z.after)["stroke"]) << "the nation's own colour";
        }
      }
      EXPECT_TRUE(found) << "no band of " << z.before << " followed by " << z.after;
    }

    const std::vector<SvgElement> labels = d.svg->Find("//s:text[@class='mark-label']");
    for (const Mark& m : c.marks) {
      SCOPED_TRACE(m.kind + " " + m.key);
      const std::vector<SvgElement> marks = d.svg->Find("//s:line[@class='mark'][@data-kind='" +
                                                        m.kind + "'][@data-key='" + m.key + "']");
      ASSERT_EQ(marks.size(), 1u);
      EXPECT_EQ(marks[0].Number("data-time"), m.time);
      EXPECT_NEAR(marks[0].Number("x1"), TimeX(chart, m.time), 0.06);
      const std::string word = m.key.empty() ? m.kind : m.kind + " " + m.key;
      EXPECT_TRUE(
          std::any_of(labels.begin(), labels.end(),
                      [&](const SvgElement& l) { return l.text.find(word) != std::string::npos; }))
          << "no label says " << word;
    }
  }
}

TEST_F(CoursePicture, DrawingAndTableChangeNothingInTheGame) {
  const std::string scenario = std::string(SCENARIOS_DIR) + "/clash5/army_destroyed_nation0.toml";
  ProcessResult plain = RunProcess({GAMEHOST_EXE, "run", CLASH5_MODULE, "--scenario", scenario,
                                    "--trace", dir.File("plain.trace")});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  Drawn d = Play(CLASH5_MODULE, scenario,
                 {"--every", "1", "--map-at", "1000", "--trace", dir.File("drawn.trace")});
  ASSERT_EQ(d.run.exitCode, 0) << d.run.err;
  EXPECT_EQ(d.run.out, plain.out);
  EXPECT_TRUE(ReadFile(dir.File("drawn.trace")) == ReadFile(dir.File("plain.trace")));
  // Every tick sampled: a row for each, the four events and the result.
  EXPECT_EQ(d.csv.rows.size(), 2451u + 1 + 4 + 1);
}

TEST_F(CoursePicture, NoTickPlayedDrawsOnlyTheStartMap) {
  Drawn d = Play(CLASH5_MODULE, "", {"--ticks", "0"});
  ASSERT_EQ(d.run.exitCode, 0) << d.run.err;
  ASSERT_TRUE(d.svg->ok()) << d.svg->error;
  EXPECT_TRUE(d.svg->Find("//s:g[@id='strength']").empty());
  EXPECT_TRUE(d.svg->Find("//s:rect[@class='band']").empty());
  const std::vector<SvgElement> maps = d.svg->Find("//s:g[@class='map']");
  ASSERT_EQ(maps.size(), 1u);
  EXPECT_EQ(maps[0]["data-caption"], "start");
  // Both armies are on it, and every zone by its name.
  EXPECT_EQ(d.svg->Find("//s:g[@class='map']/s:g/s:path[@class='units']").size(), 2u);
  EXPECT_EQ(d.svg->Find("//s:text[@class='zone-label']").size(), 5u);
  ASSERT_EQ(d.csv.rows.size(), 2u);  // the start and the result
  EXPECT_EQ(d.csv.Cell(1, "kind"), "result");
  EXPECT_EQ(d.csv.Cell(0, "tick"), "0");
  EXPECT_EQ(d.csv.Cell(0, "nation 1 units"), "115");
  EXPECT_EQ(d.csv.Cell(0, "group Player0"), "150");
  EXPECT_EQ(d.csv.Cell(0, "zone Zone3 nation 1"), "45");
  EXPECT_EQ(d.csv.Cell(0, "triggers set"), "0 10 11 12 15 16 17 18");
}

// A loaded game is drawn from its tick on, and sampled at the ticks the unbroken game was, with
// the same figures (the probe keeps its whole state in registered variables).
TEST_F(CoursePicture, ALoadedGameStartsAtItsTick) {
  const std::string scenario = Scenario("entered", ZoneEntered);
  const std::string save = dir.File("at50.save");
  ProcessResult saved = RunProcess({GAMEHOST_EXE, "run", PROBE_MODULE, "--scenario", scenario,
                                    "--ticks", "50", "--save-at", "50", save});
  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  Drawn whole = Play(PROBE_MODULE, scenario, {"--every", "7"}, "whole");
  Drawn loaded = Play(PROBE_MODULE, scenario, {"--every", "7", "--load", save}, "loaded");
  ASSERT_EQ(loaded.run.exitCode, 0) << loaded.run.err;
  ASSERT_TRUE(loaded.svg->ok()) << loaded.svg->error;
  EXPECT_EQ(loaded.svg->Find("//s:g[@id='strength']")[0]["data-time-from"], "50");
  EXPECT_EQ(loaded.svg->Find("//s:g[@class='map']")[0]["data-tick"], "50");
  ASSERT_FALSE(loaded.csv.rows.empty());
  EXPECT_EQ(loaded.csv.Cell(0, "tick"), "50");
  // The whole game's rows after tick 50; it has no sample at 50 itself (not a multiple of 7).
  std::vector<std::vector<std::string>> rest;
  for (const auto& row : whole.csv.rows)
    if (std::stol(row[0]) > 50) rest.push_back(row);
  loaded.csv.rows.erase(loaded.csv.rows.begin());
  EXPECT_EQ(loaded.csv.rows, rest);
  EXPECT_GT(rest.size(), 70u * 2);  // a sample of every 7th tick, two messages each tick
}

TEST_F(CoursePicture, AMapAtATickAskedFor) {
  Drawn d = Play(CLASH5_MODULE, std::string(SCENARIOS_DIR) + "/clash5/army_destroyed_nation0.toml",
                 {"--map-at", "1000", "--map-at", "2000", "--map-at", "99999"});
  ASSERT_EQ(d.run.exitCode, 0) << d.run.err;
  EXPECT_EQ(d.run.ErrLines(),
            (std::vector<std::string>{ZonesNeverEntered,
                                      "gamehost: warning: --map-at 99999: the game ended after "
                                      "tick 2451"}));
  std::vector<std::string> ticks;
  for (const SvgElement& m : d.svg->Find("//s:g[@class='map']"))
    ticks.push_back(m["data-caption"] + " " + m["data-tick"]);
  EXPECT_EQ(ticks, (std::vector<std::string>{"start 0", "map 1000", "map 2000", "victory 2451"}));
}

// A file that cannot be written is one line naming it; the report on stdout, the exit code
// apart, and any other file are as without it.
TEST_F(CoursePicture, AFileThatCannotBeWritten) {
  const std::string scenario = std::string(SCENARIOS_DIR) + "/clash5/army_destroyed_nation0.toml";
  ProcessResult plain = RunProcess({GAMEHOST_EXE, "run", CLASH5_MODULE, "--scenario", scenario});
  ASSERT_EQ(plain.exitCode, 0);
  const std::string missing = dir.File("no/such/folder/x");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string unwritten, written;
  } cases[] = {
      {"the picture",
       {"--picture", missing + ".svg", "--timeline", dir.File("ok.csv")},
       missing + ".svg",
       dir.File("ok.csv")},
      {"the timeline",
       {"--timeline", missing + ".csv", "--picture", dir.File("ok.svg")},
       missing + ".csv",
       dir.File("ok.svg")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{GAMEHOST_EXE, "run", CLASH5_MODULE, "--scenario", scenario};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (!c.written.empty()) std::remove(c.written.c_str());
    ProcessResult r = RunProcess(args);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.ErrLines(),
              (std::vector<std::string>{
                  ZonesNeverEntered, "gamehost: " + c.unwritten +
                                         ": cannot create the file (No such file or directory)"}));
    EXPECT_GT(ReadFile(c.written).size(), 100u) << c.written;
  }
}

// What may never be written over is refused before the game starts, and stays as it was.
TEST_F(CoursePicture, AFileThatMayNotBeReplaced) {
  const std::string scenario = Scenario("walk", ZoneEntered);
  const std::string trace = dir.Write("run.trace", "an older transcript\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {"the scenario as the picture",
       {"--picture", scenario},
       scenario + ": the run reads this file; an output may not replace an input"},
      {"the module as the timeline",
       {"--timeline", PROBE_MODULE},
       std::string(PROBE_MODULE) + ": the run reads this file; an output may not replace an input"},
      {"a folder as the picture",
       {"--picture", dir.path().string()},
       dir.path().string() + ": it is a folder, not a regular file"},
      {"one file for both",
       {"--picture", trace, "--timeline", trace},
       trace + ": the timeline and the picture would be one file"},
      {"the transcript as the picture",
       {"--trace", trace, "--picture", trace},
       trace + ": the transcript and the picture would be one file"},
  };
  const std::string scenarioText = ReadFile(scenario), moduleFile = ReadFile(PROBE_MODULE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{GAMEHOST_EXE, "run", PROBE_MODULE, "--scenario", scenario};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult r = RunProcess(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.ErrLines(), std::vector<std::string>{"gamehost: " + c.line});
    EXPECT_TRUE(ReadFile(scenario) == scenarioText);
    EXPECT_TRUE(ReadFile(PROBE_MODULE) == moduleFile);
    EXPECT_EQ(ReadFile(trace), "an older transcript\n");
  }
}

// Root writes into any folder, so a folder without write permission is tried as nobody.
TEST_F(CoursePicture, AFolderWithoutWritePermission) {
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string locked = dir.File("locked");
  ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
  const std::string scenario = std::string(SCENARIOS_DIR) + "/clash5/army_destroyed_nation0.toml";
  std::vector<std::string> args{GAMEHOST_EXE, "run",       CLASH5_MODULE,    "--scenario",
                                scenario,     "--picture", locked + "/x.svg"};
  if (geteuid() == 0)
    args.insert(args.begin(), {SETPRIV, "--reuid=65534", "--regid=65534", "--clear-groups"});
  ProcessResult r = RunProcess(args);
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(r.ErrLines(),
            (std::vector<std::string>{
                ZonesNeverEntered,
                "gamehost: " + locked + "/x.svg: cannot create the file (Permission denied)"}));
  EXPECT_NE(r.out.find("result: victory for local nation 0"), std::string::npos) << r.out;
}

TEST_F(CoursePicture, OptionsThatNeedAFile) {
  for (const char* option : {"--every", "--map-at"}) {
    SCOPED_TRACE(option);
    ProcessResult r = RunProcess({GAMEHOST_EXE, "run", CLASH5_MODULE, option, "10"});
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
    EXPECT_NE(r.err.find("--picture"), std::string::npos) << r.err;
  }
  ProcessResult zero = RunProcess(
      {GAMEHOST_EXE, "run", CLASH5_MODULE, "--picture", dir.File("x.svg"), "--every", "0"});
  EXPECT_EQ(zero.exitCode, 1);
  EXPECT_EQ(zero.ErrLines().size(), 1u) << zero.err;
}

}  // namespace
