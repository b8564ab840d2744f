// Fuzzes the scenario reader with any text: it refuses with one printable line or yields a world
// that plays. A small world is played on for a few ticks with its timeline, so that a value the
// reader lets through and the world's arithmetic cannot take shows up under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_checks.h"
#include "game/scenario.h"
#include "world/timeline_event.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  gamehost::Scenario scenario;
  std::string error;
  if (!gamehost::ParseScenario(text, "fuzz.toml", scenario, error)) {
    gamehost::fuzz::CheckOneLine(error);
    return 0;
  }
  if (scenario.units > 2000) return 0;  // the world's rules, not the reader, would take the time
  gamehost::World world = scenario.world;
  std::size_t next = 0;
  for (std::int64_t tick = 1; tick <= 40; ++tick) {
    while (next < scenario.timeline.size() && scenario.timeline[next].tick <= tick)
      if (!gamehost::ApplyEvent(world, scenario.timeline[next++])) return 0;
    world.Step();
  }
  return 0;
}
