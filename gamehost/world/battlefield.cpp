#include "world/battlefield.h"

#include <algorithm>
#include <climits>

namespace gamehost {

namespace {
// Cells of at least a quarter of the combat range: in a crowd the nearest enemy lies a few cells
// away, and the rings beyond are not searched.
constexpr std::int32_t CellsPerRange = 4;

// How far p lies from the cells' span that starts at `start` and is `cell` wide: 0 inside it.
std::int64_t Gap(std::int64_t start, std::int64_t cell, std::int64_t p) {
  return std::max<std::int64_t>({start - p, p - (start + cell - 1), 0});
}
}  // namespace

void Battlefield::Reset() {
  fresh_ = true;
}

// ---- The spots by nation and place -------------------------------------------------------------

std::uint32_t Battlefield::HashOf(std::int32_t nation, std::int32_t x, std::int32_t y) {
  std::uint64_t h = static_cast<std::uint32_t>(x) * 0x9E3779B97F4A7C15ull ^
                    static_cast<std::uint32_t>(y) * 0xC2B2AE3D27D4EB4Full ^
                    static_cast<std::uint32_t>(nation) * 0x165667B19E3779F9ull;
  h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ull;
  return static_cast<std::uint32_t>(h >> 32);
}

std::size_t Battlefield::SlotOf(std::int32_t nation, std::int32_t x, std::int32_t y) const {
  const std::size_t mask = table_.size() - 1;
  const std::uint32_t hash = HashOf(nation, x, y);
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const Keyed& k = table_[slot];
    if (k.spot < 0) return slot;
    if (k.hash == hash) {
      const Place& p = places_[static_cast<std::size_t>(k.spot)];
      if (p.x == x && p.y == y && spots_[static_cast<std::size_t>(k.spot)].nation == nation)
        return slot;
    }
  }
}

void Battlefield::Rehash(std::size_t size) {
  std::vector<Keyed> old(size, Keyed{});
  old.swap(table_);
  const std::size_t mask = size - 1;
  for (const Keyed& k : old)
    if (k.spot >= 0) {
      std::size_t slot = k.hash & mask;
      while (table_[slot].spot >= 0) slot = (slot + 1) & mask;
      table_[slot] = k;
    }
}

void Battlefield::Unhash(std::int32_t s) {
  const Place& gone = places_[static_cast<std::size_t>(s)];
  const std::size_t mask = table_.size() - 1;
  std::size_t hole = SlotOf(spots_[static_cast<std::size_t>(s)].nation, gone.x, gone.y);
  // Close the hole: an entry further along the run moves into it unless its home lies
  // (cyclically) after the hole, where a search for it starts past the hole anyway.
  for (std::size_t j = (hole + 1) & mask; table_[j].spot >= 0; j = (j + 1) & mask) {
    const std::size_t home = table_[j].hash & mask;
    if (((j - home) & mask) >= ((j - hole) & mask)) {
      table_[hole] = table_[j];
      hole = j;
    }
  }
  table_[hole] = Keyed{};
}

std::int32_t Battlefield::NewSpot(std::size_t slot, const Unit& u) {
  const std::int32_t nation = u.nation, x = u.x, y = u.y;
  if (2 * (static_cast<std::size_t>(liveSpots_) + 1) > table_.size()) {
    Rehash(std::max<std::size_t>(16, 2 * table_.size()));
    slot = SlotOf(nation, x, y);
  }
  std::int32_t s;
  if (!freeSpots_.empty()) {
    s = freeSpots_.back();
    freeSpots_.pop_back();
    spots_[static_cast<std::size_t>(s)] = Spot{};
    places_[static_cast<std::size_t>(s)] = Place{};
  } else {
    s = static_cast<std::int32_t>(spots_.size());
    spots_.emplace_back();
    places_.emplace_back();
  }
  Spot& p = spots_[static_cast<std::size_t>(s)];
  p.live = true;
  p.slot = static_cast<std::int32_t>(std::find(nations_.begin(), nations_.end(), nation) -
                                     nations_.begin());
  if (p.slot == static_cast<std::int32_t>(nations_.size())) {
    nations_.push_back(nation);
    regrid_ = true;  // a grid with room for it
  }
  p.nation = nation;
  places_[static_cast<std::size_t>(s)].x = x;
  places_[static_cast<std::size_t>(s)].y = y;
  table_[slot] = {s, HashOf(nation, x, y)};
  ++liveSpots_;
  newSpots_.push_back(s);
  Queue(s);
  return s;
}

