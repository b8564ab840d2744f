#include "game/crash_guard.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "boundary/host.h"
#include "boundary/host_call.h"
#include "boundary/recent_calls.h"
#include "game/crash_state.h"
#include "game/fault_location.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace gamehost {

const char* const UnloadingModule = "the unload";

namespace detail {
GuardState guardState;
}  // namespace detail

namespace {

using detail::guardState;

// What module code is running. Written by the main thread on every call into the module, read
// by the handlers and the watchdog: plain stores, no locks.
Host* volatile g_host = nullptr;
Host* volatile g_mainGame = nullptr;
const char* g_moduleCopied = nullptr;  // the name guardState.module holds
std::uint64_t g_entriesMain = 0;       // the main thread's own count, stored into entries

bool g_installed = false;
int g_limit = 0;

// How many of the watchdog's wake-ups, period milliseconds apart, a call must span before it
// is called hung. The clock alone is not enough: when the whole host stands still (a busy
// machine, a stopped process), the clock runs on, but neither thread does, and on waking the
// watchdog would charge the pause to the call in progress.
int LimitWakes(long periodMs) {
  return static_cast<int>(static_cast<long>(g_limit) * 1000 / (periodMs > 0 ? periodMs : 1));
}

// One write may take just a part of the text, so it goes on from where the last one stopped. An
// error ends the output silently, as there is nowhere left to report it.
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

void Copy(char* to, std::size_t size, const char* from) {
  std::snprintf(to, size, "%s", from ? from : "");
}

// "module faulty" or "module faulty (the copy loaded from ...)".
void Who(char* out, std::size_t size) {
  if (guardState.label[0])
    std::snprintf(out, size, "module %s (%s)", guardState.module, guardState.label);
  else
    std::snprintf(out, size, "module %s", guardState.module);
}

// Where module code was when it was stopped: "in ProcessScenary at tick 151, game time 150".
void Where(char* out, std::size_t size, const char* preposition, const char* callName) {
  const long long tick = guardState.tick;
  const int time = guardState.time;
  const char* exportName = guardState.exportName;
  if (exportName == UnloadingModule)
    std::snprintf(out, size,
                  "while it unloads (its static destructors), after tick %lld, game time %d", tick,
                  time);
  else if (tick == 0)
    std::snprintf(out, size, "%s %s while the module loads, game time %d", preposition, exportName,
                  time);
  else
    std::snprintf(out, size, "%s %s at tick %lld, game time %d", preposition, exportName, tick,
                  time);
  if (callName) {
    std::size_t used = std::strlen(out);
    std::snprintf(out + used, size - used, ", inside host function %s", callName);
  }
}

// The host function the module is inside, if any: the newest recent call while one is open.
const char* OpenHostCall() {
  if (HostCallDepth() == 0) return nullptr;
  std::size_t next = 0;
  const RecentCall* ring = RecentCalls(next);
  return ring[(next + RecentCallCount - 1) % RecentCallCount].name;
}

// The line of a recent call as the report can read it: a watcher sees the ring, but not the
// game's transcript block that a line may still stand in.
std::string_view ReadableLine(const RecentCall& call, bool inWatcher) {
  return inWatcher && call.block ? std::string_view() : RecentLine(call);
}

void WriteRecentCalls(bool inWatcher) {
  std::size_t next = 0;
  const RecentCall* ring = RecentCalls(next);
  bool any = false, bare = false;
  for (std::size_t i = 0; i < RecentCallCount; ++i) {
    any = any || ring[i].name;
    bare = bare || (ring[i].name && ReadableLine(ring[i], inWatcher).empty());
  }
  if (!any) return WriteErr("gamehost: it made no host call before\n");
  WriteErr(bare ? "gamehost: its last host calls, oldest first (--trace shows their arguments):\n"
                : "gamehost: its last host calls, oldest first:\n");
  for (std::size_t k = 0; k < RecentCallCount; ++k) {
    const RecentCall& c = ring[(next + k) % RecentCallCount];
    if (!c.name) continue;
    char line[256];
    const std::string_view text = ReadableLine(c, inWatcher);
    if (!text.empty())
      std::snprintf(line, sizeof line, "  %.*s\n", static_cast<int>(text.size()), text.data());
    else if (c.tick == 0)
      std::snprintf(line, sizeof line, "  load %s\n", c.name);
    else
      std::snprintf(line, sizeof line, "  %lld %s\n", static_cast<long long>(c.tick), c.name);
    WriteErr(line);
  }
}

void RemoveLeftovers() {
  if (guardState.removeFile[0]) std::remove(guardState.removeFile);
#if defined(_WIN32)
  if (guardState.removeFolder[0]) RemoveDirectoryA(guardState.removeFolder);
#else
  if (guardState.removeFolder[0]) rmdir(guardState.removeFolder);
#endif
  guardState.removeFile[0] = guardState.removeFolder[0] = '\0';
}

// The lines after the calls: where the fault was (symbols come from the file, so a watcher
// reads them, not the stopped process), how to stop there under a debugger, the last words.
void WriteEnding(bool symbols) {
  if (guardState.faultKnown) {
    std::string line = std::string(guardState.stopped ? "gamehost: it was stopped "
                                                      : "gamehost: the fault lies ") +
                       (symbols ? DescribeCodeAddress(guardState.faultFile, guardState.faultOffset)
                                : BareCodeAddress(guardState.faultFile, guardState.faultOffset,
                                                  guardState.faultBase)) +
                       "\n";
    WriteErr(line.c_str());
  }
  if (guardState.command[0] && !guardState.label[0]) {
    char line[2300];
    if (guardState.tick > 0 && guardState.exportName != UnloadingModule)
      std::snprintf(line, sizeof line,
                    "gamehost: to stop just before that call under a debugger: gdb --args %s "
                    "--break-at %lld\n",
                    guardState.command, static_cast<long long>(guardState.tick));
    else
      std::snprintf(line, sizeof line,
                    "gamehost: to reproduce it under a debugger: gdb --args %s\n",
                    guardState.command);
    WriteErr(line);
  }
  if (guardState.lastWords[0]) WriteErr(guardState.lastWords);
}

// The report, the flushed transcript and the exit: no allocation before the transcript is on
// disk, so that a fault in the middle of the heap's work cannot stop it.
[[noreturn]] void ReportAndExit(const char* headline, int code) {
  guardState.reported = 1;
  WriteErr(headline);
  WriteRecentCalls(false);
  Host* flushed = g_mainGame ? g_mainGame : g_host;
  if (flushed) flushed->transcript.Flush();
  std::fflush(stdout);
  // A watcher reads the symbols from the module file, then removes what is left; alone, the
  // offset is all.
  if (!guardState.watched) {
    RemoveLeftovers();
    WriteEnding(false);
  }
#if defined(_WIN32)
  // Not ExitProcess: a stopped thread may hold the loader's lock, which the DLLs' detach needs.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
#endif
  _exit(code);
}

[[noreturn]] void Crashed(const char* fault) {
  char who[400], where[200], headline[1024];
  Who(who, sizeof who);
  Where(where, sizeof where, "in", OpenHostCall());
  std::snprintf(headline, sizeof headline, "gamehost: %s crashed %s: %s\n", who, where, fault);
  ReportAndExit(headline, ExitCrash);
}

// A thread the module started faulted: what the game's own thread did is no part of it.
[[noreturn]] void CrashedInThread(const char* fault) {
  char who[400], headline[1024];
  Who(who, sizeof who);
  std::snprintf(headline, sizeof headline,
                "gamehost: a thread that %s started crashed: %s (the game was at tick %lld, game "
                "time %d)\n",
                who, fault, static_cast<long long>(guardState.tick), guardState.time);
  ReportAndExit(headline, ExitCrash);
}

[[noreturn]] void Hung() {
  char who[400], where[200], headline[1024];
  Who(who, sizeof who);
  Where(where, sizeof where, "from", OpenHostCall());
  std::snprintf(headline, sizeof headline,
                "gamehost: %s did not return %s within %d second%s (--call-limit)%s\n", who, where,
                g_limit, g_limit == 1 ? "" : "s",
                guardState.stopTried ? "; it had blocked the signal that stops it" : "");
  ReportAndExit(headline, ExitHang);
}

// The module called exit(): the runtime runs its exit handlers, this one first.
void OnExit() {
  if (!g_installed || !guardState.inside.load(std::memory_order_relaxed)) return;
  char who[400], where[200], headline[1024];
  Who(who, sizeof who);
  Where(where, sizeof where, "in", OpenHostCall());
  std::snprintf(headline, sizeof headline, "gamehost: %s ended the process with exit() %s\n", who,
                where);
  ReportAndExit(headline, ExitCrash);
}

void RecordFault(const void* address) {
#if defined(_WIN32)
  // No call that takes the loader's lock, which a thread stopped in a load hook or at unload
  // holds: the image's base from its mapping, its name from its own export table.
  MEMORY_BASIC_INFORMATION region{};
  if (!VirtualQuery(address, &region, sizeof region) || region.Type != MEM_IMAGE) return;
  const auto* base = static_cast<const unsigned char*>(region.AllocationBase);
  guardState.faultBase = reinterpret_cast<std::uintptr_t>(base);
  guardState.faultOffset = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address) -
                                                      reinterpret_cast<std::uintptr_t>(base));
  Copy(guardState.faultFile, sizeof guardState.faultFile, ImageName(base));
