// Crashes and hangs of module code, caught and reported: which module, which export, the tick
// and game time, the fault or the time limit, and the last host calls the module made. The
// transcript is flushed up to the last call, and the host exits with a code of its own.
#pragma once

#include <cstdint>

#include "game/exit_code.h"

namespace gamehost {

class Host;

// While one lives, faults of module code and calls over the limit end the process with a report
// on stderr. limitSeconds 0 sets no limit. One at a time.
class CrashGuard {
 public:
  explicit CrashGuard(int limitSeconds);
  ~CrashGuard();
  CrashGuard(const CrashGuard&) = delete;
  CrashGuard& operator=(const CrashGuard&) = delete;

  // A line printed after the report (the summary of a test run so far); copied.
  static void SetLastWords(const char* text);
};

// Module code is about to run, or has returned. Cheap, with a guard or without one; the strings
// must outlive the call.
void EnterModule(Host* host, const char* module, const char* exportName);
void LeaveModule();

}  // namespace gamehost
