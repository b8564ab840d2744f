// Hints for a module's author that need the whole course of a game: keys the scenario's
// [data] texts lack, and zones that the module registered but no unit ever entered.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "boundary/host.h"

namespace gamehost {

struct Scenario;
class Session;

class AuthorHints {
 public:
  // Each page or message as it is shown: one the scenario's texts lack is warned about at once,
  // through the host (each key once, MaxUnknownKeys at most).
  void Shown(Host& host, const Scenario& scenario, const MissionEvent& event);
  // After the load and after every tick: the registered zones that units are in.
  void Look(const Session& session);
  // At the end: the zones that the module registered and no unit ever entered.
  std::vector<std::string> Warnings(const Session& session) const;

  static constexpr std::size_t MaxUnknownKeys = 20;

 private:
  std::size_t unknownKeys_ = 0;
  std::set<std::string> warnedKeys_;
  std::size_t refsSeen_ = 0;            // of the host's filled references
  std::vector<bool> registered_;        // by zone index
  std::vector<std::uint32_t> waiting_;  // registered, not yet entered
  std::size_t unitsSeen_ = 0;           // the world's units at the last walk over them
  std::int64_t nextLook_ = 0;           // the first tick at which a unit can have entered a zone
};

}  // namespace gamehost
