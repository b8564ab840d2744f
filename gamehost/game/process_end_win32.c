/* gamehost_watch.dll, beside gamehost.exe: the loader tells each DLL when the process ends, by
 * ExitProcess (which _exit calls) too, with a non-null reserved argument, and no handler of an
 * executable hears of that. The host gives this DLL the function to call then.
 *
 * The call comes under the loader's lock, after every other thread has been ended: it may
 * neither load a library nor wait for another thread. */
#include <windows.h>

static void (*volatile onProcessEnd)(void);

/* Null forgets it. */
__declspec(dllexport) void GamehostOnProcessEnd(void (*callback)(void)) {
  onProcessEnd = callback;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  void (*callback)(void) = onProcessEnd;
  /* Threads the host or a module starts need not stop here on their way. */
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  /* A null reserved argument is a FreeLibrary, not the end of the process. */
  if (reason == DLL_PROCESS_DETACH && reserved && callback) callback();
  return TRUE;
}
