// A test module that faults or hangs where the scenario's triggers say: at game time 150 of a
// tick (trigger 201 a null write, 202 an illegal instruction, 203 a division by zero, 204 an
// abort, 205 a loop without host calls, 206 a loop of host calls), or while it loads (207 a
// null write, 208 a loop). Until then it asks the host a little each tick.
#include <stdint.h>
#include <stdlib.h>

#include "module_frame.h"

namespace {

HostObjectRef Army;
volatile int32_t* volatile Nowhere = nullptr;
volatile int32_t Zero = 0;

void Fault(int32_t which) {
  switch (which) {
    case 201:
    case 207:
      *Nowhere = 1;
      break;
    case 202:
      __builtin_trap();
    case 203:
      Zero = 100 / Zero;
      break;
    case 204:
      abort();
    case 205:
    case 208:
      for (volatile int32_t spin = 0;; spin = spin + 1) {
      }
    case 206:
      while (!Trigg(255)) {
      }
      break;
  }
}

int32_t Chosen(int32_t from, int32_t to) {
  for (int32_t t = from; t <= to; ++t)
    if (Trigg(t)) return t;
  return 0;
}

}  // namespace

extern "C" void HOSTCALL OnInit(void) {
  RegisterUnits(&Army, "Player0");
  Fault(Chosen(207, 208));
}

extern "C" void HOSTCALL ProcessScenary(void) {
  const int32_t time = GetGlobalTime();
  GetTotalAmount0(&Army);
  if (time == 150) Fault(Chosen(201, 206));
}
