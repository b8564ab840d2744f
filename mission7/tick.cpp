// The tick of mission7: one call per game tick, driving the opponent through the host's timers.
#include "mission_state.h"
#include "module_frame.h"

extern "C" void HOSTCALL ProcessScenary(void) {}
