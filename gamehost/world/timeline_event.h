// A scenario's timeline: events that change the world at the start of a tick, whatever the
// module does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "world/unit_placement.h"
#include "world/world.h"

namespace gamehost {

struct TimelineEvent {
  enum class Action { SetTrigger, Order, Remove, Add, Stop };
  Action action = Action::Stop;
  std::int64_t tick = 0;  // applied at the start of this tick, before the module's call
  std::string group;
  std::int32_t trigger = 0, value = 1;
  std::string zone;  // an order's destination, or empty for (x, y)
  std::int32_t x = 0, y = 0;
  std::int32_t count = 0;        // units removed
  std::vector<UnitBatch> units;  // added
};

// Applies one timeline event to the world; false for a stop.
bool ApplyEvent(World& world, const TimelineEvent& event);

}  // namespace gamehost
