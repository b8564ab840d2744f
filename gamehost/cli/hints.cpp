#include "cli/hints.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "boundary/escape.h"

namespace gamehost {

void AuthorHints::Shown(Host& host, const Scenario& scenario, const MissionEvent& e) {
  if (!scenario.textsListed ||
      (e.kind != MissionEvent::Kind::Page && e.kind != MissionEvent::Kind::Message) ||
      scenario.texts.count(e.key) || unknownKeys_ > MaxUnknownKeys || warnedKeys_.count(e.key))
    return;
  // A module that makes up a key a tick would flood the report: a few, then one line.
  if (++unknownKeys_ > MaxUnknownKeys)
    return host.Warn(
        "the module shows more keys that the scenario's [data] texts lack; only the "
        "first " +
        std::to_string(MaxUnknownKeys) + " are named");
  warnedKeys_.insert(e.key);
  host.Warn(std::string("the module shows ") + EventWord(e.kind) + " " + Quoted(e.key) +
            ", which the scenario's [data] texts lack");
}

void AuthorHints::LookAgain(const Session& session) {
  const Host& h = session.host;
  const World& w = h.world;
  if (registered_.size() < w.zones().size()) registered_.resize(w.zones().size(), false);
  // Zones the module registered since the last look.
  for (; refsSeen_ < h.filledRefs.size(); ++refsSeen_) {
    const RefValue v = ReadRef(h.filledRefs[refsSeen_]);
    if (v.kind != RefKind::Zone || v.index >= registered_.size() || registered_[v.index]) continue;
    registered_[v.index] = true;
    waiting_.push_back(v.index);
  }
  if (waiting_.empty()) return;
  // A unit walks at most its speed a tick: until the nearest can have reached a zone, or new
  // units appear, there is nothing to look at. That keeps the walk over the units rare.
  const std::int64_t tick = w.tick();
  if (tick < nextLook_ && w.units().size() == unitsSeen_) return;
  unitsSeen_ = w.units().size();
  std::int64_t fastest = 1;
  for (const Unit& u : w.units())
    if (u.alive) fastest = std::max<std::int64_t>(fastest, u.speed);
  std::int64_t nearest = INT64_MAX;  // map units from a unit to the edge of a waiting zone
  for (std::size_t k = 0; k < waiting_.size();) {
    const Zone& z = w.zones()[waiting_[k]];
    bool entered = false;
    std::int64_t gap = INT64_MAX;
    for (const Unit& u : w.units()) {
      if (!u.alive) continue;
      // The world's rule of who is in a zone, as its counts use it.
      if (InCircle(u, z.x, z.y, z.radius)) {
        entered = true;
        break;
      }
      const double dx = double(u.x) - z.x, dy = double(u.y) - z.y;
      gap = std::min(gap, static_cast<std::int64_t>(std::sqrt(dx * dx + dy * dy)) - z.radius);
    }
    if (entered) {
      waiting_[k] = waiting_.back();
      waiting_.pop_back();
    } else {
      nearest = std::min(nearest, gap);
      ++k;
    }
  }
  // A unit a step away is looked at again after that step; one rounding short, at once.
  nextLook_ =
      nearest == INT64_MAX ? INT64_MAX : tick + std::max<std::int64_t>(1, nearest / fastest);
}

std::vector<std::string> AuthorHints::Warnings(const Session& session) const {
  if (waiting_.empty()) return {};
  std::vector<std::uint32_t> never = waiting_;
  std::sort(never.begin(), never.end());
  std::string list;
  for (std::size_t k = 0; k < never.size(); ++k)
    list += (k == 0                  ? ""
             : k + 1 == never.size() ? " and "
                                     : ", ") +
            Quoted(session.host.world.zones()[never[k]].name);
  return {"the module registers zone" + std::string(never.size() == 1 ? " " : "s ") + list +
          ", which no unit ever entered"};
}

}  // namespace gamehost
