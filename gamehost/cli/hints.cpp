#include "cli/hints.h"

#include <algorithm>

#include "game/session.h"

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

void AuthorHints::Look(const Session& session) {
  const Host& h = session.host;
  const World& w = h.world;
  if (registered_.size() < w.zones().size()) {
    registered_.resize(w.zones().size(), false);
    entered_.resize(w.zones().size(), false);
  }
  // Zones the module registered since the last look.
  for (; refsSeen_ < h.filledRefs.size(); ++refsSeen_) {
    const RefValue v = ReadRef(h.filledRefs[refsSeen_]);
    if (v.kind != RefKind::Zone || v.index >= registered_.size() || registered_[v.index]) continue;
    registered_[v.index] = true;
    waiting_.push_back(v.index);
  }
  // The world's own zone counts, which it keeps as units move: no walk over the units. The
  // game's nations are those of a friends mask, all below CachedNations.
  for (std::size_t k = 0; k < waiting_.size();) {
    bool entered = false;
    for (std::int32_t nation = 0; nation < CachedNations && !entered; ++nation)
      entered = w.CountInZone(static_cast<int>(waiting_[k]), nation) > 0;
    if (entered) {
      entered_[waiting_[k]] = true;
      waiting_[k] = waiting_.back();
      waiting_.pop_back();
    } else {
      ++k;
    }
  }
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
