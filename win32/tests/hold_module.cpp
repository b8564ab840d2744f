// Holds a DLL as the running game holds its modules (loaded, so the system refuses to write it)
// until a file appears; the setup's tests install meanwhile.
//
//   hold_module.exe DLL HELD RELEASE   loads DLL, makes the file HELD, waits for RELEASE
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  HMODULE module = LoadLibraryW(argv[1]);
  if (!module) {
    std::fprintf(stderr, "hold_module: cannot load the DLL (error %lu)\n", GetLastError());
    return 1;
  }
  HANDLE held = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(held);
  while (GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES) Sleep(20);
  FreeLibrary(module);
  return 0;
}
