// What the battle modules' tests share: the map the battles are fought on.
#pragma once

#include <string>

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

}  // namespace gamehost::testing
