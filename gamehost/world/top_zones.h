// Top zones: the map cut into squares, numbered row by row, the coarse grid on which a module
// weighs danger and asks for the safest way.
#pragma once

#include <cstdint>
#include <vector>

#include "world/unit.h"

namespace gamehost {

class TopZoneGrid {
 public:
  // Squares of `size` map units (at least 1) over a map of width x height; at least one each way.
  TopZoneGrid(std::int32_t size, std::int32_t mapWidth, std::int32_t mapHeight);

  std::int32_t Columns() const { return columns_; }
  std::int32_t Count() const { return columns_ * rows_; }
  // The top zone of a point; a point off the map counts to the nearest edge.
  std::int32_t At(std::int32_t x, std::int32_t y) const;
  // False for a zone outside the grid, which leaves x and y.
  bool Centre(std::int32_t zone, std::int32_t& x, std::int32_t& y) const;
  // Danger of each top zone for `nation`: table[r] for each living enemy unit r top zones away
  // (r < rings), at most 255. Writes min(n, Count()) bytes.
  void FillDangerMap(const std::vector<Unit>& units, std::int32_t nation, std::uint8_t* map,
                     std::int32_t n, const std::int32_t* table, std::int32_t rings) const;
  // The cheapest way from one top zone to another over the four neighbours of each, entering a
  // zone costing `step` plus its danger. Returns the next top zone on it (`to` when already
  // there) and the danger summed along it; from itself when either zone is outside the grid.
  std::int32_t NextOnSafeWay(std::int32_t from, std::int32_t to, const std::uint8_t* danger,
                             std::int32_t step, std::int32_t& wayDanger) const;

 private:
  std::int32_t size_, columns_, rows_;
};

}  // namespace gamehost
