#include "game/crash_guard.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "boundary/host.h"
#include "boundary/host_call.h"
#include "boundary/recent_calls.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace gamehost {

namespace {

// What module code is running. Written by the main thread on every call into the module, read
// by the handlers and the watchdog: plain stores, no locks.
Host* volatile g_host = nullptr;
const char* volatile g_module = "";
const char* volatile g_export = "";
std::atomic<bool> g_inside{false};
std::atomic<bool> g_reporting{false};  // a report has begun: the watchdog lets it finish
std::atomic<std::uint64_t> g_entries{0};
std::uint64_t g_entriesMain = 0;  // the main thread's own count, stored into g_entries

bool g_installed = false;
int g_limit = 0;
char g_lastWords[512] = {};

void WriteErr(const char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0) {
#if defined(_WIN32)
    int written = _write(2, text, static_cast<unsigned>(n));
#else
    ssize_t written = write(2, text, n);
#endif
    if (written <= 0) return;
    text += written;
    n -= static_cast<std::size_t>(written);
  }
}

// Where module code was when it was stopped: "in ProcessScenary at tick 151, game time 150".
void Where(char* out, std::size_t size, const char* preposition) {
  Host* host = g_host;
  const long long tick = host ? static_cast<long long>(host->currentTick) : 0;
  const int time = host ? host->world.time() : 0;
  if (tick == 0)
    std::snprintf(out, size, "%s %s while the module loads, game time %d", preposition, g_export,
                  time);
  else
    std::snprintf(out, size, "%s %s at tick %lld, game time %d", preposition, g_export, tick, time);
  if (host && HostCallDepth() > 0 && host->callName) {
    std::size_t used = std::strlen(out);
    std::snprintf(out + used, size - used, ", inside host function %s", host->callName);
  }
}

// The report, the flushed transcript and the exit: no allocation, so that a fault in the middle
// of the heap's work cannot stop it.
[[noreturn]] void ReportAndExit(const char* headline, int code) {
  g_reporting = true;
  WriteErr(headline);
  std::size_t next = 0;
  const RecentCall* ring = RecentCalls(next);
  bool any = false, bare = false;
  for (std::size_t i = 0; i < RecentCallCount; ++i) {
    any = any || ring[i].name;
    bare = bare || (ring[i].name && RecentLine(ring[i]).empty());
  }
  if (any) {
    WriteErr(bare ? "gamehost: its last host calls, oldest first (--trace shows their arguments):\n"
                  : "gamehost: its last host calls, oldest first:\n");
    for (std::size_t k = 0; k < RecentCallCount; ++k) {
      const RecentCall& c = ring[(next + k) % RecentCallCount];
      if (!c.name) continue;
      char line[256];
      const std::string_view text = RecentLine(c);
      if (!text.empty())
        std::snprintf(line, sizeof line, "  %.*s\n", static_cast<int>(text.size()), text.data());
      else if (c.tick == 0)
        std::snprintf(line, sizeof line, "  load %s\n", c.name);
      else
        std::snprintf(line, sizeof line, "  %lld %s\n", static_cast<long long>(c.tick), c.name);
      WriteErr(line);
    }
  } else {
    WriteErr("gamehost: it made no host call before\n");
  }
  if (Host* host = g_host) host->transcript.Flush();
  std::fflush(stdout);
  if (g_lastWords[0]) WriteErr(g_lastWords);
#if defined(_WIN32)
  // Not ExitProcess: a stopped thread may hold the loader's lock, which the DLLs' detach needs.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
#endif
  _exit(code);
}

// How many of the watchdog's wake-ups, period milliseconds apart, a call must span before it
// is called hung. The clock alone is not enough: when the whole host stands still (a busy
// machine, a stopped process), the clock runs on, but neither thread does, and on waking the
// watchdog would charge the pause to the call in progress.
int LimitWakes(long periodMs) {
  return static_cast<int>(static_cast<long>(g_limit) * 1000 / (periodMs > 0 ? periodMs : 1));
}

[[noreturn]] void Crashed(const char* fault) {
  char where[200], headline[512];
  Where(where, sizeof where, "in");
  std::snprintf(headline, sizeof headline, "gamehost: module %s crashed %s: %s\n", g_module, where,
                fault);
  ReportAndExit(headline, ExitCrash);
}