#else
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname || !info.dli_fbase) return;
  guardState.faultBase = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
  guardState.faultOffset = static_cast<std::uint64_t>(
      reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
  Copy(guardState.faultFile, sizeof guardState.faultFile, info.dli_fname);
#endif
  guardState.faultKnown = 1;
}

bool OnGameThread();

#if defined(_WIN32)

// Null means "not a fault for the guard". A vectored handler also sees exceptions that are part of
// normal running, such as C++ throws, and those have to pass through.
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

DWORD g_mainThreadId = 0, g_watchdogThreadId = 0;

bool OnGameThread() {
  const DWORD id = GetCurrentThreadId();
  return id == g_mainThreadId || id == g_watchdogThreadId;
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  const char* name = ExceptionName(code);
  if (!name) return EXCEPTION_CONTINUE_SEARCH;
  const bool moduleThread = !OnGameThread();
  if (!moduleThread && !guardState.inside.load(std::memory_order_relaxed))
    return EXCEPTION_CONTINUE_SEARCH;
  char fault[96];
  std::snprintf(fault, sizeof fault, "%s (exception 0x%08lX)", name,
                static_cast<unsigned long>(code));
  RecordFault(info->ExceptionRecord->ExceptionAddress);
  if (moduleThread) CrashedInThread(fault);
  Crashed(fault);
}

