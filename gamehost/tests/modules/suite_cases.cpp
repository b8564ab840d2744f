// A test module for suites: what it does is chosen by the scenario's triggers. At tick 3 it
// declares victory (trigger 1) or defeat (2), writes through a null pointer (3), loops without
// end (4), or ends the process with exit(7) (5) or exit(0) (6); with trigger 7 it declares
// victory and then faults in a static destructor, while the host unloads it; with 8 it loops
// there without end.
#include <stdint.h>
#include <stdlib.h>

#include "module_frame.h"

namespace {

int32_t Ticks;
int32_t Chosen;
volatile int32_t* volatile Nowhere = nullptr;

struct FaultOnUnload {
  ~FaultOnUnload() {
    if (Chosen == 7) *Nowhere = 1;
    if (Chosen == 8)
      for (volatile int32_t spin = 0;; spin = spin + 1) {
      }
  }
} Unloading;

}  // namespace

extern "C" void HOSTCALL OnInit(void) {
  RegisterVar(&Ticks, sizeof Ticks);
}

extern "C" void HOSTCALL ProcessScenary(void) {
  if (++Ticks < 3) return;
  for (int32_t t = 1; t <= 8 && Chosen == 0; ++t)
    if (Trigg(t)) Chosen = t;
  switch (Chosen) {
    case 1:
    case 7:
    case 8:
      ShowVictory();
      break;
    case 2:
      LooseGame();
      break;
    case 3:
      *Nowhere = 1;
      break;
    case 4:
      for (volatile int32_t spin = 0;; spin = spin + 1) {
      }
    case 5:
      exit(7);
    case 6:
      exit(0);
  }
}
