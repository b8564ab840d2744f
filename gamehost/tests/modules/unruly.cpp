// A test module that breaks the duties no symbol table shows, where the scenario's triggers say:
// from game time 3 on, in every tick, 211 asks for heap memory, 213 prints to stdout and 215
// spins for 20 ms (in three ticks only); 212 starts a thread once, at game time 3; 214 writes to
// stderr while it loads. Without them it keeps every duty.
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "module_frame.h"

namespace {

HostObjectRef Army;
int32_t Breach = 0;
// volatile: the compiler may drop a malloc/free pair whose block nobody reads.
void* volatile Block;

void* Idle(void*) {
  return nullptr;
}

int64_t NowMicros() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000 + t.tv_nsec / 1000;
}

}  // namespace

extern "C" void HOSTCALL OnInit(void) {
  RegisterUnits(&Army, "Player0");
  for (int32_t t = 211; t <= 215; ++t)
    if (Trigg(t)) Breach = t;
  if (Breach == 214) write(2, "unruly: loading\n", 16);
}

extern "C" void HOSTCALL ProcessScenary(void) {
  const int32_t time = GetGlobalTime();
  GetTotalAmount0(&Army);
  if (time < 3) return;
  if (Breach == 211) {
    Block = malloc(32);
    free(Block);
  } else if (Breach == 212 && time == 3) {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, Idle, nullptr) == 0) pthread_join(thread, nullptr);
  } else if (Breach == 213) {
    printf("unruly: tick at game time %d\n", time);
  } else if (Breach == 215 && time < 6) {
    const int64_t start = NowMicros();
    while (NowMicros() - start < 20000) {
    }
  }
}
