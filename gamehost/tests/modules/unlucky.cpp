// A test module whose luck is the seed's: the runtime's first draw decides, on tick 1, whether it
// faults (a draw divisible by 4, a null write), and otherwise whether it declares victory (odd) or
// defeat (even) at tick 3.
#include <stdint.h>
#include <stdlib.h>

#include "module_frame.h"

namespace {
int32_t Ticks, Draw;
volatile int32_t* volatile Nowhere = nullptr;
}  // namespace

extern "C" void HOSTCALL OnInit(void) {
  RegisterVar(&Ticks, sizeof Ticks);
  RegisterVar(&Draw, sizeof Draw);
}

extern "C" void HOSTCALL ProcessScenary(void) {
  if (++Ticks == 1) {
    Draw = rand();
    if (Draw % 4 == 0) *Nowhere = 1;
  }
  if (Ticks < 3) return;
  if (Draw % 2)
    ShowVictory();
  else
    LooseGame();
}
