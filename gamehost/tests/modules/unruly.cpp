// A test module that breaks the duties no symbol table shows, where the scenario's triggers say:
// from game time 3 on, in every tick, 211 asks for heap memory, 213 prints to stdout and 215
// spins for 20 ms (in three ticks only); 212 starts a thread once, at game time 3; 214 writes to
// stderr while it loads. Without them it keeps every duty.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <pthread.h>
#include <time.h>
#include <unistd.h>
#endif

#include "module_frame.h"

namespace {

HostObjectRef Army;
int32_t Breach = 0;
// volatile: the compiler may drop a malloc/free pair whose block nobody reads.
void* volatile Block;

#if defined(_WIN32)
DWORD WINAPI Idle(void*) {
  return 0;
}
void StartThread() {
  HANDLE thread = CreateThread(nullptr, 0, Idle, nullptr, 0, nullptr);
  if (thread) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
}
int64_t NowMicros() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return now.QuadPart * 1000000 / frequency.QuadPart;
}
void WriteToStderr(const char* text, unsigned n) {
  _write(2, text, n);
}
#else
void* Idle(void*) {
  return nullptr;
}
void StartThread() {
  pthread_t thread;
  if (pthread_create(&thread, nullptr, Idle, nullptr) == 0) pthread_join(thread, nullptr);
}
int64_t NowMicros() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000 + t.tv_nsec / 1000;
}
void WriteToStderr(const char* text, unsigned n) {
  write(2, text, n);
}
#endif

}  // namespace

extern "C" void HOSTCALL OnInit(void) {
  RegisterUnits(&Army, "Player0");
  for (int32_t t = 211; t <= 215; ++t)
    if (Trigg(t)) Breach = t;
  if (Breach == 214) WriteToStderr("unruly: loading\n", 16);
}

extern "C" void HOSTCALL ProcessScenary(void) {
  const int32_t time = GetGlobalTime();
  GetTotalAmount0(&Army);
  if (time < 3) return;
  if (Breach == 211) {
    Block = malloc(32);
    free(Block);
  } else if (Breach == 212 && time == 3) {
    StartThread();
  } else if (Breach == 213) {
    printf("unruly: tick at game time %d\n", time);
  } else if (Breach == 215 && time < 6) {
    const int64_t start = NowMicros();
    while (NowMicros() - start < 20000) {
    }
  }
}