void OnAbort(int) {
  if (guardState.inside.load(std::memory_order_relaxed)) Crashed("abort (SIGABRT)");
  std::signal(SIGABRT, SIG_DFL);
  std::raise(SIGABRT);
}

HANDLE g_watchdog = nullptr;

// The module ended the process with _exit() or ExitProcess(), which run no exit handler: the
// host's DLL (game/process_end_win32.c) calls this from the loader's detach, every other thread
// ended and the host's data intact. The status the module gave is the one the watchdog was
// ended with; without a watchdog it is not known.
void OnProcessEnd() {
  if (!g_installed || !guardState.inside.load(std::memory_order_relaxed) || guardState.reported)
    return;
  char who[400], where[200], status[48] = "", headline[1024];
  Who(who, sizeof who);
  Where(where, sizeof where, "in", OpenHostCall());
  DWORD code = STILL_ACTIVE;
  if (g_watchdog && GetExitCodeThread(g_watchdog, &code) && code != STILL_ACTIVE)
    std::snprintf(status, sizeof status, ", with status %lu", static_cast<unsigned long>(code));
  std::snprintf(headline, sizeof headline,
                "gamehost: %s ended the process %s: it called _exit() or the like%s\n", who, where,
                status);
  ReportAndExit(headline, ExitCrash);
}

using ProcessEndHook = void (*)(void (*)());

// The hook of gamehost_watch.dll, loaded from the executable's folder before any module, so
// that the loader tells it after the module; null without the DLL.
ProcessEndHook LoadProcessEndHook() {
  static const ProcessEndHook hook = []() -> ProcessEndHook {
    wchar_t path[MAX_PATH + 32];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    while (n > 0 && path[n - 1] != L'\\' && path[n - 1] != L'/') --n;
    std::wcscpy(path + n, L"gamehost_watch.dll");
    HMODULE dll = LoadLibraryW(path);
    if (!dll) return nullptr;
    return reinterpret_cast<ProcessEndHook>(
        reinterpret_cast<void*>(GetProcAddress(dll, "GamehostOnProcessEnd")));
  }();
  return hook;
}

