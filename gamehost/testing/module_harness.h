// Test verbs over a real module file loaded into this test executable, which is a host itself.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "game/session.h"

namespace gamehost::testing {

class ModuleHarness {
 public:
  // Parses the scenario text (TOML); a failure to parse or load is reported through ok().
  ModuleHarness(const std::string& modulePath, const std::string& scenarioToml);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  Session& session() { return session_; }
  Host& host() { return session_.host; }
  World& world() { return session_.host.world; }

  void Tick(int n = 1);
  // The transcript lines recorded since the last call, then forgets them.
  std::vector<std::string> TakeLines();
  // Only the lines of these host functions (by name), from lines.
  static std::vector<std::string> Only(const std::vector<std::string>& lines,
                                       const std::vector<std::string>& functions);
  // The part of a transcript line after its tick ("Trigg(0) = 1").
  static std::string Call(const std::string& line);
  static std::vector<std::string> Calls(const std::vector<std::string>& lines);

  int GroupIndex(const std::string& name) const;
  // Adds n units of a nation to a map group, at (x, y).
  void AddUnits(const std::string& group, int n, int nation, int x = 0, int y = 0);
  // Kills all but n units of the group.
  void KeepUnits(const std::string& group, int n);
  // Adds n units of a nation that belong to no group, at (x, y).
  void AddLooseUnits(int n, int nation, int x, int y);
  // Kills every living unit within the circle.
  void KillUnitsIn(int x, int y, int radius);
  // The living units of a map group, in the order they joined it.
  const std::vector<UnitId>& Members(const std::string& group) const;

  // Set-up between ticks, through the world's own mutators.
  // Exactly these triggers are set; every other is cleared.
  void SetTriggers(const std::vector<int>& set);
  void SetTrigger(int trigger, bool on);
  void SetTime(std::int32_t time);
  // The nation's selection becomes exactly these units.
  void Select(std::int32_t nation, const std::vector<UnitId>& units);

 private:
  Session session_;
  std::string error_;
};

// The scenario files (*.toml) in a folder, by file name: a module's bundled scenarios. None when
// the folder is missing.
std::set<std::string> ScenarioFiles(const std::string& folder);

}  // namespace gamehost::testing