[[noreturn]] void Hung() {
  char where[200], headline[512];
  Where(where, sizeof where, "from");
  std::snprintf(headline, sizeof headline,
                "gamehost: module %s did not return %s within %d second%s (--call-limit)\n",
                g_module, where, g_limit, g_limit == 1 ? "" : "s");
  ReportAndExit(headline, ExitHang);
}

#if defined(_WIN32)

const char* ExceptionName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      return "access violation";
    case EXCEPTION_IN_PAGE_ERROR:
      return "page read error";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
      return "illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION:
      return "privileged instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      return "integer division by zero";
    case EXCEPTION_INT_OVERFLOW:
      return "integer overflow";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
      return "floating-point division by zero";
    case EXCEPTION_STACK_OVERFLOW:
      return "stack overflow";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
      return "array bounds exceeded";
    case EXCEPTION_DATATYPE_MISALIGNMENT:
      return "misaligned data";
    case EXCEPTION_BREAKPOINT:
      return "breakpoint";
    default:
      return nullptr;
  }
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  const char* name = ExceptionName(code);
  if (!name || !g_inside.load(std::memory_order_relaxed)) return EXCEPTION_CONTINUE_SEARCH;
  char fault[96];
  std::snprintf(fault, sizeof fault, "%s (exception 0x%08lX)", name,
                static_cast<unsigned long>(code));
  Crashed(fault);
}

void OnAbort(int) {
  if (g_inside.load(std::memory_order_relaxed)) Crashed("abort (SIGABRT)");
  std::signal(SIGABRT, SIG_DFL);
  std::raise(SIGABRT);
}

PVOID g_vectored = nullptr;
void (*g_previousAbort)(int) = nullptr;
HANDLE g_mainThread = nullptr;
HANDLE g_stop = nullptr;
HANDLE g_started = nullptr;
HANDLE g_watchdog = nullptr;

// Stops the main thread where module code runs, not inside a host call, whose locks the report
// may need; a host call that never returns is stopped where it is after a while.
void SuspendMain() {
  for (int tries = 0; tries < 2000; ++tries) {
    SuspendThread(g_mainThread);
    if (HostCallDepth() == 0) return;
    ResumeThread(g_mainThread);
    Sleep(1);
  }
  SuspendThread(g_mainThread);
}

DWORD WINAPI Watchdog(LPVOID) {
  SetEvent(g_started);
  const DWORD period = static_cast<DWORD>(g_limit * 1000 / 10 < 100 ? g_limit * 1000 / 10 : 100);
  std::uint64_t watched = 0;
  ULONGLONG since = 0;
  int wakes = 0;
  while (WaitForSingleObject(g_stop, period) == WAIT_TIMEOUT) {
    if (!g_inside.load(std::memory_order_relaxed) || g_reporting) {
      watched = 0;
      continue;
    }
    const std::uint64_t entry = g_entries.load(std::memory_order_relaxed);
    const ULONGLONG now = GetTickCount64();
    if (entry != watched) {
      watched = entry;
      since = now;
      wakes = 0;
    } else if (++wakes >= LimitWakes(period) &&
               now - since >= static_cast<ULONGLONG>(g_limit) * 1000) {
      SuspendMain();
      Hung();
    }
  }
  return 0;
}

void Install() {
  g_vectored = AddVectoredExceptionHandler(1, OnException);
  g_previousAbort = std::signal(SIGABRT, OnAbort);
  if (g_limit > 0) {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_mainThread, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    g_stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_watchdog = CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr);
    // A new thread starts by telling the loaded DLLs, under the loader's lock. Were the module
    // to be loaded before, its endless load hook would hold that lock and the watchdog never run.
    WaitForSingleObject(g_started, INFINITE);
    CloseHandle(g_started);
    g_started = nullptr;
  }
}

void Uninstall() {
  if (g_watchdog) {
    SetEvent(g_stop);
    WaitForSingleObject(g_watchdog, INFINITE);
    CloseHandle(g_watchdog);
    CloseHandle(g_stop);
    CloseHandle(g_mainThread);
    g_watchdog = g_stop = g_mainThread = nullptr;
  }
  if (g_vectored) RemoveVectoredExceptionHandler(g_vectored);
  g_vectored = nullptr;
  std::signal(SIGABRT, g_previousAbort ? g_previousAbort : SIG_DFL);
}

#else

