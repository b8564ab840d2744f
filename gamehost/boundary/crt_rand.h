// The state of the C runtime's random sequence that the modules draw from: part of a saved game,
// so that a loaded game draws what the unbroken one would have.
#pragma once

#include <cstdint>

namespace gamehost {

std::uint32_t CrtRandState();
void SetCrtRandState(std::uint32_t state);

}  // namespace gamehost
