// A test module that shows a page of a key of its own every tick ("#P1", "#P2", ...): a long
// game of it fills whatever keeps every distinct key.
#include <stdint.h>

#include "module_frame.h"

namespace {
int32_t Ticks;
char Key[16];
}  // namespace

extern "C" void HOSTCALL OnInit(void) {}

extern "C" void HOSTCALL ProcessScenary(void) {
  int32_t n = ++Ticks, at = 15;
  Key[at] = '\0';
  do {
    Key[--at] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  Key[--at] = 'P';
  Key[--at] = '#';
  ShowPage(Key + at);
}
