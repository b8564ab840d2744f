// Declares a host function of its own, as a module written for a newer host would.
#include "module_frame.h"

extern "C" HOSTFN void HOSTCALL SummonReinforcements(int32_t count);

extern "C" void HOSTCALL OnInit(void) {
  SummonReinforcements(10);
}

extern "C" void HOSTCALL ProcessScenary(void) {}
