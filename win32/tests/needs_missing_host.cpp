// A module that imports, besides a real host function, one that no host exports. A host must
// refuse to load it with one line that names the function, and must not crash.
#include "module_frame.h"

extern "C" void HOSTCALL NoSuchHostFunction(void);

extern "C" void HOSTCALL OnInit(void) {
  ShowPage("#TEXT0");
  NoSuchHostFunction();
}

extern "C" void HOSTCALL ProcessScenary(void) {}
