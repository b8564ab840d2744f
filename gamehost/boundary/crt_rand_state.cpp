#include <cstdlib>

#include "boundary/crt_rand.h"

#if !defined(_WIN32)
extern "C" unsigned int gamehost_rand_state(void);
#endif

namespace gamehost {

namespace {
constexpr std::uint32_t Multiplier = 214013u, Increment = 2531011u;
constexpr int Output(std::uint32_t state) {
  return static_cast<int>((state >> 16) & 0x7FFF);
}
}  // namespace

#if defined(_WIN32)
// The module shares the runtime DLL's sequence, whose state that DLL does not export. Three
// draws show bits 16-30 of three states in a row, which leave one choice for bits 0-15 of the
// first; bit 31 never reaches a draw. srand() then puts the sequence back where it was.
std::uint32_t CrtRandState() {
  const int a = std::rand(), b = std::rand(), c = std::rand();
  std::uint32_t found = 1;
  for (std::uint32_t low = 0; low < 0x10000; ++low) {
    const std::uint32_t first = static_cast<std::uint32_t>(a) << 16 | low;
    const std::uint32_t second = first * Multiplier + Increment;
    const std::uint32_t third = second * Multiplier + Increment;
    if (Output(second) == b && Output(third) == c) {
      found = first;
      break;
    }
  }
  // The state before the first draw: undo one step (the multiplier's inverse modulo 2^32).
  std::uint32_t inverse = Multiplier;
  for (int i = 0; i < 5; ++i) inverse *= 2u - Multiplier * inverse;
  const std::uint32_t state = (found - Increment) * inverse;
  std::srand(state);
  return state;
}
#else
std::uint32_t CrtRandState() {
  static_assert(Output(1u * Multiplier + Increment) == 41,
                "the runtime's first draw after srand(1)");
  return gamehost_rand_state();
}
#endif

void SetCrtRandState(std::uint32_t state) {
  std::srand(state);
}

}  // namespace gamehost
