// Each nation's selection: chosen, kept into groups and sent.
#include <map>

#include "world/world.h"

namespace gamehost {

// A nation met for the first time gets an empty selection here. Ids already selected keep their
// place and are not added twice.
std::int32_t World::Select(std::int32_t nation, const std::vector<UnitId>& chosen, bool add) {
  std::vector<UnitId>& selected = s_.selections[nation];
  if (!add) selected.clear();
  AppendAbsent(selected, chosen);
  return static_cast<std::int32_t>(selected.size());
}

const std::vector<UnitId>& World::Selection(std::int32_t nation) const {
  // Outlives the call, so a nation without a selection can still be given a reference.
  static const std::vector<UnitId> none;
  auto it = s_.selections.find(nation);
  return it == s_.selections.end() ? none : it->second;
}

void World::SelectGroup(int group, bool add) {
  // A group may mix nations, and each selection holds one nation's choice. A nation with no unit
  // in the group keeps its selection, even when add is false.
  std::map<std::int32_t, std::vector<UnitId>> byNation;
  for (UnitId id : s_.groups[static_cast<std::size_t>(group)].units)
    byNation[s_.units[static_cast<std::size_t>(id - 1)].nation].push_back(id);
  for (const auto& [nation, chosen] : byNation) Select(nation, chosen, add);
}

std::vector<UnitId> World::UnitsOfType(int type, std::int32_t nation, const Circle* within) const {
  std::vector<UnitId> out;
  for (const Unit& u : s_.units) {
    if (!u.alive || u.inside || u.type != type || u.nation != nation) continue;
    if (within && !InCircle(u, *within)) continue;
    out.push_back(u.id);
  }
  return out;
}

// The selection stays as it is; the group takes a copy of its ids, without duplicates.
std::int32_t World::SaveSelection(std::int32_t nation, int group, bool add) {
  std::vector<UnitId>& members = s_.groups[static_cast<std::size_t>(group)].units;
  if (!add) members.clear();
  AppendAbsent(members, s_.selections[nation]);
  return static_cast<std::int32_t>(members.size());
}

void World::SendSelection(std::int32_t nation, std::int32_t x, std::int32_t y) {
  auto it = s_.selections.find(nation);
  if (it == s_.selections.end()) return;
  // Order itself passes over buildings and units inside one.
  for (UnitId id : it->second) Order(s_.units[static_cast<std::size_t>(id - 1)], x, y);
}

}  // namespace gamehost
