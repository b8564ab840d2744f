// One run of gamehost itself in a process of its own, so that whatever the module does there (a
// fault, a hang, an exit) ends that process and not the one that started it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace gamehost {

struct ChildResult {
  bool started = false;  // false: startError says why
  bool exited = false;   // false: ended by a signal (Linux only)
  int exitCode = -1;     // with exited; on Windows the process's exit code, an exception's too
  int signal = 0;        // without exited
  std::string out, err;  // all it wrote to stdout and stderr
  std::string startError;
  bool killed = false;  // it did not end within the grace after the marker, and was killed
};

// A run that has written marker at the start of a line on stdout has graceSeconds to end (0:
// forever); past that, it and what it started are killed.
struct ChildGrace {
  std::string marker;
  int graceSeconds = 0;
};

// This executable's own file, for starting it again; empty when it cannot be told.
std::string OwnExecutable();

// Starts program with args (args[0] is the first argument, not the program), collects its stdout
// and stderr through pipes until it ends, and waits for it. Safe to call from several threads
// at once: a child inherits only its own pipes.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildGrace& grace = {});

// Calls play(i) for every i below count, jobs at once (0: one per core; never more than count),
// on this thread and jobs - 1 more; returns when all are done. play must be safe to call from
// several threads at once.
void PlayInParallel(std::size_t count, int jobs, const std::function<void(std::size_t)>& play);

// A fresh folder of this process's own in the temporary folder, named gamehost-KIND-PID-N, for
// the files its children's games need; false with a line in error that says what for.
bool MakeScratchFolder(const std::string& kind, const std::string& what,
                       std::filesystem::path& folder, std::string& error);

}  // namespace gamehost