PVOID g_vectored = nullptr;
void (*g_previousAbort)(int) = nullptr;
HANDLE g_mainThread = nullptr;
HANDLE g_stop = nullptr;
HANDLE g_started = nullptr;

// Stops the main thread where module code runs, not inside a host call, whose locks the report
// may need; a host call that never returns is stopped where it is after a while.
void SuspendMain() {
  // The depth is read while the thread is stopped, so it cannot change before the decision. Within
  // a host call the thread is let go for a millisecond and tried again, 2000 times, so for at
  // least two seconds. On return the main thread stays suspended.
  for (int tries = 0; tries < 2000; ++tries) {
    SuspendThread(g_mainThread);
    if (HostCallDepth() == 0) return;
    ResumeThread(g_mainThread);
    Sleep(1);
  }
  SuspendThread(g_mainThread);
}

// Where the stopped main thread was, for the report of a hang.
void RecordMainThreadPlace() {
  CONTEXT context{};
  context.ContextFlags = CONTEXT_CONTROL;
  if (!GetThreadContext(g_mainThread, &context)) return;
#if defined(_M_IX86) || defined(__i386__)
  RecordFault(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(context.Eip)));
#elif defined(_M_X64) || defined(__x86_64__)
  RecordFault(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(context.Rip)));
#endif
}

DWORD WINAPI Watchdog(LPVOID) {
  g_watchdogThreadId = GetCurrentThreadId();
  SetEvent(g_started);
  const DWORD period = static_cast<DWORD>(g_limit * 1000 / 10 < 100 ? g_limit * 1000 / 10 : 100);
  std::uint64_t watched = 0;
  ULONGLONG since = 0;
  int wakes = 0;
  while (WaitForSingleObject(g_stop, period) == WAIT_TIMEOUT) {
    // A report that has begun is let finish, however slowly it writes.
    if (!guardState.inside.load(std::memory_order_relaxed) || guardState.reported) {
      watched = 0;
      continue;
    }
    const std::uint64_t entry = guardState.entries.load(std::memory_order_relaxed);
    const ULONGLONG now = GetTickCount64();
    if (entry != watched) {
      watched = entry;
      since = now;
      wakes = 0;
    } else if (++wakes >= LimitWakes(static_cast<long>(period)) &&
               now - since >= static_cast<ULONGLONG>(g_limit) * 1000) {
      SuspendMain();
      RecordMainThreadPlace();
      guardState.stopped = 1;
      Hung();
    }
  }
  return 0;
}

void Install() {
  g_mainThreadId = GetCurrentThreadId();
  g_vectored = AddVectoredExceptionHandler(1, OnException);
  g_previousAbort = std::signal(SIGABRT, OnAbort);
  if (const ProcessEndHook hook = LoadProcessEndHook()) hook(OnProcessEnd);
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
  g_watchdogThreadId = 0;
  if (const ProcessEndHook hook = LoadProcessEndHook()) hook(nullptr);
  if (g_vectored) RemoveVectoredExceptionHandler(g_vectored);
  g_vectored = nullptr;
  std::signal(SIGABRT, g_previousAbort ? g_previousAbort : SIG_DFL);
}

#else

constexpr int Faults[] = {SIGSEGV, SIGILL, SIGFPE, SIGBUS, SIGABRT};
constexpr int HangSignal = SIGUSR1;
// One slot for each of the five faults, in the order of Faults, and a last one for HangSignal.
// Install and Uninstall must walk them alike.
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
    case SIGTRAP:
      return "breakpoint trap (SIGTRAP)";
    case SIGKILL:
      return "kill (SIGKILL)";
    case SIGTERM:
      return "termination request (SIGTERM)";
    default:
      return "a signal";
  }
}

const void* ProgramCounter(void* context) {
  const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return nullptr;
#endif
}

std::atomic<bool> g_hangFired{false};
pid_t g_mainThreadId = 0;
std::atomic<pid_t> g_watchdogThreadId{0};

bool OnGameThread() {
  const pid_t id = gettid();
  return id == g_mainThreadId || id == g_watchdogThreadId.load();
}

