// Crashes and hangs of module code, caught and reported: which module (and which copy of it),
// which export, the tick and game time, the fault or the time limit, where in the module file
// the fault was, and the last host calls the module made. The transcript is flushed up to the
// last call, and the host exits with a code of its own.
//
// Inside the game's process, signal handlers (Linux) or a vectored exception handler (Windows)
// and a watchdog thread write the report. On Linux the game also runs in a process of its own
// (game/game_process.h), watched by one the module cannot reach: whatever stops the game's
// process without a report (_exit, a handler the module took away, every signal blocked) is
// reported from there, with what the guard had shared with it. On Windows, _exit and
// ExitProcess are reported from the loader's notice of the process's end to the host's own DLL,
// gamehost_watch.dll (game/process_end_win32.c); TerminateProcess is not.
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
// The export name EnterModule is given while the module unloads (its static destructors run).
extern const char* const UnloadingModule;

// The game whose transcript a report flushes, whichever copy of the module runs (the copy that
// --check-saves loads plays beside the main game). Null: the host of the running call.
void SetMainGame(Host* host);
// Names the copy of the module that runs ("the copy loaded from ..."); null for the main game.
// Copied.
void SetGameLabel(const char* label);
// A file and the folder holding it that no crash may leave behind; null forgets them. Copied.
void RemoveOnCrash(const char* file, const char* folder);
// The command line of this run, for the report's line on how to stop before the fault under a
// debugger.
void SetCommandLine(int argc, char** argv);
// --break-at: the module's call in tick is next. Raises a breakpoint trap, for the debugger
// the run was started under to stop at.
void BreakBeforeCall(std::int64_t tick);
// True, once, when the transcript should be flushed so that a watcher finds it on disk should
// the game's process end without a word: every tenth of a second while the game is watched.
bool TranscriptFlushDue();

}  // namespace gamehost