void Battlefield::FreeSpot(std::int32_t s) {
  Spot& p = spots_[static_cast<std::size_t>(s)];
  // Whoever struck here looks again.
  for (std::int32_t q = p.strikers; q >= 0;) {
    Spot& striker = spots_[static_cast<std::size_t>(q)];
    const std::int32_t next = striker.strikerNext;
    Queue(q);
    striker.targetSpot = -1;
    striker.strikerPrev = striker.strikerNext = -1;
    q = next;
  }
  p.strikers = -1;
  SetTarget(s, -1, -1, 0);
  Unhash(s);
  UnlinkFromCell(s);
  p.live = false;
  --liveSpots_;
  freeSpots_.push_back(s);
}

// ---- Members ----------------------------------------------------------------------------------

void Battlefield::Join(std::int32_t s, std::int32_t unit) {
  Spot& p = spots_[static_cast<std::size_t>(s)];
  const std::size_t u = static_cast<std::size_t>(unit);
  memberPrev_[u] = -1;
  memberNext_[u] = p.members;
  if (p.members >= 0) memberPrev_[static_cast<std::size_t>(p.members)] = unit;
  p.members = unit;
  ++p.count;
  spotOf_[u] = s;
  joined_.push_back(unit);
  std::int32_t& first = places_[static_cast<std::size_t>(s)].first;
  if (p.count == 1 || unit < first) {
    first = unit;
    Mark(s);
  }
}

void Battlefield::Leave(std::int32_t s, std::int32_t unit) {
  Spot& p = spots_[static_cast<std::size_t>(s)];
  const std::size_t u = static_cast<std::size_t>(unit);
  if (memberPrev_[u] >= 0)
    memberNext_[static_cast<std::size_t>(memberPrev_[u])] = memberNext_[u];
  else
    p.members = memberNext_[u];
  if (memberNext_[u] >= 0) memberPrev_[static_cast<std::size_t>(memberNext_[u])] = memberPrev_[u];
  spotOf_[u] = -1;
  if (--p.count == 0)
    emptied_.push_back(s);
  else if (places_[static_cast<std::size_t>(s)].first == unit)
    firstLeft_.push_back(s);
}

void Battlefield::Queue(std::int32_t s) {
  Spot& p = spots_[static_cast<std::size_t>(s)];
  if (p.queued == round_) return;
  p.queued = round_;
  queue_.push_back(s);
}

void Battlefield::Mark(std::int32_t s) {
  Spot& p = spots_[static_cast<std::size_t>(s)];
  if (p.marked == round_) return;
  p.marked = round_;
  marked_.push_back(s);
}

// ---- Targets ----------------------------------------------------------------------------------

void Battlefield::StrikersAgain(std::int32_t s) {
  for (std::int32_t q = spots_[static_cast<std::size_t>(s)].strikers; q >= 0;
       q = spots_[static_cast<std::size_t>(q)].strikerNext)
    Queue(q);
}

void Battlefield::SetTarget(std::int32_t s, std::int32_t target, std::int32_t targetSpot,
                            std::int64_t d2) {
  Spot& p = spots_[static_cast<std::size_t>(s)];
  if (p.targetSpot >= 0) {
    if (p.strikerPrev >= 0)
      spots_[static_cast<std::size_t>(p.strikerPrev)].strikerNext = p.strikerNext;
    else
      spots_[static_cast<std::size_t>(p.targetSpot)].strikers = p.strikerNext;
    if (p.strikerNext >= 0)
      spots_[static_cast<std::size_t>(p.strikerNext)].strikerPrev = p.strikerPrev;
    p.strikerPrev = p.strikerNext = -1;
  }
  p.target = target;
  p.targetSpot = targetSpot;
  p.distance2 = d2;
  if (targetSpot >= 0) {
    Spot& t = spots_[static_cast<std::size_t>(targetSpot)];
    p.strikerNext = t.strikers;
    if (t.strikers >= 0) spots_[static_cast<std::size_t>(t.strikers)].strikerPrev = s;
    t.strikers = s;
  }
  if (target >= 0 && p.engagedAt < 0) {
    p.engagedAt = static_cast<std::int32_t>(engaged_.size());
    engaged_.push_back(s);
  } else if (target < 0 && p.engagedAt >= 0) {
    const std::int32_t last = engaged_.back();
    engaged_[static_cast<std::size_t>(p.engagedAt)] = last;
    spots_[static_cast<std::size_t>(last)].engagedAt = p.engagedAt;
    engaged_.pop_back();
    p.engagedAt = -1;
  }
}

