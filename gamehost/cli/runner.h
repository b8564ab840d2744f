// `gamehost run` and `gamehost test`: play scenarios against a module and tell a person what
// happened, and whether it was what the scenario expects.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/course.h"
#include "game/exit_code.h"

namespace gamehost {

constexpr const char* Version = "gamehost 1.1 (saved games of format 3)";

struct SaveAt {
  std::int64_t tick;  // after this tick
  std::string path;
};

struct RunOptions {
  std::string modulePath;
  std::string scenarioPath;  // empty: the module's built-in default scenario
  std::string tracePath;     // empty: no transcript; "-": stdout (the report goes to stderr)
  std::int64_t ticks = -1;   // -1: as long as the scenario says; else at most this many more
  std::vector<SaveAt> saves;
  std::string loadPath;      // go on from this saved game
  bool keepPlaying = false;  // do not stop at the first outcome
  CourseOptions course;      // the timeline table and the picture
  int callLimit = 10;        // seconds a call into the module may take; 0: no limit
  bool crashGuard = true;    // catch the module's crashes and hangs (benchmarks compare without)
  std::string comparePath;   // a transcript this run's must match
  // The ticks --trace writes and --compare compares (0: the load); the recent calls of a crash
  // report are kept whatever they are.
  std::int64_t traceFrom = 0, traceTo = INT64_MAX;
  std::int64_t checkSavesEvery = 0;  // 0: no save check
  bool strict = false;               // the module's duties broken are failures
  std::int64_t tickBudget = 0;       // microseconds a ProcessScenary may take; 0: any
  std::int64_t breakAt = 0;          // a breakpoint trap before the module's call in this tick
};

int RunGame(const RunOptions& options, std::FILE* out, std::FILE* err);

// Bad input: the line on err as gamehost says it, and the exit code for it.
int Fail(std::FILE* err, const std::string& line);

// A host without the stand-ins for the C library (the sanitizer build) says once, on err, that
// --strict watches the tick budget only; IsStrictMissesNotice tells that line, so that a suite
// says it once too and no golden holds it.
void SayWhatStrictMisses(bool strict, std::FILE* err);
bool IsStrictMissesNotice(std::string_view line);

// The path to hand to the platform loader: a bare file name means the file in the current
// folder, never one found on the loader's search path.
std::string LoaderPath(const std::string& path);

// A whole number in decimal digits only, from lo to hi. False with error saying why.
bool ParseDecimal(const std::string& text, std::int64_t lo, std::int64_t hi, std::int64_t& value,
                  std::string& error);

}  // namespace gamehost
