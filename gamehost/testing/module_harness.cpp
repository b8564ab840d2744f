/*
 * Drives a module through a Session without the command line, so a test can set up the world, play
 * ticks and look at the host calls that follow. The constructor parses the scenario and starts the
 * session; a failure at either step stays in error_, and ok() must be checked before anything else
 * is used. Tick then plays the game, the host's transcript collects the calls in memory, and
 * TakeLines hands them over and empties it. The set-up methods change the same world the module
 * sees at its next tick.
 */
#include "module_harness.h"

#include <algorithm>
#include <filesystem>

#include "world/unit_placement.h"

namespace gamehost::testing {

ModuleHarness::ModuleHarness(const std::string& modulePath, const std::string& scenarioToml) {
  Scenario scenario;
  if (!ParseScenario(scenarioToml, "test scenario", scenario, error_)) return;
  // The transcript goes to memory before Start, so that the calls made while the module loads are
  // recorded too. The first TakeLines therefore begins with them unless a test takes them off
  // first.
  session_.host.transcript.ToMemory();
  session_.host.onWarning = [](const std::string&) {};
  if (!session_.Start(modulePath, scenario, error_)) return;
  error_.clear();
}

void ModuleHarness::Tick(int n) {
  for (int i = 0; i < n; ++i) session_.PlayTick();
}

std::vector<std::string> ModuleHarness::TakeLines() {
  std::vector<std::string> lines = session_.host.transcript.lines();
  session_.host.transcript.Clear();
  return lines;
}

std::string ModuleHarness::Call(const std::string& line) {
  std::string::size_type space = line.find(' ');
  return space == std::string::npos ? line : line.substr(space + 1);
}

std::vector<std::string> ModuleHarness::Calls(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) out.push_back(Call(l));
  return out;
}

std::vector<std::string> ModuleHarness::Only(const std::vector<std::string>& lines,
                                             const std::vector<std::string>& functions) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    std::string call = Call(l);
    // A line without a parenthesis makes find return npos, and substr then yields the whole call
    // as the name.
    std::string name = call.substr(0, call.find('('));
    if (std::find(functions.begin(), functions.end(), name) != functions.end()) out.push_back(l);
  }
  return out;
}

int ModuleHarness::GroupIndex(const std::string& name) const {
  return session_.host.world.FindGroup(name);
}

void ModuleHarness::AddUnits(const std::string& group, int n, int nation, int x, int y) {
  UnitBatch b;
  b.type = "TestUnit";
  b.count = n;
  b.unit.x = x;
  b.unit.y = y;
  b.spacing = 0;
  PlaceUnits(world(), b, nation, GroupIndex(group));
}

void ModuleHarness::AddLooseUnits(int n, int nation, int x, int y) {
  UnitBatch b;
  b.type = "TestUnit";
  b.count = n;
  b.unit.x = x;
  b.unit.y = y;
  b.spacing = 0;
  // Group index -1 stands for no group here, where AddUnits passes the index it looked up.
  PlaceUnits(world(), b, nation, -1);
}

void ModuleHarness::KillUnitsIn(int x, int y, int radius) {
  for (const Unit& u : world().units())
    if (u.alive && InCircle(u, x, y, radius)) world().Kill(u.id);
}

void ModuleHarness::KeepUnits(const std::string& group, int n) {
  // This must stay a reference: the loop ends only when Kill has shortened the group's own list,
  // which a copy would not show.
  const std::vector<UnitId>& members = Members(group);
  while (static_cast<int>(members.size()) > n) world().Kill(members.back());
}

const std::vector<UnitId>& ModuleHarness::Members(const std::string& group) const {
  // A negative index becomes a huge size_t in the cast, so at() throws std::out_of_range instead
  // of reading outside the list.
  return session_.host.world.groups().at(static_cast<std::size_t>(GroupIndex(group))).units;
}

void ModuleHarness::SetTriggers(const std::vector<int>& set) {
  world().ClearTriggers();
  for (int t : set) SetTrigger(t, true);
}

void ModuleHarness::SetTrigger(int trigger, bool on) {
  world().SetTrigger(static_cast<std::size_t>(trigger), on ? 1 : 0);
}

void ModuleHarness::SetTime(std::int32_t time) {
  world().SetTime(time);
}

void ModuleHarness::Select(std::int32_t nation, const std::vector<UnitId>& units) {
  world().Select(nation, units, false);
}

std::set<std::string> ScenarioFiles(const std::string& folder) {
  std::set<std::string> files;
  std::error_code missing;  // no folder: no scenarios, for the caller to find wanting
  for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
    if (entry.path().extension() == ".toml") files.insert(entry.path().filename().string());
  return files;
}

}  // namespace gamehost::testing