bool Battlefield::AnyWithin(std::int32_t slot, std::int32_t x, std::int32_t y) const {
  const int shift = shift_ + BlockShift;
  const std::int64_t c0 = std::max<std::int64_t>((x - range_ - minX_) >> shift, 0);
  const std::int64_t c1 = std::min<std::int64_t>((x + range_ - minX_) >> shift, blockColumns_ - 1);
  const std::int64_t r0 = std::max<std::int64_t>((y - range_ - minY_) >> shift, 0);
  const std::int64_t r1 = std::min<std::int64_t>((y + range_ - minY_) >> shift, blockRows_ - 1);
  const std::int32_t* counts = blocks_.data() + slot * blockRows_ * blockColumns_;
  for (std::int64_t r = r0; r <= r1; ++r)
    for (std::int64_t c = c0; c <= c1; ++c)
      if (counts[r * blockColumns_ + c] != 0) return true;
  return false;
}

// The nearest enemy spot, searched ring by ring of cells outward until no nearer or equally
// near spot can lie farther out. Ties go to the lower unit index.
void Battlefield::Search(std::int32_t s) {
  const Place& at = places_[static_cast<std::size_t>(s)];
  const std::int32_t own = spots_[static_cast<std::size_t>(s)].slot;
  const std::int64_t cell = std::int64_t{1} << shift_;
  const std::int64_t reachCells = (range_ + cell - 1) / cell;
  const std::int64_t cx = (at.x - minX_) >> shift_, cy = (at.y - minY_) >> shift_;
  const std::int64_t c0 = std::max<std::int64_t>(cx - reachCells, 0);
  const std::int64_t c1 = std::min<std::int64_t>(cx + reachCells, columns_ - 1);
  const std::int64_t r0 = std::max<std::int64_t>(cy - reachCells, 0);
  const std::int64_t r1 = std::min<std::int64_t>(cy + reachCells, rows_ - 1);
  std::int32_t best = -1, bestSpot = -1;
  std::int64_t bestD2 = std::int64_t{range_} * range_;
  for (std::int64_t slot = 0; slot < static_cast<std::int64_t>(nations_.size()); ++slot) {
    if (slot == own || !AnyWithin(static_cast<std::int32_t>(slot), at.x, at.y)) continue;
    const std::int32_t* rowsOfSlot = cells_.data() + slot * rows_ * columns_;
    for (std::int64_t ring = 0; ring <= reachCells; ++ring) {
      if (ring > 1) {
        const std::int64_t gap = (ring - 1) * cell;
        if (gap * gap > bestD2) break;
      }
      // The cells of the ring: all of its top and bottom rows, the two ends of the others.
      for (std::int64_t r = std::max(cy - ring, r0); r <= std::min(cy + ring, r1); ++r) {
        const std::int64_t gy = Gap(minY_ + r * cell, cell, at.y);
        if (gy * gy > bestD2) continue;
        auto scan = [&](std::int64_t c) {
          const std::int64_t gx = Gap(minX_ + c * cell, cell, at.x);
          if (gx * gx + gy * gy > bestD2) return;
          for (std::int32_t q = rowsOfSlot[r * columns_ + c]; q >= 0;) {
            const Place& e = places_[static_cast<std::size_t>(q)];
            const std::int64_t dx = e.x - at.x, dy = e.y - at.y, d2 = dx * dx + dy * dy;
            if (d2 < bestD2 || (d2 == bestD2 && (best < 0 || e.first < best))) {
              best = e.first;
              bestSpot = q;
              bestD2 = d2;
            }
            q = e.cellNext;
          }
        };
        if (r == cy - ring || r == cy + ring) {
          for (std::int64_t c = std::max(cx - ring, c0); c <= std::min(cx + ring, c1); ++c) scan(c);
        } else {
          if (cx - ring >= c0) scan(cx - ring);
          if (cx + ring <= c1) scan(cx + ring);
        }
      }
    }
  }
  SetTarget(s, best, bestSpot, best >= 0 ? bestD2 : 0);
}

