// A test module that shows one hostile key a tick, as a page and as a message, after it
// registered a zone of a hostile name (hostile_keys.h).
#include <stdint.h>

#include "hostile_keys.h"
#include "module_frame.h"

namespace {
HostObjectRef Zone;
int32_t Ticks;
}  // namespace

extern "C" void HOSTCALL OnInit(void) {
  RegisterVisibleZone(&Zone, hostile::Zone);
}

extern "C" void HOSTCALL ProcessScenary(void) {
  if (Ticks >= hostile::KeyCount) return;
  ShowPage(hostile::Keys[Ticks]);
  ShowCentralText(hostile::Keys[Ticks], 0);
  ++Ticks;
}
