// `gamehost run`: plays a scenario against a module and tells a person what happened.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/course.h"

namespace gamehost {

struct RunOptions {
  std::string modulePath;
  std::string scenarioPath;  // empty: the module's built-in default scenario
  std::string tracePath;     // empty: no transcript
  std::int64_t ticks = -1;   // -1: as long as the scenario says
  std::int64_t saveAt = -1;  // save after this tick
  std::string savePath;
  std::string loadPath;      // go on from this saved game
  bool keepPlaying = false;  // do not stop at the first outcome
  CourseOptions course;      // the timeline table and the picture
};

// The exit code: 0 when the scenario ran, 1 on bad input (one line on err).
int RunGame(const RunOptions& options, std::FILE* out, std::FILE* err);

}  // namespace gamehost
