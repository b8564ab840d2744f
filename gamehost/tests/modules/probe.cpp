// A test module that keeps state in registered variables: a tick count (4 bytes), a running
// sum (8 bytes) and its army reference saved whole (8 bytes, as mission7 saves its groups).
// Every tick shows both numbers, so a transcript tells whether a loaded game restored them.
// It also locks a unit type and grants an upgrade, which the host keeps in its saved world.
#include <stdint.h>

#include "module_frame.h"

namespace {
HostObjectRef Army;
HostObjectRef Horse;
int32_t TickCount;
int64_t RunningSum;
}  // namespace

extern "C" void HOSTCALL OnInit(void) {
  RegisterUnits(&Army, "Player0");
  RegisterVar(&TickCount, sizeof TickCount);
  RegisterVar(&RunningSum, sizeof RunningSum);
  RegisterVar(&Army, sizeof Army);
  RegisterUnitType(&Horse, "Horse");
  EnableUnit(1, &Horse, 0);
  InitialUpgrade("Player0", "Drill");
}

extern "C" void HOSTCALL ProcessScenary(void) {
  ++TickCount;
  RunningSum = (RunningSum * 3 + TickCount + GetTotalAmount0(&Army)) % 1000000007;
  ShowCentralText("#COUNT", TickCount);
  ShowCentralText("#SUM", static_cast<int32_t>(RunningSum));
}
