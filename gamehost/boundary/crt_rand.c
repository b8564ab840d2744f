/* rand() as the game's own C runtime draws it, for the modules that this host loads.
 *
 * The executable's definition comes first in the loader's lookup, so a module's rand() binds
 * here instead of the C library's: a Linux run then draws the same numbers as the game, and as
 * the Windows build of this host, where the module shares the runtime DLL with the host. */
#include <stdlib.h>

static unsigned int Holdrand = 1;

__attribute__((visibility("default"))) void srand(unsigned int seed) { Holdrand = seed; }

__attribute__((visibility("default"))) int rand(void) {
  Holdrand = Holdrand * 214013u + 2531011u;
  return (int)((Holdrand >> 16) & 0x7FFF);
}

/* The state, for saved games: srand(state) goes on with the same sequence. */
unsigned int gamehost_rand_state(void) { return Holdrand; }
