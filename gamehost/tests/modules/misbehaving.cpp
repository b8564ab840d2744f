// A test module that ends or stops the game in the ways that escape a guard inside the game's
// process, at game time 150 of a tick, chosen by the scenario's triggers: 211 _exit(0), 212
// exit(0), 213 a static destructor that loops and 214 one that writes through null (both at
// unload), 215 resets SIGSEGV to its default and 216 ignores it before a null write, 217 blocks
// every signal and loops, 218 starts a thread that writes through null, 219 writes through null
// and 220 loops when it runs in a game loaded from a save (it counts its own ticks, unsaved),
// 221 stops its own process (SIGSTOP), out of reach of any handler. Windows has no signal mask
// and no SIGSTOP: 217 and 221 do nothing there.
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

#include "module_frame.h"

namespace {

HostObjectRef Army;
volatile int32_t* volatile Nowhere = nullptr;
volatile int32_t AtUnload = 0;
int32_t TicksSeen = 0;

void WriteThroughNull() {
  *Nowhere = 1;  // the fault
}

[[noreturn]] void Spin() {
  for (volatile int32_t spin = 0;; spin = spin + 1) {
  }
}

struct Unloading {
  ~Unloading() {
    if (AtUnload == 213) Spin();
    if (AtUnload == 214) WriteThroughNull();
  }
} TheUnloading;

#if defined(_WIN32)
DWORD WINAPI Faulting(LPVOID) {
  WriteThroughNull();
  return 0;
}

void FaultInAThread() {
  HANDLE thread = CreateThread(nullptr, 0, Faulting, nullptr, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
}
#else
void* Faulting(void*) {
  WriteThroughNull();
  return nullptr;
}

void FaultInAThread() {
  pthread_t thread;
  pthread_create(&thread, nullptr, Faulting, nullptr);
  pthread_join(thread, nullptr);
}

[[noreturn]] void SpinWithEverySignalBlocked() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  Spin();
}
#endif

void Misbehave(int32_t which) {
  switch (which) {
    case 211:
      _exit(0);
    case 212:
      exit(0);
    case 213:
    case 214:
      AtUnload = which;
      break;
    case 215:
      signal(SIGSEGV, SIG_DFL);
      WriteThroughNull();
      break;
    case 216:
      signal(SIGSEGV, SIG_IGN);
      WriteThroughNull();
      break;
    case 217:
#if !defined(_WIN32)
      SpinWithEverySignalBlocked();
#endif
      break;
    case 218:
      FaultInAThread();
      break;
    case 221:
#if !defined(_WIN32)
      raise(SIGSTOP);
#endif
      break;
  }
}

}  // namespace

extern "C" void HOSTCALL OnInit(void) {
  RegisterUnits(&Army, "Player0");
}

extern "C" void HOSTCALL ProcessScenary(void) {
  const int32_t time = GetGlobalTime();
  GetTotalAmount0(&Army);
  ++TicksSeen;
  if (time == 150)
    for (int32_t t = 211; t <= 221; ++t)
      if (Trigg(t)) Misbehave(t);
  // A game loaded from a save has seen fewer ticks than its time says.
  if (TicksSeen + 5 < time) {
    if (Trigg(219)) WriteThroughNull();
    if (Trigg(220)) Spin();
  }
}
