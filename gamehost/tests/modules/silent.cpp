// A test module that never calls the host: its transcript is empty.
#include "module_frame.h"

extern "C" void HOSTCALL OnInit(void) {}

extern "C" void HOSTCALL ProcessScenary(void) {}
