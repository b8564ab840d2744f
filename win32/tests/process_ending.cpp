// A test module that ends the Windows process in ways that run no exit handler, at game time 150
// of a tick, chosen by the scenario's triggers: 231 ExitProcess(3), and 232 _exit(4) when it
// runs in a game loaded from a save (it counts its own ticks, unsaved), as the copy that
// --check-saves loads.
#include <stdint.h>
#include <stdlib.h>
#include <windows.h>

#include "module_frame.h"

namespace {

HostObjectRef Army;
int32_t TicksSeen = 0;

}  // namespace

extern "C" void HOSTCALL OnInit(void) {
  RegisterUnits(&Army, "Player0");
}

extern "C" void HOSTCALL ProcessScenary(void) {
  const int32_t time = GetGlobalTime();
  GetTotalAmount0(&Army);
  ++TicksSeen;
  if (time == 150 && Trigg(231)) ExitProcess(3);
  // A game loaded from a save has seen fewer ticks than its time says.
  if (TicksSeen + 5 < time && Trigg(232)) _exit(4);
}
