// One game in a process of its own, watched by this one: whatever the module does to the game's
// process (ends it, takes the host's signal handlers away, blocks every signal), the watcher
// reports what the crash guard had shared with it and returns an exit code that says so.
#pragma once

#include <functional>

namespace gamehost {

// Runs play in a child process and returns its exit code, or the code of the watcher's report
// when the child ended without one of its own. callLimitSeconds (0: none) is how long a call
// into the module may take before the watcher ends the child, should its own watchdog not. In
// the same process, without a watcher, under a debugger (which follows this process) and on
// Windows.
int PlayWatched(int callLimitSeconds, const std::function<int()>& play);

}  // namespace gamehost
