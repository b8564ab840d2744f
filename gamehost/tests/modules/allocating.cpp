// A test module that breaks the no-heap rule on purpose: one request in OnInit and one in each
// tick, so that a test sees the allocation counter count module code, at load and in a tick.
#include <stdlib.h>

#include "module_frame.h"

namespace {
// volatile: the compiler may drop a malloc/free pair whose block nobody reads.
void* volatile Block;

void AllocateOnce() {
  Block = malloc(32);
  free(Block);
}
}  // namespace

extern "C" void HOSTCALL OnInit(void) {
  AllocateOnce();
}

extern "C" void HOSTCALL ProcessScenary(void) {
  AllocateOnce();
}
