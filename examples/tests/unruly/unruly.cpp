// Logs from its tick, which a module must not do.
#include <stdio.h>

#include "module_frame.h"

extern "C" void HOSTCALL OnInit(void) {}

extern "C" void HOSTCALL ProcessScenary(void) {
  puts("unruly: a tick");
}
