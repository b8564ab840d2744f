// The host executable's watch on module code, for --strict: the threads it starts and what it
// writes to stdout or stderr. The executable comes first in the loader's lookup, so a module's
// calls of these C library functions land here; each is counted while module code itself runs
// (not inside a host call) and passed on to the library's own. Heap requests are counted by
// testing/alloc_hook.cpp, which is linked in beside this file. Linux only.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "alloc_hook.h"
#include "boundary/host_call.h"
#include "game/duties.h"

namespace {

long g_threads = 0;
long g_writes = 0;

using PthreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
using Write = ssize_t (*)(int, const void*, size_t);
using Writev = ssize_t (*)(int, const iovec*, int);
using Fwrite = size_t (*)(const void*, size_t, size_t, FILE*);
using Fputs = int (*)(const char*, FILE*);
using Puts = int (*)(const char*);
using Fputc = int (*)(int, FILE*);
using Putchar = int (*)(int);
using Vfprintf = int (*)(FILE*, const char*, va_list);
using VfprintfChk = int (*)(FILE*, int, const char*, va_list);
using Vdprintf = int (*)(int, const char*, va_list);
using Perror = void (*)(const char*);

// Found before main(): looking a function up may allocate, which must not count as the module's.
struct Library {
  PthreadCreate pthreadCreate;
  Write write;
  Writev writev;
  Fwrite fwrite;
  Fputs fputs;
  Puts puts;
  Fputc fputc, putc;
  Putchar putchar;
  Vfprintf vfprintf;
  VfprintfChk vfprintfChk;
  Vdprintf vdprintf;
  Perror perror;
};
Library real;

template <class F>
void Find(F& f, const char* name) {
  f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

gamehost::DutyCounts Counts() {
  return {gamehost::testing::ModuleAllocations(), g_threads, g_writes};
}

// Early: before any static constructor of the host that might print.
[[gnu::constructor(101)]] void FindLibrary() {
  Find(real.pthreadCreate, "pthread_create");
  Find(real.write, "write");
  Find(real.writev, "writev");
  Find(real.fwrite, "fwrite");
  Find(real.fputs, "fputs");
  Find(real.puts, "puts");
  Find(real.fputc, "fputc");
  Find(real.putc, "putc");
  Find(real.putchar, "putchar");
  Find(real.vfprintf, "vfprintf");
  Find(real.vfprintfChk, "__vfprintf_chk");
  Find(real.vdprintf, "vdprintf");
  Find(real.perror, "perror");
  gamehost::SetDutyCounter(&Counts);
}

inline bool Standard(int fd) {
  return fd == 1 || fd == 2;
}
// Only module code is asked about its stream: the host's own writes pass untouched.
inline void Written(int fd) {
  if (gamehost::ModuleCodeRunning() && Standard(fd)) ++g_writes;
}
inline void Written(FILE* f) {
  if (gamehost::ModuleCodeRunning() && f && Standard(fileno(f))) ++g_writes;
}

}  // namespace

#define HOOK extern "C" __attribute__((visibility("default")))

HOOK int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                        void* arg) noexcept {
  if (gamehost::ModuleCodeRunning()) ++g_threads;
  return real.pthreadCreate(thread, attr, start, arg);
}

HOOK ssize_t write(int fd, const void* data, size_t n) {
  Written(fd);
  return real.write(fd, data, n);
}
HOOK ssize_t writev(int fd, const iovec* parts, int count) {
  Written(fd);
  return real.writev(fd, parts, count);
}
HOOK size_t fwrite(const void* data, size_t size, size_t n, FILE* f) {
  Written(f);
  return real.fwrite(data, size, n, f);
}
HOOK int fputs(const char* s, FILE* f) {
  Written(f);
  return real.fputs(s, f);
}
HOOK int puts(const char* s) {
  Written(1);
  return real.puts(s);
}
HOOK int fputc(int c, FILE* f) {
  Written(f);
  return real.fputc(c, f);
}
HOOK int putc(int c, FILE* f) {
  Written(f);
  return real.putc(c, f);
}
HOOK int putchar(int c) {
  Written(1);
  return real.putchar(c);
}
HOOK int vfprintf(FILE* f, const char* format, va_list args) {
  Written(f);
  return real.vfprintf(f, format, args);
}
HOOK int vprintf(const char* format, va_list args) {
  Written(1);
  return real.vfprintf(stdout, format, args);
}
HOOK int fprintf(FILE* f, const char* format, ...) {
  Written(f);
  va_list args;
  va_start(args, format);
  const int n = real.vfprintf(f, format, args);
  va_end(args);
  return n;
}
HOOK int printf(const char* format, ...) {
  Written(1);
  va_list args;
  va_start(args, format);
  const int n = real.vfprintf(stdout, format, args);
  va_end(args);
  return n;
}
// What a module built with _FORTIFY_SOURCE calls instead of the printf family.
HOOK int __vfprintf_chk(FILE* f, int flag, const char* format, va_list args) {
  Written(f);
  return real.vfprintfChk(f, flag, format, args);
}
HOOK int __vprintf_chk(int flag, const char* format, va_list args) {
  Written(1);
  return real.vfprintfChk(stdout, flag, format, args);
}
HOOK int __fprintf_chk(FILE* f, int flag, const char* format, ...) {
  Written(f);
  va_list args;
  va_start(args, format);
  const int n = real.vfprintfChk(f, flag, format, args);
  va_end(args);
  return n;
}
HOOK int __printf_chk(int flag, const char* format, ...) {
  Written(1);
  va_list args;
  va_start(args, format);
  const int n = real.vfprintfChk(stdout, flag, format, args);
  va_end(args);
  return n;
}
HOOK int vdprintf(int fd, const char* format, va_list args) {
  Written(fd);
  return real.vdprintf(fd, format, args);
}
HOOK int dprintf(int fd, const char* format, ...) {
  Written(fd);
  va_list args;
  va_start(args, format);
  const int n = real.vdprintf(fd, format, args);
  va_end(args);
  return n;
}
HOOK void perror(const char* s) {
  Written(2);
  real.perror(s);
}
