// The load hook: the platform loader's call into the module once it is mapped and its imports
// are bound. It runs OnInit once, after every static constructor of the module.
#include "module_frame.h"

#if defined(_WIN32)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) OnInit();
  return TRUE;  // thread attach/detach and process detach do nothing and still succeed
}

#else

// A constructor without a priority lands in the plain .init_array, which the linker places after
// every prioritised one; static objects that register with the host carry an explicit
// init_priority, so they are built before this runs.
__attribute__((constructor)) static void ModuleLoadHook() {
  OnInit();
}

#endif
