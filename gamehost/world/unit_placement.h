// Units placed on the map in batches: by a scenario's map, by its timeline and by tests.
#pragma once

#include <cstdint>
#include <string>

#include "world/unit.h"
#include "world/world.h"

namespace gamehost {

// Units laid out in rows of `columns`, `spacing` apart, from the position of `unit`, each a copy of
// it. A building never moves and holds up to `capacity` units.
struct UnitBatch {
  std::string type;
  std::int32_t count = 1;
  std::int32_t columns = 10;
  std::int32_t spacing = 20;
  Unit unit;
};

// Adds the batch's units to the world (into group, or none for -1).
void PlaceUnits(World& world, const UnitBatch& batch, std::int32_t nation, int group);

}  // namespace gamehost
