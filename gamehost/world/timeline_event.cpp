#include "world/timeline_event.h"

#include <optional>

namespace gamehost {

bool ApplyEvent(World& world, const TimelineEvent& e) {
  switch (e.action) {
    case TimelineEvent::Action::SetTrigger:
      world.SetTrigger(static_cast<std::size_t>(e.trigger), static_cast<std::uint8_t>(e.value));
      return true;
    case TimelineEvent::Action::Order: {
      int g = world.FindGroup(e.group);
      if (g < 0) return true;  // a loaded game's map may lack the group that the timeline names
      // The group keeps its shape: its centre heads for the point.
      if (const std::optional<Point> c = world.Centre(g))
        world.ShiftGroup(g, std::int64_t{e.x} - c->x, std::int64_t{e.y} - c->y);
      return true;
    }
    case TimelineEvent::Action::Remove: {
      int g = world.FindGroup(e.group);
      if (g < 0) return true;
      // The most recently joined units leave first.
      for (std::int32_t i = 0; i < e.count && !world.groups()[g].units.empty(); ++i)
        world.Kill(world.groups()[g].units.back());
      return true;
    }
    case TimelineEvent::Action::Add: {
      int g = world.FindGroup(e.group);
      if (g < 0) return true;
      for (const UnitBatch& b : e.units) PlaceUnits(world, b, world.groups()[g].nation, g);
      return true;
    }
    case TimelineEvent::Action::Stop:
      return false;
  }
  return true;
}

}  // namespace gamehost
