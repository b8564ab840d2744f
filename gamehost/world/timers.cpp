// Host timers: started, run out, reported once.
#include <algorithm>

#include "world/world.h"

namespace gamehost {

void World::RunTimer(std::int32_t timer, std::int32_t period) {
  if (timer < 0 || timer >= static_cast<std::int32_t>(s_.timers.size())) return;
  // Past the largest game time the timer never runs out (the sum would wrap round below it).
  const std::int64_t end = std::min<std::int64_t>(std::int64_t{s_.time} + period, INT32_MAX);
  s_.timers[static_cast<std::size_t>(timer)] = {true, false, static_cast<std::int32_t>(end)};
}

bool World::TimerRunOut(std::int32_t timer) const {
  if (timer < 0 || timer >= static_cast<std::int32_t>(s_.timers.size())) return false;
  const HostTimer& t = s_.timers[static_cast<std::size_t>(timer)];
  return t.running && s_.time >= t.end;
}

bool World::TimerRunOutFirst(std::int32_t timer) {
  if (!TimerRunOut(timer)) return false;
  HostTimer& t = s_.timers[static_cast<std::size_t>(timer)];
  if (t.reported) return false;
  t.reported = true;
  return true;
}

}  // namespace gamehost
