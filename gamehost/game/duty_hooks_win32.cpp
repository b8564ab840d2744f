// The Windows host's watch on module code, for --strict. The platform loader binds a module's
// imports at load, so nothing can stand in for them by name as on Linux; instead, once the module
// has loaded, the entries of its import table for the heap, threads and output of msvcrt.dll and
// kernel32.dll are pointed at counting stand-ins here, which pass each call on. Only calls made
// after the load are seen (the load may allocate anyway; a thread or output of the load hook is
// missed), and only those of the module file itself, not of another DLL it uses.
#include <io.h>
#include <windows.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "boundary/host_call.h"
#include "game/duties.h"

namespace {

// Running totals since the process started, and nothing here resets them. DutyWatch reads them
// before and after a call and takes the difference: g_heap at 5 before and 8 after means 3
// requests, which it still notes as one call that broke the duty.
long g_heap = 0, g_threads = 0, g_writes = 0;

inline void Heap() {
  if (gamehost::ModuleCodeRunning()) ++g_heap;
}
inline void Thread() {
  if (gamehost::ModuleCodeRunning()) ++g_threads;
}
// Descriptors 1 and 2 are stdout and stderr; a write to any other descriptor is not counted.
inline void WrittenFd(int fd) {
  if (gamehost::ModuleCodeRunning() && (fd == 1 || fd == 2)) ++g_writes;
}
// The stream is looked at only while module code runs, and a null one is never handed to _fileno.
// WrittenFd then decides by the descriptor, so an fprintf to a log file of the module's own adds
// nothing.
inline void Written(FILE* f) {
  if (gamehost::ModuleCodeRunning() && f) WrittenFd(_fileno(f));
}
// The standard handles are asked for at each call, so a handle replaced with SetStdHandle in the
// meantime is compared as it is now.
inline void WrittenHandle(HANDLE h) {
  if (gamehost::ModuleCodeRunning() &&
      (h == GetStdHandle(STD_OUTPUT_HANDLE) || h == GetStdHandle(STD_ERROR_HANDLE)))
    ++g_writes;
}

// The library's own functions, as the module's import table held them.
void* (*realMalloc)(size_t);
void* (*realCalloc)(size_t, size_t);
void* (*realRealloc)(void*, size_t);
void* (*realAlignedMalloc)(size_t, size_t);
LPVOID(WINAPI* realHeapAlloc)(HANDLE, DWORD, SIZE_T);
HANDLE(WINAPI* realCreateThread)
(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD, LPDWORD);
uintptr_t (*realBeginThreadEx)(void*, unsigned, unsigned(__stdcall*)(void*), void*, unsigned,
                               unsigned*);
uintptr_t (*realBeginThread)(void(__cdecl*)(void*), unsigned, void*);
BOOL(WINAPI* realWriteFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
BOOL(WINAPI* realWriteConsoleA)(HANDLE, const void*, DWORD, LPDWORD, LPVOID);
BOOL(WINAPI* realWriteConsoleW)(HANDLE, const void*, DWORD, LPDWORD, LPVOID);
size_t (*realFwrite)(const void*, size_t, size_t, FILE*);
int (*realFputs)(const char*, FILE*);
int (*realPuts)(const char*);
int (*realFputc)(int, FILE*);
int (*realPutc)(int, FILE*);
int (*realPutchar)(int);
int (*realWrite)(int, const void*, unsigned);
// Also the way out for Vprintf, Fprintf and Printf, which have no pointer of their own.
int (*realVfprintf)(FILE*, const char*, va_list);
void (*realPerror)(const char*);

void* Malloc(size_t n) {
  Heap();
  return realMalloc(n);
}
void* Calloc(size_t n, size_t size) {
  Heap();
  return realCalloc(n, size);
}
void* Realloc(void* p, size_t n) {
  Heap();
  return realRealloc(p, n);
}
void* AlignedMalloc(size_t n, size_t a) {
  Heap();
  return realAlignedMalloc(n, a);
}
LPVOID WINAPI HeapAllocStandIn(HANDLE heap, DWORD flags, SIZE_T n) {
  Heap();
  return realHeapAlloc(heap, flags, n);
}
HANDLE WINAPI CreateThreadStandIn(LPSECURITY_ATTRIBUTES sa, SIZE_T stack,
                                  LPTHREAD_START_ROUTINE start, LPVOID arg, DWORD flags,
                                  LPDWORD id) {
  Thread();
  return realCreateThread(sa, stack, start, arg, flags, id);
}
uintptr_t BeginThreadEx(void* sa, unsigned stack, unsigned(__stdcall* start)(void*), void* arg,
                        unsigned flags, unsigned* id) {
  Thread();
  return realBeginThreadEx(sa, stack, start, arg, flags, id);
}
uintptr_t BeginThread(void(__cdecl* start)(void*), unsigned stack, void* arg) {
  Thread();
  return realBeginThread(start, stack, arg);
}
BOOL WINAPI WriteFileStandIn(HANDLE h, LPCVOID data, DWORD n, LPDWORD written, LPOVERLAPPED o) {
  WrittenHandle(h);
  return realWriteFile(h, data, n, written, o);
}
BOOL WINAPI WriteConsoleAStandIn(HANDLE h, const void* data, DWORD n, LPDWORD written, LPVOID r) {
  WrittenHandle(h);
  return realWriteConsoleA(h, data, n, written, r);
}
BOOL WINAPI WriteConsoleWStandIn(HANDLE h, const void* data, DWORD n, LPDWORD written, LPVOID r) {
  WrittenHandle(h);
  return realWriteConsoleW(h, data, n, written, r);
}
size_t Fwrite(const void* data, size_t size, size_t n, FILE* f) {
  Written(f);
  return realFwrite(data, size, n, f);
}
int Fputs(const char* s, FILE* f) {
  Written(f);
  return realFputs(s, f);
}
// No stream is passed to puts, so stdout's descriptor is given outright; Putchar, Vprintf and
// Printf do the same.
int Puts(const char* s) {
  WrittenFd(1);
  return realPuts(s);
}
int Fputc(int c, FILE* f) {
  Written(f);
  return realFputc(c, f);
}
int Putc(int c, FILE* f) {
  Written(f);
  return realPutc(c, f);
}
int Putchar(int c) {
  WrittenFd(1);
  return realPutchar(c);
}
int Write(int fd, const void* data, unsigned n) {
  WrittenFd(fd);
  return realWrite(fd, data, n);
}
int Vfprintf(FILE* f, const char* format, va_list args) {
  Written(f);
  return realVfprintf(f, format, args);
}
int Vprintf(const char* format, va_list args) {
  WrittenFd(1);
  return realVfprintf(stdout, format, args);
}
// The variable arguments cannot be handed on as they are, so they go as a va_list to vfprintf. The
// result is kept in n so that va_end runs before the return.
int Fprintf(FILE* f, const char* format, ...) {
  Written(f);
  va_list args;
  va_start(args, format);
  const int n = realVfprintf(f, format, args);
  va_end(args);
  return n;
}
int Printf(const char* format, ...) {
  WrittenFd(1);
  va_list args;
  va_start(args, format);
  const int n = realVfprintf(stdout, format, args);
  va_end(args);
  return n;
}
void Perror(const char* s) {
  WrittenFd(2);
  realPerror(s);
}

struct StandIn {
  const char* library;  // lower case
  const char* name;
  void* standIn;
  void** real;
};
template <class F>
StandIn Entry(const char* library, const char* name, F standIn, F* real) {
  return {library, name, reinterpret_cast<void*>(standIn), reinterpret_cast<void**>(real)};
}
// The vfprintf row must stay even if no module imports it, since it fills realVfprintf. FindReal
// looks up every library name other than msvcrt.dll in kernel32.dll, so a row for a third DLL
// needs a change there too.
const StandIn StandIns[] = {
    Entry("msvcrt.dll", "malloc", &Malloc, &realMalloc),
    Entry("msvcrt.dll", "calloc", &Calloc, &realCalloc),
    Entry("msvcrt.dll", "realloc", &Realloc, &realRealloc),
    Entry("msvcrt.dll", "_aligned_malloc", &AlignedMalloc, &realAlignedMalloc),
    Entry("kernel32.dll", "HeapAlloc", &HeapAllocStandIn, &realHeapAlloc),
    Entry("kernel32.dll", "CreateThread", &CreateThreadStandIn, &realCreateThread),
    Entry("msvcrt.dll", "_beginthreadex", &BeginThreadEx, &realBeginThreadEx),
    Entry("msvcrt.dll", "_beginthread", &BeginThread, &realBeginThread),
    Entry("kernel32.dll", "WriteFile", &WriteFileStandIn, &realWriteFile),
    Entry("kernel32.dll", "WriteConsoleA", &WriteConsoleAStandIn, &realWriteConsoleA),
    Entry("kernel32.dll", "WriteConsoleW", &WriteConsoleWStandIn, &realWriteConsoleW),
    Entry("msvcrt.dll", "fwrite", &Fwrite, &realFwrite),
    Entry("msvcrt.dll", "fputs", &Fputs, &realFputs),
    Entry("msvcrt.dll", "puts", &Puts, &realPuts),
    Entry("msvcrt.dll", "fputc", &Fputc, &realFputc),
    Entry("msvcrt.dll", "putc", &Putc, &realPutc),
    Entry("msvcrt.dll", "putchar", &Putchar, &realPutchar),
    Entry("msvcrt.dll", "_write", &Write, &realWrite),
    Entry("msvcrt.dll", "vfprintf", &Vfprintf, &realVfprintf),
    Entry("msvcrt.dll", "vprintf", &Vprintf, static_cast<decltype(&Vprintf)*>(nullptr)),
    Entry("msvcrt.dll", "fprintf", &Fprintf, static_cast<decltype(&Fprintf)*>(nullptr)),
    Entry("msvcrt.dll", "printf", &Printf, static_cast<decltype(&Printf)*>(nullptr)),
    Entry("msvcrt.dll", "perror", &Perror, &realPerror),
};

// Only a is lowered, so b must be lower case already: "KERNEL32.dll" matches "kernel32.dll". The
// last comparison is true only when both strings ended together, so "msvcrt" does not match
// "msvcrt.dll".
bool SameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != *b) return false;
  return *a == *b;
}