void OnSignal(int sig, siginfo_t*, void* context) {
  if (sig == HangSignal) {
    if (g_hangFired.load()) {
      if (const void* pc = ProgramCounter(context)) RecordFault(pc);
      guardState.stopped = 1;
      Hung();
    }
    return;
  }
  const bool moduleThread = !OnGameThread();
  if (moduleThread || guardState.inside.load(std::memory_order_relaxed)) {
    if (const void* pc = ProgramCounter(context)) RecordFault(pc);
    if (moduleThread) CrashedInThread(SignalName(sig));
    Crashed(SignalName(sig));
  }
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
  g_watchdogThreadId = gettid();
  const auto period = std::chrono::milliseconds(g_limit * 1000 / 10 < 100 ? g_limit * 100 : 100);
  std::uint64_t watched = 0;
  auto since = std::chrono::steady_clock::now();
  int wakes = 0;
  std::unique_lock<std::mutex> lock(g_mutex);
  while (!g_wake.wait_for(lock, period, [] { return g_stopping; })) {
    // A report that has begun is let finish, however slowly it writes.
    if (!guardState.inside.load(std::memory_order_relaxed) || guardState.reported) {
      watched = 0;
      continue;
    }
    const std::uint64_t entry = guardState.entries.load(std::memory_order_relaxed);
    const auto now = std::chrono::steady_clock::now();
    if (entry != watched) {
      watched = entry;
      since = now;
      wakes = 0;
    } else if (++wakes >= LimitWakes(static_cast<long>(period.count())) &&
               now - since >= std::chrono::seconds(g_limit)) {
      // The main thread reports, from where it is; a module that blocked the signal is
      // reported from here.
      g_hangFired = true;
      pthread_kill(g_mainThread, HangSignal);
      if (g_wake.wait_for(lock, std::chrono::seconds(1), [] { return g_stopping; })) return;
      guardState.stopTried = 1;
      Hung();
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
  g_mainThreadId = gettid();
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
  g_watchdogThreadId = 0;
  std::size_t i = 0;
  for (int sig : Faults) sigaction(sig, &g_previous[i++], nullptr);
  sigaction(HangSignal, &g_previous[i], nullptr);
  sigaltstack(&g_previousStack, nullptr);
}

// Replaces the pages at address with shared ones of the same content.
bool SharePages(void* address, std::size_t size) {
  void* copy = std::malloc(size);
  if (!copy) return false;
  std::memcpy(copy, address, size);
  void* shared =
      mmap(address, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  if (shared != MAP_FAILED) std::memcpy(address, copy, size);
  std::free(copy);
  return shared != MAP_FAILED;
}

#endif

}  // namespace

namespace detail {

#if !defined(_WIN32)
bool ShareGuardState() {
  static_assert(sizeof(GuardState) % PageSize == 0 && sizeof(CallState) % PageSize == 0);
  static bool shared =
      SharePages(&guardState, sizeof guardState) && SharePages(&calls, sizeof calls);
  return shared;
}

void ClearGuardState() {
  guardState.inside = 0;
  guardState.reported = 0;
  guardState.flushDue = 0;
  guardState.stopTried = 0;
  guardState.tick = guardState.breakTick = 0;
  guardState.time = 0;
  guardState.exportName = "";
  guardState.faultKnown = guardState.stopped = 0;
  guardState.label[0] = guardState.lastWords[0] = '\0';
  guardState.removeFile[0] = guardState.removeFolder[0] = '\0';
  for (RecentCall& c : calls.recent) c = RecentCall{};
  calls.recentNext = 0;
}

// A signal that code raises by faulting (or abort()), not one sent from outside (a closed pipe,
// an interrupt, a kill).
bool IsFault(int sig) {
  for (int fault : Faults)
    if (sig == fault) return true;
  return sig == SIGTRAP || sig == SIGSYS;
}

int ReportEndedGame(int status, bool killedForHang) {
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  if (guardState.reported) {
    WriteEnding(true);
    RemoveLeftovers();
    return code;
  }
  RemoveLeftovers();
  const bool inside = guardState.inside.load() != 0;
  if (WIFEXITED(status) && !inside) return code;  // the game ended as games end
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGTRAP && guardState.breakTick) {
    char line[2400];
    std::snprintf(line, sizeof line,
                  "gamehost: --break-at stopped the game just before the module's call in tick "
                  "%lld, and no debugger caught the trap: gdb --args %s --break-at %lld\n",
                  static_cast<long long>(guardState.breakTick), guardState.command,
                  static_cast<long long>(guardState.breakTick));
    WriteErr(line);
    return ExitBadInput;
  }
  char who[400], where[200], headline[1024];
  Who(who, sizeof who);
  Where(where, sizeof where, killedForHang ? "from" : "in", OpenHostCall());
  int exitCode = ExitCrash;
  if (killedForHang) {
    std::snprintf(headline, sizeof headline,
                  "gamehost: %s did not return %s within %d second%s (--call-limit), and kept the "
                  "host from stopping it\n",
                  who, where, guardState.limit, guardState.limit == 1 ? "" : "s");
    exitCode = ExitHang;
  } else if (WIFEXITED(status)) {
    std::snprintf(headline, sizeof headline,
                  "gamehost: %s ended the process %s: it called _exit() or the like, with status "
                  "%d\n",
                  who, where, code);
  } else if (inside && IsFault(WTERMSIG(status))) {
    std::snprintf(headline, sizeof headline,
                  "gamehost: %s crashed %s: %s, which the host's handler never saw (did the "
                  "module change how that signal is handled?)\n",
                  who, where, SignalName(WTERMSIG(status)));
  } else {
    // Sent from outside (a closed pipe, an interrupt, a kill), or the host's own fault: ended as
    // the game's process was, with a word unless the reader of the output went away.
    const int sig = WTERMSIG(status);
    if (sig != SIGPIPE) {
      std::snprintf(headline, sizeof headline,
                    "gamehost: the game's process ended by %s, after tick %lld\n", SignalName(sig),
                    static_cast<long long>(guardState.tick));
      WriteErr(headline);
    }
    signal(sig, SIG_DFL);
    raise(sig);
    return ExitCrash;
  }
  WriteErr(headline);
  WriteRecentCalls(true);
  WriteErr(
      "gamehost: a transcript (--trace) holds the calls up to its last flush, at most a tenth "
      "of a second before\n");
  WriteEnding(true);
  return exitCode;
}
#endif

}  // namespace detail

CrashGuard::CrashGuard(int limitSeconds) {
  if (g_installed) return;
  g_installed = true;
  g_limit = limitSeconds;
  guardState.limit = limitSeconds;
  guardState.lastWords[0] = '\0';
  static const bool registered = std::atexit(OnExit) == 0;
  (void)registered;
  Install();
}

CrashGuard::~CrashGuard() {
  if (!g_installed) return;
  Uninstall();
  g_installed = false;
}

void CrashGuard::SetLastWords(const char* text) {
  Copy(guardState.lastWords, sizeof guardState.lastWords, text);
}

void EnterModule(Host* host, const char* module, const char* exportName) {
  g_host = host;
  if (module != g_moduleCopied) {
    Copy(guardState.module, sizeof guardState.module, module);
    g_moduleCopied = module;
  }
  guardState.exportName = exportName;
  guardState.tick = host ? host->currentTick : 0;
  guardState.time = host ? host->world.time() : 0;
  guardState.entries.store(++g_entriesMain, std::memory_order_relaxed);
  guardState.inside.store(1, std::memory_order_relaxed);
}

void LeaveModule() {
  guardState.inside.store(0, std::memory_order_relaxed);
}

void SetMainGame(Host* host) {
  g_mainGame = host;
}

void SetGameLabel(const char* label) {
  Copy(guardState.label, sizeof guardState.label, label);
}

void BreakBeforeCall(std::int64_t tick) {
  guardState.breakTick = tick;
#if defined(_WIN32)
  DebugBreak();
#else
  raise(SIGTRAP);
#endif
}

void RemoveOnCrash(const char* file, const char* folder) {
  Copy(guardState.removeFile, sizeof guardState.removeFile, file);
  Copy(guardState.removeFolder, sizeof guardState.removeFolder, folder);
}

void SetCommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--break-at" && i + 1 < argc) {
      ++i;
      continue;
    }
    if (!line.empty()) line += ' ';
    if (!arg.empty() && arg.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789-_./=:+,") == std::string::npos) {
      line += arg;
    } else {
      line += '\'';
      for (char c : arg) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
      line += '\'';
    }
  }
  Copy(guardState.command, sizeof guardState.command, line.c_str());
}

bool TranscriptFlushDue() {
  return guardState.flushDue.load(std::memory_order_relaxed) != 0 &&
         guardState.flushDue.exchange(0) != 0;
}

}  // namespace gamehost