// A spot that appeared, or whose lowest unit changed, may now be the nearest enemy of a spot
// within the range: of one that struck nothing, one that struck farther, or one that struck as
// far but a higher unit.
void Battlefield::QueueThoseItDraws(std::int32_t s) {
  const Place& c = places_[static_cast<std::size_t>(s)];
  const std::int32_t own = spots_[static_cast<std::size_t>(s)].slot;
  const std::int64_t range2 = std::int64_t{range_} * range_;
  const std::int64_t cell = std::int64_t{1} << shift_;
  const std::int64_t reachCells = (range_ + cell - 1) / cell;
  const std::int64_t cx = (c.x - minX_) >> shift_, cy = (c.y - minY_) >> shift_;
  for (std::int64_t slot = 0; slot < static_cast<std::int64_t>(nations_.size()); ++slot) {
    if (slot == own || !AnyWithin(static_cast<std::int32_t>(slot), c.x, c.y)) continue;
    const std::int32_t* rowsOfSlot = cells_.data() + slot * rows_ * columns_;
    for (std::int64_t r = std::max<std::int64_t>(cy - reachCells, 0);
         r <= std::min<std::int64_t>(cy + reachCells, rows_ - 1); ++r) {
      const std::int64_t gy = Gap(minY_ + r * cell, cell, c.y);
      if (gy * gy > range2) continue;
      for (std::int64_t col = std::max<std::int64_t>(cx - reachCells, 0);
           col <= std::min<std::int64_t>(cx + reachCells, columns_ - 1); ++col) {
        const std::int64_t gx = Gap(minX_ + col * cell, cell, c.x);
        if (gx * gx + gy * gy > range2) continue;
        for (std::int32_t q = rowsOfSlot[r * columns_ + col]; q >= 0;) {
          const Place& e = places_[static_cast<std::size_t>(q)];
          const std::int64_t dx = e.x - c.x, dy = e.y - c.y, d2 = dx * dx + dy * dy;
          if (d2 <= range2) {
            const Spot& p = spots_[static_cast<std::size_t>(q)];
            if (p.queued != round_ &&
                (p.target < 0 || d2 < p.distance2 || (d2 == p.distance2 && c.first < p.target)))
              Queue(q);
          }
          q = e.cellNext;
        }
      }
    }
  }
}

// ---- The grid ---------------------------------------------------------------------------------

void Battlefield::LinkInCell(std::int32_t s) {
  Spot& p = spots_[static_cast<std::size_t>(s)];
  Place& at = places_[static_cast<std::size_t>(s)];
  const std::size_t cell = CellOf(p.slot, at.x, at.y);
  p.cell = static_cast<std::int32_t>(cell);
  p.cellPrev = -1;
  at.cellNext = cells_[cell];
  if (at.cellNext >= 0) spots_[static_cast<std::size_t>(at.cellNext)].cellPrev = s;
  cells_[cell] = s;
  ++blocks_[BlockOf(p.slot, at.x, at.y)];
}

void Battlefield::UnlinkFromCell(std::int32_t s) {
  Spot& p = spots_[static_cast<std::size_t>(s)];
  Place& at = places_[static_cast<std::size_t>(s)];
  if (p.cell < 0) return;
  if (p.cellPrev >= 0)
    places_[static_cast<std::size_t>(p.cellPrev)].cellNext = at.cellNext;
  else
    cells_[static_cast<std::size_t>(p.cell)] = at.cellNext;
  if (at.cellNext >= 0) spots_[static_cast<std::size_t>(at.cellNext)].cellPrev = p.cellPrev;
  --blocks_[BlockOf(p.slot, at.x, at.y)];
  p.cell = p.cellPrev = at.cellNext = -1;
}

