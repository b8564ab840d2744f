// Counts the heap requests that module code makes itself: the test executable's malloc family
// comes first in the loader's lookup, so the module's calls (and operator new's) land here.
// Requests made while host code runs (inside a host call) are not the module's and not counted,
// and neither are the dynamic loader's own (it allocates its bookkeeping inside dlopen, around
// the module's load hook): a request whose caller lies in the loader's image is the loader's.
#include "alloc_hook.h"

#include <elf.h>
#include <link.h>
#include <sys/auxv.h>

#include <cstddef>
#include <cstdint>

#include "boundary/host_call.h"

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {
long g_moduleAllocations = 0;

// The loader's mapped image, from its program headers in memory (no allocation).
struct AddressRange {
  std::uintptr_t lo = 0, hi = 0;
};
AddressRange LoaderImage() {
  static bool known = false;
  static AddressRange range;
  if (known) return range;
  known = true;
  std::uintptr_t base = getauxval(AT_BASE);
  if (base == 0) return range;  // no separate loader (a static executable)
  const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(base);
  const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(base + header->e_phoff);
  for (int i = 0; i < header->e_phnum; ++i) {
    if (segments[i].p_type != PT_LOAD) continue;
    std::uintptr_t lo = base + segments[i].p_vaddr, hi = lo + segments[i].p_memsz;
    if (range.lo == 0 || lo < range.lo) range.lo = lo;
    if (hi > range.hi) range.hi = hi;
  }
  return range;
}

void Count(void* caller) {
  if (!gamehost::ModuleCodeRunning()) return;
  AddressRange loader = LoaderImage();
  std::uintptr_t at = reinterpret_cast<std::uintptr_t>(caller);
  if (at >= loader.lo && at < loader.hi) return;
  ++g_moduleAllocations;
}
}  // namespace

namespace gamehost::testing {
long ModuleAllocations() {
  return g_moduleAllocations;
}
}  // namespace gamehost::testing

extern "C" {
__attribute__((visibility("default"))) void* malloc(std::size_t n) {
  Count(__builtin_return_address(0));
  return __libc_malloc(n);
}
__attribute__((visibility("default"))) void* calloc(std::size_t n, std::size_t size) {
  Count(__builtin_return_address(0));
  return __libc_calloc(n, size);
}
__attribute__((visibility("default"))) void* realloc(void* p, std::size_t n) {
  Count(__builtin_return_address(0));
  return __libc_realloc(p, n);
}
__attribute__((visibility("default"))) void* memalign(std::size_t a, std::size_t n) {
  Count(__builtin_return_address(0));
  return __libc_memalign(a, n);
}
__attribute__((visibility("default"))) int posix_memalign(void** out, std::size_t a,
                                                          std::size_t n) {
  Count(__builtin_return_address(0));
  *out = __libc_memalign(a, n);
  return *out ? 0 : 12;
}
__attribute__((visibility("default"))) void* aligned_alloc(std::size_t a, std::size_t n) {
  Count(__builtin_return_address(0));
  return __libc_memalign(a, n);
}
__attribute__((visibility("default"))) void free(void* p) {
  __libc_free(p);
}
}
