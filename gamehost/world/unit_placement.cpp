/*
 * Turns a batch into single units on a grid, each at full strength, and hands them to the world.
 */
#include "world/unit_placement.h"

#include <algorithm>

namespace gamehost {

void PlaceUnits(World& world, const UnitBatch& b, std::int32_t nation, int group) {
  int type = world.AddUnitType(b.type);
  for (std::int32_t i = 0; i < b.count; ++i) {
    Unit u = b.unit;
    u.nation = nation;
    u.type = type;
    // With 10 columns and spacing 20, unit 12 stands 40 right and 20 down.
    u.x = std::min<std::int32_t>(b.unit.x + (i % b.columns) * b.spacing, MaxCoordinate);
    u.y = std::min<std::int32_t>(b.unit.y + (i / b.columns) * b.spacing, MaxCoordinate);
    u.strength = u.fullStrength;
    if (u.building) u.speed = 0;
    world.AddUnit(u, group);
  }
}

}  // namespace gamehost