// Square cells over the spots' bounding box and a margin to walk into: of a quarter of the range
// where the spots crowd, coarser where they are few and far between, so that the grid never has
// many more cells than spots.
void Battlefield::MakeGrid() {
  std::int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
  for (std::size_t s = 0; s < spots_.size(); ++s)
    if (spots_[s].live) {
      const Place& p = places_[s];
      minX = std::min<std::int64_t>(minX, p.x), maxX = std::max<std::int64_t>(maxX, p.x);
      minY = std::min<std::int64_t>(minY, p.y), maxY = std::max<std::int64_t>(maxY, p.y);
    }
  if (minX > maxX) minX = maxX = minY = maxY = 0;
  const std::int64_t marginX = std::max<std::int64_t>(range_, (maxX - minX) / 4);
  const std::int64_t marginY = std::max<std::int64_t>(range_, (maxY - minY) / 4);
  minX -= marginX, maxX += marginX, minY -= marginY, maxY += marginY;
  // A power of two, so that a cell is found by shifts.
  int shift = 0;
  while ((std::int64_t{2} << shift) <= std::max<std::int32_t>(range_ / CellsPerRange, 1)) ++shift;
  auto span = [&](std::int64_t extent) { return (extent >> shift) + 1; };
  const std::int64_t most =
      std::min<std::int64_t>(std::max<std::int64_t>(4 * std::int64_t{liveSpots_}, 16), 1 << 21);
  const std::int64_t nations =
      std::max<std::int64_t>(static_cast<std::int64_t>(nations_.size()), 1);
  while (span(maxX - minX) * span(maxY - minY) * nations > most) ++shift;
  shift_ = shift;
  minX_ = minX;
  minY_ = minY;
  columns_ = span(maxX - minX);
  rows_ = span(maxY - minY);
  gridSpots_ = liveSpots_;
  cells_.assign(nations_.size() * static_cast<std::size_t>(columns_ * rows_), -1);
  blockColumns_ = (columns_ >> BlockShift) + 1;
  blockRows_ = (rows_ >> BlockShift) + 1;
  blocks_.assign(nations_.size() * static_cast<std::size_t>(blockColumns_ * blockRows_), 0);
  for (std::size_t s = 0; s < spots_.size(); ++s) {
    spots_[s].cell = -1;
    if (spots_[s].live) LinkInCell(static_cast<std::int32_t>(s));
  }
}

// The new spots into the grid, or a new grid when one falls outside it or the spots have so
// multiplied that its cells are too coarse for them.
void Battlefield::FitGrid() {
  bool remake = regrid_ || liveSpots_ > 2 * gridSpots_ + 64;
  regrid_ = false;
  for (std::int32_t s : newSpots_) {
    const Place& p = places_[static_cast<std::size_t>(s)];
    if (spots_[static_cast<std::size_t>(s)].live &&
        (p.x < minX_ || p.y < minY_ || ((std::int64_t{p.x} - minX_) >> shift_) >= columns_ ||
         ((std::int64_t{p.y} - minY_) >> shift_) >= rows_))
      remake = true;
  }
  if (remake) {
    MakeGrid();
  } else {
    for (std::int32_t s : newSpots_)
      if (spots_[static_cast<std::size_t>(s)].live && spots_[static_cast<std::size_t>(s)].cell < 0)
        LinkInCell(s);
  }
  newSpots_.clear();
}

// ---- A round ----------------------------------------------------------------------------------

