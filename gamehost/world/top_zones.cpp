/*
 * Cuts the map into square zones and answers two questions on them: how dangerous each zone is to
 * a nation, and which neighbour to enter next on the cheapest way. A zone number is row * columns
 * + column, which all the methods share. The danger bytes that FillDangerMap writes have the
 * layout that NextOnSafeWay reads, one for each zone.
 */
#include "world/top_zones.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace gamehost {

// Divisions round up so that a partial square at the edge is a zone too: a width of 1000 with size
// 300 gives 1299 / 300 = 4 columns. size_ is declared first, so it is set before the other two use
// it.
TopZoneGrid::TopZoneGrid(std::int32_t size, std::int32_t mapWidth, std::int32_t mapHeight)
    : size_(std::max<std::int32_t>(size, 1)),
      columns_(std::max<std::int32_t>((mapWidth + size_ - 1) / size_, 1)),
      rows_(std::max<std::int32_t>((mapHeight + size_ - 1) / size_, 1)) {}

std::int32_t TopZoneGrid::At(std::int32_t x, std::int32_t y) const {
  const std::int32_t col = std::clamp<std::int32_t>(x / size_, 0, columns_ - 1);
  const std::int32_t row = std::clamp<std::int32_t>(y / size_, 0, rows_ - 1);
  return row * columns_ + col;
}

bool TopZoneGrid::Centre(std::int32_t zone, std::int32_t& x, std::int32_t& y) const {
  if (zone < 0 || zone >= Count()) return false;
  x = zone % columns_ * size_ + size_ / 2;
  y = zone / columns_ * size_ + size_ / 2;
  return true;
}

void TopZoneGrid::FillDangerMap(const std::vector<Unit>& units, std::int32_t nation,
                                std::uint8_t* map, std::int32_t n, const std::int32_t* table,
                                std::int32_t rings) const {
  const std::int32_t count = Count(), columns = columns_, rows = rows_;
  // Counting enemies by zone first lets the rings below read one number for each zone instead of
  // passing over the units again.
  std::vector<std::int32_t> enemies(static_cast<std::size_t>(count), 0);
  for (const Unit& u : units)
    if (u.alive && u.nation != nation) ++enemies[static_cast<std::size_t>(At(u.x, u.y))];
  rings = std::clamp<std::int32_t>(rings, 0, 256);
  for (std::int32_t c = 0; c < std::min(n, count); ++c) {
    const std::int32_t cx = c % columns, cy = c / columns;
    std::int64_t danger = 0;
    for (std::int32_t r = 0; r < rings; ++r) {
      if (table[r] == 0) continue;
      std::int64_t ring = 0;  // enemy units exactly r top zones away (the larger of the two steps)
      // The square around the zone is clipped to the grid, and only its rim, at distance exactly
      // r, is summed.
      for (std::int32_t y = std::max(cy - r, 0); y <= std::min(cy + r, rows - 1); ++y)
        for (std::int32_t x = std::max(cx - r, 0); x <= std::min(cx + r, columns - 1); ++x)
          if (std::max(std::abs(x - cx), std::abs(y - cy)) == r) ring += enemies[y * columns + x];
      danger += ring * table[r];
    }
    map[c] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(danger, 0, 255));
  }
}

std::int32_t TopZoneGrid::NextOnSafeWay(std::int32_t from, std::int32_t to,
                                        const std::uint8_t* danger, std::int32_t step,
                                        std::int32_t& wayDanger) const {
  const std::int32_t count = Count(), columns = columns_;
  wayDanger = 0;
  if (from < 0 || from >= count || to < 0 || to >= count) return from;
  if (from == to) return to;
  // A negative step could make a cost negative, and the search relies on costs that do not fall
  // along a way.
  step = std::max<std::int32_t>(step, 0);
  std::vector<std::int64_t> cost(static_cast<std::size_t>(count), INT64_MAX);
  std::vector<std::int32_t> previous(static_cast<std::size_t>(count), -1);
  // Min-heap of (cost, zone): of equally cheap ways the lower zone number is settled first.
  std::vector<std::pair<std::int64_t, std::int32_t>> heap;
  auto later = [](const auto& a, const auto& b) { return a > b; };
  cost[from] = 0;
  heap.push_back({0, from});
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    auto [c, zone] = heap.back();
    heap.pop_back();
    // A zone reached more cheaply later is pushed again; its older, dearer entry is passed over
    // here.
    if (c != cost[zone]) continue;
    if (zone == to) break;
    const std::int32_t x = zone % columns;
    // At the left and right edges -1 stands for no neighbour, as zone - 1 would be the end of the
    // row above. Above and below, the range check suffices.
    const std::int32_t neighbours[4] = {zone - columns, x > 0 ? zone - 1 : -1,
                                        x + 1 < columns ? zone + 1 : -1, zone + columns};
    for (std::int32_t next : neighbours) {
      if (next < 0 || next >= count) continue;
      std::int64_t through = c + step + danger[next];
      if (through < cost[next]) {
        cost[next] = through;
        previous[next] = zone;
        heap.push_back({through, next});
        std::push_heap(heap.begin(), heap.end(), later);
      }
    }
  }
  std::int32_t zone = to;
  std::int64_t sum = 0;
  // Walks back from the goal to the first zone after the start. For a way 0, 1, 5 with dangers 3
  // and 4 on zones 1 and 5 it returns 1 and a danger of 7; the start's own danger is left out.
  while (previous[zone] != from) {
    sum += danger[zone];
    zone = previous[zone];
  }
  sum += danger[zone];
  wayDanger = static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
  return zone;
}

}  // namespace gamehost