// The printf family's stand-ins pass their calls on through vfprintf, whether the module
// imports it or not.
void FindReal() {
  // The pointers serve every watched module, so one lookup per process is enough.
  static bool found = false;
  if (found) return;
  found = true;
  HMODULE crt = GetModuleHandleA("msvcrt.dll");
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  for (const StandIn& s : StandIns) {
    if (!s.real) continue;
    HMODULE from = SameName(s.library, "msvcrt.dll") ? crt : kernel;
    if (from) *s.real = reinterpret_cast<void*>(GetProcAddress(from, s.name));
  }
}

// Reached from DutyWatch::AfterLoad, under strict only and with a handle that is not null. A
// module handle is the address the image is mapped at, and the offsets in its headers count from
// there. Each loaded copy has its own import table and needs its own call.
void WatchModule(void* handle) {
  FindReal();
  auto* base = static_cast<unsigned char*>(handle);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // The module imports nothing, so there is nothing to patch.
  if (dir.VirtualAddress == 0) return;
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       d->Name != 0; ++d) {
    const char* library = reinterpret_cast<const char*>(base + d->Name);
    // By now the loader has overwritten the FirstThunk entries with addresses; the function names
    // remain only in this second table.
    if (!d->OriginalFirstThunk) continue;  // names unknown
    // The two arrays run in parallel: entry i of names tells which function slot i calls, so both
    // must advance together.
    auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal carries no name to compare, so it keeps its direct call and is not
      // counted.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const char* name =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name;
      for (const StandIn& s : StandIns) {
        if (!SameName(library, s.library) || std::strcmp(name, s.name) != 0) continue;
        DWORD old = 0;
        // The import table may lie in a read-only page. If it cannot be made writable, the slot
        // stays as it was and its calls go uncounted.
        if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old))
          break;
        // From here on the module's malloc, for instance, runs Malloc, which counts and calls
        // realMalloc. FindReal must therefore have run before the first slot is changed.
        slots->u1.Function = reinterpret_cast<ULONG_PTR>(s.standIn);
        // Puts the page's former protection back; the call requires somewhere to store the
        // protection it replaces, so old is used again.
        VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
        break;
      }
    }
  }
}

// Filled by position, so the order must follow the fields of DutyCounts: heap, threads, writes.
gamehost::DutyCounts Counts() {
  return {g_heap, g_threads, g_writes};
}

// Exists for its constructor, which registers the counter and the watcher during static
// initialization. The pointers it sets in duties.cpp start as constant nulls, so no later
// initializer there can wipe them out.
struct Register {
  Register() { gamehost::SetDutyCounter(&Counts, &WatchModule); }
} registered;

}  // namespace
