// Hints for a module's author that need the whole course of a game: keys the scenario's
// [data] texts lack, and zones that the module registered but no unit ever entered.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "boundary/host.h"
#include "game/session.h"

namespace gamehost {

class AuthorHints {
 public:
  // Each page or message as it is shown: one the scenario's texts lack is warned about at once,
  // through the host (each key once, MaxUnknownKeys at most).
  void Shown(Host& host, const Scenario& scenario, const MissionEvent& event);
  // After the load and after every tick: the registered zones that units are in. Inline, as
  // it is called every tick and mostly has nothing to do.
  void Look(const Session& session) {
    const Host& h = session.host;
    if (h.filledRefs.size() == refsSeen_ &&
        (waiting_.empty() || (h.world.tick() < nextLook_ && h.world.units().size() == unitsSeen_)))
      return;
    LookAgain(session);
  }
  // At the end: the zones that the module registered and no unit ever entered.
  std::vector<std::string> Warnings(const Session& session) const;

  static constexpr std::size_t MaxUnknownKeys = 20;

 private:
  void LookAgain(const Session& session);
  std::size_t unknownKeys_ = 0;
  std::set<std::string> warnedKeys_;
  std::size_t refsSeen_ = 0;            // of the host's filled references
  std::vector<bool> registered_;        // by zone index
  std::vector<std::uint32_t> waiting_;  // registered, not yet entered
  std::size_t unitsSeen_ = 0;           // the world's units at the last walk over them
  std::int64_t nextLook_ = 0;           // the first tick at which a unit can have entered a zone
};

}  // namespace gamehost
