// Where the fighters stand, and what each of them strikes: the combat round of the world, kept
// from round to round so that a round costs time in what changed since the last one (units that
// moved, appeared, died, went into or came out of a building) and in the units that strike,
// not in every unit on the map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/unit.h"

namespace gamehost {

class Battlefield {
 public:
  // Forgets everything: the next round looks at every unit afresh. For any change to the units
  // that Touch was not told of; a new combat range needs none.
  void Reset();
  // Unit `index` may have moved, appeared, died, or gone into or come out of a building.
  void Touch(std::size_t index) {
    if (touched_.size() <= index) touched_.resize(index + 1, 0);
    if (touched_[index]) return;
    touched_[index] = 1;
    touchedList_.push_back(static_cast<std::int32_t>(index));
  }
  // One round: every living unit outside a building (a fighter) picks the nearest fighter of
  // another nation within `range`, ties going to the lower index, and is engaged when it found
  // one. Lowers the strength of every unit struck by the attacks that chose it, and gives the
  // ids of those whose strength fell to 0 or below, in unit order.
  void Round(std::vector<Unit>& units, std::int32_t range, std::vector<UnitId>& dead);

 private:
  // The fighters of one nation that stand on one spot: they all strike the same unit, and a
  // blow at the spot strikes its lowest unit index. What a search reads of every spot it passes
  // is kept apart, four to a cache line.
  struct Place {
    std::int32_t x = 0, y = 0;
    std::int32_t first = -1;     // the lowest unit index here
    std::int32_t cellNext = -1;  // the next spot of its grid cell
  };
  struct Spot {
    std::int32_t nation = 0;
    std::int32_t slot = 0;  // its nation's place in nations_
    bool live = false;      // false for a spot on the free list
    std::int32_t count = 0;
    std::int32_t members = -1;   // a list through memberNext_
    std::int32_t cell = -1;      // its grid cell, -1 while in none
    std::int32_t cellPrev = -1;  // the previous spot of its cell
    std::int32_t target = -1;    // the unit index struck, -1 none
    std::int32_t targetSpot = -1;
    std::int64_t distance2 = 0;                       // to the target
    std::int32_t strikers = -1;                       // the spots whose target stands here
    std::int32_t strikerPrev = -1, strikerNext = -1;  // in the list of targetSpot
    std::int32_t engagedAt = -1;  // place in engaged_, -1 when it strikes nothing
    std::uint32_t queued = 0;     // the round it is searched again in
    std::uint32_t marked = 0;     // the round its first changed or it appeared
  };
  bool IsFighter(const Unit& u) const { return u.alive && !u.inside; }
  // A spot for u's nation and place, at the table's slot for them, which is empty.
  std::int32_t NewSpot(std::size_t slot, const Unit& u);
  void FreeSpot(std::int32_t s);
  void Join(std::int32_t s, std::int32_t unit);
  void Leave(std::int32_t s, std::int32_t unit);
  void Queue(std::int32_t s);
  void Mark(std::int32_t s);
  void StrikersAgain(std::int32_t s);  // queues every spot that strikes at s
  void SetTarget(std::int32_t s, std::int32_t target, std::int32_t targetSpot, std::int64_t d2);
  void Search(std::int32_t s);
  void QueueThoseItDraws(std::int32_t s);  // the spots for which s may now be the nearest
  // The grid of cells over the spots, made anew when a spot falls outside it or the spots
  // outgrow its cells.
  void FitGrid();
  void MakeGrid();
  std::size_t CellOf(std::int32_t slot, std::int32_t x, std::int32_t y) const {
    return static_cast<std::size_t>((slot * rows_ + ((std::int64_t{y} - minY_) >> shift_)) *
                                        columns_ +
                                    ((std::int64_t{x} - minX_) >> shift_));
  }
  // Cells go in blocks of 2^BlockShift by 2^BlockShift, with a count of each nation's spots in
  // each block: a spot with none of a nation within the range skips that nation at once.
  static constexpr int BlockShift = 3;
  std::size_t BlockOf(std::int32_t slot, std::int32_t x, std::int32_t y) const {
    return static_cast<std::size_t>(
        (slot * blockRows_ + ((std::int64_t{y} - minY_) >> (shift_ + BlockShift))) * blockColumns_ +
        ((std::int64_t{x} - minX_) >> (shift_ + BlockShift)));
  }
  bool AnyWithin(std::int32_t slot, std::int32_t x, std::int32_t y) const;
  void LinkInCell(std::int32_t s);
  void UnlinkFromCell(std::int32_t s);
  // The table of spots by nation and place: open addressing, each slot with the hash of its
  // key, which gives its home slot and spares reading a spot that cannot match.
  struct Keyed {
    std::int32_t spot = -1;  // -1: an empty slot
    std::uint32_t hash = 0;
  };
  static std::uint32_t HashOf(std::int32_t nation, std::int32_t x, std::int32_t y);
  std::size_t SlotOf(std::int32_t nation, std::int32_t x, std::int32_t y) const;
  void Rehash(std::size_t size);
  void Unhash(std::int32_t s);

  std::int32_t range_ = 0;
  std::uint32_t round_ = 0;
  bool fresh_ = true;  // everything forgotten: every unit is looked at
  std::vector<Spot> spots_;
  std::vector<Place> places_;  // by spot, as spots_
  std::vector<std::int32_t> freeSpots_;
  std::int32_t liveSpots_ = 0;
  std::vector<Keyed> table_;
  std::vector<std::int32_t> spotOf_;  // per unit index, -1 for none
  std::vector<std::int32_t> memberNext_, memberPrev_;
  std::vector<std::uint8_t> touched_;
  std::vector<std::int32_t> touchedList_;
  std::vector<std::int32_t> engaged_;  // the spots that strike a unit
  std::vector<std::int32_t> nations_;  // those with spots, in the order they came
  // The grid: per nation, cells of 2^shift_ map units from (minX_, minY_), each the head of a
  // list of that nation's spots.
  std::int64_t minX_ = 0, minY_ = 0, columns_ = 0, rows_ = 0;
  int shift_ = 0;
  std::int32_t gridSpots_ = 0;  // the spots the grid was made for
  bool regrid_ = true;          // the grid is to be made anew
  std::vector<std::int32_t> cells_;
  std::int64_t blockColumns_ = 0, blockRows_ = 0;
  std::vector<std::int32_t> blocks_;
  // Scratch of a round.
  std::vector<std::int32_t> queue_, marked_, emptied_, firstLeft_, newSpots_, joined_, hit_;
  std::vector<std::int64_t> damage_;  // per unit index
  std::vector<std::uint32_t> hitAt_;  // per unit index: the last round it was struck in
};

}  // namespace gamehost
