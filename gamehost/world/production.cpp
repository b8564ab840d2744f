// Production: a producer group makes one unit a period, a building many at once.
#include <algorithm>

#include "world/world.h"

namespace gamehost {

// The front unit of the group lends its nation and place to what is made, so a group without
// members cannot produce.
bool World::CanProduce(int group) const {
  const Group& g = s_.groups[group];
  return !g.units.empty() && s_.time >= g.nextProduction;
}

Point World::PlaceBeside(const Unit& producer, std::int32_t k) const {
  // Sixteen places in a 4 by 4 block: k = 5 gives 80 right and 80 down, and k = 16 comes back to
  // the place of k = 0. The sums are 64-bit so that they cannot wrap before the clamp.
  const std::int64_t x = std::int64_t{producer.x} + 60 + k % 4 * 20;
  const std::int64_t y = std::int64_t{producer.y} + 60 + k / 4 % 4 * 20;
  return {static_cast<std::int32_t>(std::clamp<std::int64_t>(x, 0, MaxCoordinate)),
          static_cast<std::int32_t>(std::clamp<std::int64_t>(y, 0, MaxCoordinate))};
}

UnitId World::Produce(int producers, int type, int destination) {
  if (!CanProduce(producers)) return 0;
  Group& g = s_.groups[static_cast<std::size_t>(producers)];
  const Unit& producer = s_.units[static_cast<std::size_t>(g.units.front() - 1)];
  const Point at = PlaceBeside(producer, g.produced++);
  const std::int32_t period =
      g.productionPeriod > 0 ? g.productionPeriod : s_.rules.productionPeriod;
  g.nextProduction =
      static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{s_.time} + period, INT32_MAX));
  // The nation is copied into the argument before MakeUnit grows the units, after which producer
  // may refer to nothing.
  return MakeUnit(producer.nation, type, at.x, at.y, destination);
}

std::int32_t World::ProduceAt(UnitId building, int type, std::int32_t amount) {
  const Unit* b = FindUnit(building);
  if (!b || !b->alive || amount <= 0) return 0;
  const Unit producer = *b;  // MakeUnit grows the units, which may move *b
  const std::int32_t n = std::min(amount, MaxProducedAtOnce);
  for (std::int32_t k = 0; k < n; ++k) {
    const Point at = PlaceBeside(producer, k);
    MakeUnit(producer.nation, type, at.x, at.y, -1);
  }
  return n;
}

}  // namespace gamehost
