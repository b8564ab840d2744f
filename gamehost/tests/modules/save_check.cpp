// A test module for saved games: it counts ticks in two variables and draws the runtime's random
// numbers, and shows all three each tick. Built twice: "remembering" registers both counters,
// "forgetful" (FORGET_ONE) forgets the second, so that a game loaded from a save shows it from 0.
#include <stdint.h>
#include <stdlib.h>

#include "module_frame.h"

namespace {
int32_t Ticks;
int32_t Shown;
}  // namespace

extern "C" void HOSTCALL OnInit(void) {
  RegisterVar(&Ticks, sizeof Ticks);
#if !defined(FORGET_ONE)
  RegisterVar(&Shown, sizeof Shown);
#endif
}

extern "C" void HOSTCALL ProcessScenary(void) {
  ++Ticks;
  if (Ticks % 7 == 0) ++Shown;
  ShowCentralText("#TICKS", Ticks);
  ShowCentralText("#SHOWN", Shown);
  ShowCentralText("#DRAW", rand() % 1000);
}
