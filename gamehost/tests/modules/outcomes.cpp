// A test module that declares victory at tick 3 and on every later tick; with trigger 1 set it
// declares defeat in the same tick as well.
#include <stdint.h>

#include "module_frame.h"

namespace {
int32_t Ticks;
}  // namespace

extern "C" void HOSTCALL OnInit(void) {
  RegisterVar(&Ticks, sizeof Ticks);
}

extern "C" void HOSTCALL ProcessScenary(void) {
  if (++Ticks < 3) return;
  ShowPage("#WON");
  ShowVictory();
  if (Trigg(1)) LooseGame();
}
