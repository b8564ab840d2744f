// clash5 played by the real gamehost executable: a saved game that goes on like the unbroken one,
// playing on past the outcome, and a map that lacks a zone. The bundled scenarios' outcomes are
// held by the contract suite (scenarios/tests).
#include <gtest/gtest.h>

#include <algorithm>

#include "subprocess.h"

namespace {

using gamehost::testing::ProcessResult;
using gamehost::testing::ReadFile;
using gamehost::testing::RunProcess;
using gamehost::testing::ScratchDir;

ProcessResult Gamehost(std::vector<std::string> args) {
  args.insert(args.begin(), GAMEHOST_EXE);
  args.insert(args.begin() + 1, "run");
  args.insert(args.begin() + 2, CLASH5_MODULE);
  return RunProcess(args);
}

std::string Scenario(const std::string& file) {
  return std::string(CLASH5_SCENARIOS) + "/" + file;
}

std::string ResultLine(const ProcessResult& r) {
  for (const std::string& l : r.OutLines())
    if (l.rfind("result: ", 0) == 0) return l;
  return {};
}

std::string Outcome(const ProcessResult& r) {
  std::string line = ResultLine(r);
  return line.substr(0, line.find(';'));
}

// What a run showed from game time `from` on, as it printed it.
std::vector<std::string> Shown(const ProcessResult& r, long from) {
  std::vector<std::string> shown;
  for (const std::string& l : r.OutLines()) {
    const std::string::size_type at = l.find("  game time ");
    if (l.rfind("  tick ", 0) == 0 && at != std::string::npos &&
        std::stol(l.substr(at + 12)) >= from)
      shown.push_back(l);
  }
  return shown;
}

// The pages a run showed, in order.
std::vector<std::string> Pages(const ProcessResult& r) {
  std::vector<std::string> pages;
  for (const std::string& l : r.OutLines()) {
    std::string::size_type at = l.find(" page ");
    if (l.rfind("  tick ", 0) == 0 && at != std::string::npos)
      pages.push_back(l.substr(l.find('#', at)));
  }
  return pages;
}

// The lines of a transcript after tick.
std::vector<std::string> TraceAfter(const std::string& path, long tick) {
  std::vector<std::string> out;
  for (const std::string& l : ProcessResult::SplitLines(ReadFile(path)))
    if (l.compare(0, 5, "load ") != 0 && std::stol(l) > tick) out.push_back(l);
  return out;
}

// clash5 saves none of its state: the zone owners and starting strengths start afresh in a
// loaded game. Saved at tick 20000 the default battle still goes on alike: the half-strength
// warning has come already, and side 0 wins with zones that it stands in alone at the end. The
// first hint comes after the load, from the saved game time and trigger.
TEST(Clash5Play, ALoadedGameGoesOnLikeTheUnbrokenOne) {
  constexpr long SaveTick = 20000;
  ScratchDir dir;
  ProcessResult unbroken = Gamehost({"--trace", dir.File("whole.trace")});
  ASSERT_EQ(unbroken.exitCode, 0) << unbroken.err;
  ProcessResult first = Gamehost({"--ticks", std::to_string(SaveTick), "--save-at",
                                  std::to_string(SaveTick), dir.File("battle.save")});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(ResultLine(first).rfind("result: no outcome", 0), 0u) << first.out;
  ProcessResult rest =
      Gamehost({"--load", dir.File("battle.save"), "--trace", dir.File("rest.trace")});
  ASSERT_EQ(rest.exitCode, 0) << rest.err;
  // The same outcome at the same tick (the counts after ';' cover only what each run showed).
  EXPECT_EQ(Outcome(rest), Outcome(unbroken));
  std::vector<std::string> shown = Shown(rest, SaveTick);
  ASSERT_FALSE(shown.empty()) << rest.out;
  EXPECT_EQ(shown.front(), "  tick   20002  game time   20001  message  #TEXT0");
  EXPECT_EQ(shown, Shown(unbroken, SaveTick));
  std::vector<std::string> expected = TraceAfter(dir.File("whole.trace"), SaveTick);
  ASSERT_GT(expected.size(), 1000u);
  EXPECT_EQ(TraceAfter(dir.File("rest.trace"), SaveTick), expected);
}

// Playing on keeps the first outcome as the result, while the module repeats it every tick.
TEST(Clash5Play, KeepPlayingReportsTheFirstOutcome) {
  ProcessResult stopped = Gamehost({});
  ASSERT_EQ(stopped.exitCode, 0) << stopped.err;
  ProcessResult on = Gamehost({"--keep-playing", "--ticks", "28500"});
  ASSERT_EQ(on.exitCode, 0) << on.err;
  EXPECT_EQ(Outcome(on), Outcome(stopped));
  std::vector<std::string> pages = Pages(on);
  EXPECT_GT(pages.size(), 500u);
  EXPECT_TRUE(
      std::all_of(pages.begin(), pages.end(), [](const std::string& p) { return p == "#BATL02"; }));
}

TEST(Clash5Play, AZoneTheMapLacksIsOneWarningAndTheBattleGoesOn) {
  ScratchDir dir;
  std::string text = ReadFile(Scenario("default.toml"));
  const std::string zone5 = "[[zone]]\nname = \"Zone5\"";
  std::string::size_type at = text.find(zone5);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, zone5.size(), "[[zone]]\nname = \"Zone6\"");
  const std::string scenario = dir.Write("no_zone5.toml", text);
  ProcessResult r = Gamehost({"--scenario", scenario, "--trace", dir.File("trace")});
  EXPECT_EQ(r.exitCode, 0);
  // Zone4 of the default battle is never reached: a hint of its own.
  EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{
                              "gamehost: warning: the module registers zone \"Zone5\", which the "
                              "scenario's map lacks",
                              "gamehost: warning: the module registers zone \"Zone4\", which no "
                              "unit ever entered"}));
  EXPECT_EQ(ResultLine(r).rfind("result: victory for local nation 0", 0), 0u) << r.out;
  // The module gets a reference that names the lack, and counts nobody in it.
  std::string trace = ReadFile(dir.File("trace"));
  EXPECT_NE(trace.find("1 GetUnitsAmount0(missing zone \"Zone5\", 1) = 0"), std::string::npos);
}

}  // namespace