constexpr int Faults[] = {SIGSEGV, SIGILL, SIGFPE, SIGBUS, SIGABRT};
constexpr int HangSignal = SIGUSR1;
struct sigaction g_previous[sizeof Faults / sizeof Faults[0] + 1];
alignas(16) char g_altStack[64 * 1024];  // a module that overflows its stack faults on it
stack_t g_previousStack;

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "segmentation fault (SIGSEGV)";
    case SIGILL:
      return "illegal instruction (SIGILL)";
    case SIGFPE:
      return "arithmetic fault, such as a division by zero (SIGFPE)";
    case SIGBUS:
      return "bus error (SIGBUS)";
    case SIGABRT:
      return "abort (SIGABRT)";
    default:
      return "signal";
  }
}

std::atomic<bool> g_hangFired{false};

void OnSignal(int sig, siginfo_t*, void*) {
  if (sig == HangSignal) {
    if (g_hangFired.load()) Hung();
    return;
  }
  if (g_inside.load(std::memory_order_relaxed)) Crashed(SignalName(sig));
  // The host's own fault: as if no guard were there.
  signal(sig, SIG_DFL);
  raise(sig);
}

pthread_t g_mainThread;
std::thread g_watchdog;
std::mutex g_mutex;
std::condition_variable g_wake;
bool g_stopping = false;

void Watchdog() {
  const auto period = std::chrono::milliseconds(g_limit * 1000 / 10 < 100 ? g_limit * 100 : 100);
  std::uint64_t watched = 0;
  auto since = std::chrono::steady_clock::now();
  int wakes = 0;
  std::unique_lock<std::mutex> lock(g_mutex);
  while (!g_wake.wait_for(lock, period, [] { return g_stopping; })) {
    if (!g_inside.load(std::memory_order_relaxed) || g_reporting) {
      watched = 0;
      continue;
    }
    const std::uint64_t entry = g_entries.load(std::memory_order_relaxed);
    const auto now = std::chrono::steady_clock::now();
    if (entry != watched) {
      watched = entry;
      since = now;
      wakes = 0;
    } else if (++wakes >= LimitWakes(static_cast<long>(period.count())) &&
               now - since >= std::chrono::seconds(g_limit)) {
      // The main thread reports, from where it is; if it cannot, this thread ends the process.
      g_hangFired = true;
      pthread_kill(g_mainThread, HangSignal);
      if (g_wake.wait_for(lock, std::chrono::seconds(3), [] { return g_stopping; })) return;
      WriteErr("gamehost: a call into the module did not return, and the host could not stop it\n");
      _exit(ExitHang);
    }
  }
}

void Install() {
  stack_t alt{};
  alt.ss_sp = g_altStack;
  alt.ss_size = sizeof g_altStack;
  sigaltstack(&alt, &g_previousStack);
  struct sigaction action {};
  action.sa_sigaction = OnSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  std::size_t i = 0;
  for (int sig : Faults) sigaction(sig, &action, &g_previous[i++]);
  sigaction(HangSignal, &action, &g_previous[i]);
  if (g_limit > 0) {
    g_mainThread = pthread_self();
    g_stopping = false;
    g_hangFired = false;
    g_watchdog = std::thread(Watchdog);
  }
}

void Uninstall() {
  if (g_watchdog.joinable()) {
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_stopping = true;
    }
    g_wake.notify_all();
    g_watchdog.join();
  }
  std::size_t i = 0;
  for (int sig : Faults) sigaction(sig, &g_previous[i++], nullptr);
  sigaction(HangSignal, &g_previous[i], nullptr);
  sigaltstack(&g_previousStack, nullptr);
}

#endif

}  // namespace

CrashGuard::CrashGuard(int limitSeconds) {
  if (g_installed) return;
  g_installed = true;
  g_limit = limitSeconds;
  g_lastWords[0] = '\0';
  Install();
}

CrashGuard::~CrashGuard() {
  if (!g_installed) return;
  Uninstall();
  g_installed = false;
}

void CrashGuard::SetLastWords(const char* text) {
  std::snprintf(g_lastWords, sizeof g_lastWords, "%s", text);
}

void EnterModule(Host* host, const char* module, const char* exportName) {
  g_host = host;
  g_module = module;
  g_export = exportName;
  g_entries.store(++g_entriesMain, std::memory_order_relaxed);
  g_inside.store(true, std::memory_order_relaxed);
}

void LeaveModule() {
  g_inside.store(false, std::memory_order_relaxed);
}

}  // namespace gamehost
