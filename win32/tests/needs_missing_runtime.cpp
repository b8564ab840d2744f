// A module that imports from the C runtime DLL a function that it does not have, as a damaged
// import table does. A host must refuse to load it with one line, and must not crash.
#include "module_frame.h"

extern "C" void __cdecl NoSuchRuntimeFunction(void);

extern "C" void HOSTCALL OnInit(void) {
  ShowPage("#TEXT0");
  NoSuchRuntimeFunction();
}

extern "C" void HOSTCALL ProcessScenary(void) {}
