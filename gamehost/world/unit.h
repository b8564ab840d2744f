// A unit of the stand-in world, as every rule of the world sees it.
#pragma once

#include <cstdint>

namespace gamehost {

using UnitId = std::int32_t;  // 1-based; 0 means no unit

struct Unit {
  UnitId id = 0;
  std::int32_t nation = 0;
  std::int32_t type = -1;  // index into the world's unitTypes
  std::int32_t x = 0, y = 0;
  std::int32_t strength = 100, fullStrength = 100;
  std::int32_t attack = 10;
  std::int32_t speed = 2;
  bool alive = true;
  bool hasOrder = false;
  std::int32_t orderX = 0, orderY = 0;
  bool engaged = false;
  // Buildings hold up to `capacity` units; a unit inside neither moves nor fights by itself but
  // adds its attack to the building's, and comes out when the building falls.
  bool building = false;
  std::int32_t capacity = 0;
  std::int32_t occupants = 0;
  // 64 bits: a full building of strong units passes 32.
  std::int64_t occupantAttack = 0;
  UnitId inside = 0;     // the building this unit is in
  UnitId entering = 0;   // the building this unit walks to, to go in
  UnitId repairing = 0;  // the building this unit walks to, to repair
};

}  // namespace gamehost
