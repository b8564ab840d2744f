// A point record as a module builds it, for tests that pass one where a zone is expected.
#pragma once

#include <cstdint>
#include <cstring>

#include "host_api.h"

namespace gamehost::testing {

// Coordinates are cut to 16 bits, as a module writes them.
inline HostObjectRef PointRecord(int x, int y, int radius) {
  const HostPointRef point = {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                              HOST_POINT_TAG + static_cast<std::uint32_t>(radius)};
  HostObjectRef ref;
  std::memcpy(&ref, &point, sizeof ref);
  return ref;
}

}  // namespace gamehost::testing
