// A test module that imports a host function no host has: the loader must refuse it.
#include "module_frame.h"

extern "C" HOSTFN void HOSTCALL SummonReinforcements(int32_t count);

extern "C" void HOSTCALL OnInit(void) {
  SummonReinforcements(10);
}

extern "C" void HOSTCALL ProcessScenary(void) {}
