// Counts the heap requests that module code makes itself: the test executable's malloc family
// comes first in the loader's lookup, so the module's calls (and operator new's) land here.
// Requests made while host code runs (inside a host call) are not the module's and not counted.
#include "alloc_hook.h"

#include <cstddef>

#include "host.h"

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {
long g_moduleAllocations = 0;
void Count() {
  if (gamehost::ModuleCodeRunning()) ++g_moduleAllocations;
}
}  // namespace

namespace gamehost::testing {
long ModuleAllocations() {
  return g_moduleAllocations;
}
}  // namespace gamehost::testing

extern "C" {
__attribute__((visibility("default"))) void* malloc(std::size_t n) {
  Count();
  return __libc_malloc(n);
}
__attribute__((visibility("default"))) void* calloc(std::size_t n, std::size_t size) {
  Count();
  return __libc_calloc(n, size);
}
__attribute__((visibility("default"))) void* realloc(void* p, std::size_t n) {
  Count();
  return __libc_realloc(p, n);
}
__attribute__((visibility("default"))) void* memalign(std::size_t a, std::size_t n) {
  Count();
  return __libc_memalign(a, n);
}
__attribute__((visibility("default"))) int posix_memalign(void** out, std::size_t a,
                                                          std::size_t n) {
  Count();
  *out = __libc_memalign(a, n);
  return *out ? 0 : 12;
}
__attribute__((visibility("default"))) void* aligned_alloc(std::size_t a, std::size_t n) {
  Count();
  return __libc_memalign(a, n);
}
__attribute__((visibility("default"))) void free(void* p) {
  __libc_free(p);
}
}
