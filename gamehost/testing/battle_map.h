// What the battle modules' tests share: the map the battles are fought on, the bundled scenario
// files and the pages a game showed, and the module file's dynamic symbols as the toolchain's nm
// lists them. For test executables only (uses GoogleTest).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "boundary/host.h"

namespace gamehost::testing {

// Every trigger the battles read, set: the state at the start of a battle.
inline const std::string AllBattleTriggers = "0, 10, 11, 12, 15, 16, 17, 18";

// Five zones in a row ("Zone1" to "Zone5" at x = 1000 to 5000, y = 1000, radius 100) and the two
// armies, "Player0" of nation 0 and "Player1" of nation 1, 30 units each of the given types, far
// from each other and from every zone. Nation 0 is the local one.
inline std::string BattleMap(const std::string& type0, const std::string& type1,
                             const std::string& triggers = AllBattleTriggers) {
  std::string map = "[world]\nlocal_nation = 0\ntriggers = [" + triggers + "]\n";
  for (int z = 1; z <= 5; ++z)
    map += "[[zone]]\nname = \"Zone" + std::to_string(z) + "\"\nx = " + std::to_string(z * 1000) +
           "\ny = 1000\nradius = 100\n";
  const std::string types[2] = {type0, type1};
  for (int side = 0; side < 2; ++side)
    map += "[[group]]\nname = \"Player" + std::to_string(side) +
           "\"\nnation = " + std::to_string(side) + "\n[[group.units]]\ntype = \"" + types[side] +
           "\"\ncount = 30\nx = " + std::to_string(side == 0 ? 100 : 9000) + "\ny = 5000\n";
  return map;
}

// The scenario files (*.toml) in a folder, by file name.
inline std::set<std::string> ScenarioFiles(const std::string& folder) {
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".toml") files.insert(entry.path().filename().string());
  return files;
}

// The pages the host was asked to show, in order.
inline std::vector<std::string> PagesShown(const Host& host) {
  std::vector<std::string> pages;
  for (const MissionEvent& e : host.events)
    if (e.kind == MissionEvent::Kind::Page) pages.push_back(e.key);
  return pages;
}

// The dynamic symbols of the module file that `nm -D <options>` lists ("--defined-only",
// "--undefined-only"), less the C runtime's own; a failure of nm itself is a test failure.
inline std::set<std::string> ModuleSymbols(const std::string& nm, const std::string& module,
                                           const std::string& options) {
  std::set<std::string> out;
  std::string command = nm + " -D " + options + " '" + module + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::string::size_type space = text.find_last_of(' ');
    if (space == std::string::npos || space == 0) continue;  // not a symbol line
    std::string name = text.substr(space + 1);
    char kind = text[space - 1];
    // The C runtime's own: versioned libc symbols, the weak start-up hooks, sanitizer runtimes,
    // and sprintf, which the sanitizers intercept and so bind without a version.
    if (name.find('@') != std::string::npos || kind == 'w' || kind == 'v') continue;
    if (name == "sprintf") continue;
    if (name.rfind("__asan", 0) == 0 || name.rfind("__ubsan", 0) == 0 ||
        name.rfind("__sanitizer", 0) == 0)
      continue;
    out.insert(name);
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

}  // namespace gamehost::testing
