// The whole built-in default scenario of a module, as `gamehost run` plays it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/runner.h"

// Plays to the first outcome as `gamehost run` does with options (the module's built-in default
// scenario, unless options say otherwise); returns the tick of a victory of local nation 0, or
// -1 for anything else, or for an exit code other than expectedExit.
inline long long PlayScenario(gamehost::RunOptions options, int expectedExit = 0) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  std::FILE* err = std::fopen("/dev/null", "w");
  int code = gamehost::RunGame(options, out, err);
  std::fclose(out);
  std::fclose(err);
  long long tick = -1;
  if (code == expectedExit)
    if (const char* at = std::strstr(text, "victory for local nation 0 at tick "))
      tick = std::atoll(at + std::strlen("victory for local nation 0 at tick "));
  std::free(text);
  return tick;
}

// The same, with the transcript to tracePath if one is given.
inline long long PlayDefaultScenario(const char* module, const std::string& tracePath = {}) {
  gamehost::RunOptions options;
  options.modulePath = module;
  options.tracePath = tracePath;
  return PlayScenario(options);
}