void Battlefield::Round(std::vector<Unit>& units, std::int32_t range, std::vector<UnitId>& dead) {
  dead.clear();
  const std::size_t n = units.size();
  // When most units changed, making everything anew is cheaper than moving each; fewer units
  // than it knows can only be another world.
  if (range != range_ || 2 * touchedList_.size() > n || spotOf_.size() > n) fresh_ = true;
  if (++round_ == 0) {  // the stamps wrapped: clear them once
    for (Spot& p : spots_) p.queued = p.marked = 0;
    std::fill(hitAt_.begin(), hitAt_.end(), 0);
    round_ = 1;
  }
  if (fresh_) {
    fresh_ = false;
    range_ = range;
    spots_.clear();
    places_.clear();
    freeSpots_.clear();
    liveSpots_ = 0;
    engaged_.clear();
    nations_.clear();
    std::size_t size = 16;  // room for a spot for every unit: no growing on the way
    while (size < 2 * n + 2) size *= 2;
    table_.assign(size, Keyed{});
    cells_.clear();
    regrid_ = true;
    spotOf_.assign(n, -1);
    memberNext_.assign(n, -1);
    memberPrev_.assign(n, -1);
    touched_.assign(n, 1);
    touchedList_.resize(n);
    for (std::size_t i = 0; i < n; ++i) touchedList_[i] = static_cast<std::int32_t>(i);
  } else if (spotOf_.size() < n) {
    const std::size_t known = spotOf_.size();
    spotOf_.resize(n, -1);
    memberNext_.resize(n, -1);
    memberPrev_.resize(n, -1);
    for (std::size_t i = known; i < n; ++i) Touch(i);
  }

  // Every unit that may have changed leaves its spot and joins the one it stands on now.
  for (std::int32_t i : touchedList_) {
    touched_[static_cast<std::size_t>(i)] = 0;
    if (static_cast<std::size_t>(i) >= n) continue;
    const Unit& u = units[static_cast<std::size_t>(i)];
    const bool fighter = IsFighter(u);
    const std::int32_t old = spotOf_[static_cast<std::size_t>(i)];
    if (old >= 0) {
      const Place& o = places_[static_cast<std::size_t>(old)];
      if (fighter && o.x == u.x && o.y == u.y &&
          spots_[static_cast<std::size_t>(old)].nation == u.nation)
        continue;
      Leave(old, i);
    }
    if (!fighter) continue;
    const std::size_t slot = SlotOf(u.nation, u.x, u.y);
    const std::int32_t s = table_[slot].spot >= 0 ? table_[slot].spot : NewSpot(slot, u);
    Join(s, i);
  }
  touchedList_.clear();
  for (std::int32_t s : firstLeft_) {
    Spot& p = spots_[static_cast<std::size_t>(s)];
    std::int32_t& first = places_[static_cast<std::size_t>(s)].first;
    if (!p.live || p.count == 0 || spotOf_[static_cast<std::size_t>(first)] == s) continue;
    first = INT32_MAX;
    for (std::int32_t m = p.members; m >= 0; m = memberNext_[static_cast<std::size_t>(m)])
      first = std::min(first, m);
    Mark(s);
  }
  firstLeft_.clear();
  for (std::int32_t s : emptied_)
    if (spots_[static_cast<std::size_t>(s)].live && spots_[static_cast<std::size_t>(s)].count == 0)
      FreeSpot(s);
  emptied_.clear();
  FitGrid();

  // Who must look for its target again: the new spots, those whose target left or changed its
  // lowest unit, and those for which a new or changed spot may now be the nearest.
  if (4 * marked_.size() > static_cast<std::size_t>(liveSpots_)) {
    // Most of the field moved: looking round each changed spot would cost more than looking
    // again from every spot.
    for (std::size_t s = 0; s < spots_.size(); ++s)
      if (spots_[s].live) Queue(static_cast<std::int32_t>(s));
  } else {
    for (std::int32_t s : marked_)
      if (spots_[static_cast<std::size_t>(s)].live) {
        StrikersAgain(s);
        QueueThoseItDraws(s);
      }
  }
  marked_.clear();
  for (std::int32_t s : queue_) {
    if (!spots_[static_cast<std::size_t>(s)].live) continue;
    Search(s);
    const Spot& p = spots_[static_cast<std::size_t>(s)];
    for (std::int32_t m = p.members; m >= 0; m = memberNext_[static_cast<std::size_t>(m)])
      units[static_cast<std::size_t>(m)].engaged = p.target >= 0;
  }
  queue_.clear();
  for (std::int32_t i : joined_) {
    const std::int32_t s = spotOf_[static_cast<std::size_t>(i)];
    if (s >= 0)
      units[static_cast<std::size_t>(i)].engaged = spots_[static_cast<std::size_t>(s)].target >= 0;
  }
  joined_.clear();

  // Blows add up in 64 bits: thousands of strong units on one target pass 32.
  damage_.resize(n, 0);
  hitAt_.resize(n, 0);
  hit_.clear();
  for (std::int32_t s : engaged_) {
    const Spot& p = spots_[static_cast<std::size_t>(s)];
    std::int64_t blows = 0;
    for (std::int32_t m = p.members; m >= 0; m = memberNext_[static_cast<std::size_t>(m)]) {
      const Unit& u = units[static_cast<std::size_t>(m)];
      blows += u.attack + u.occupantAttack;
    }
    const std::size_t t = static_cast<std::size_t>(p.target);
    damage_[t] += blows;
    if (hitAt_[t] != round_) {
      hitAt_[t] = round_;
      hit_.push_back(p.target);
    }
  }
  for (std::int32_t t : hit_) {
    std::int64_t& blows = damage_[static_cast<std::size_t>(t)];
    if (blows == 0) continue;
    Unit& u = units[static_cast<std::size_t>(t)];
    const std::int64_t left = u.strength - blows;
    blows = 0;
    u.strength = static_cast<std::int32_t>(std::max<std::int64_t>(left, INT32_MIN));
    if (left <= 0) dead.push_back(u.id);
  }
  std::sort(dead.begin(), dead.end());
}

}  // namespace gamehost
