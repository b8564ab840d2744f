// `gamehost sweep`: a scenario played once for every combination of the values of a few keys,
// each game in a process of its own (gamehost run, started again from this executable), and
// what the games decided, by cell. The output is the same bytes whatever the jobs and shares.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/sweep_answer.h"

namespace gamehost {

struct SweepOptions {
  std::string modulePath, scenarioPath;
  std::vector<std::string> vary;     // KEY=VALUES, each
  int jobs = 0;                      // games at once; 0: one per core
  int callLimit = 10;                // as for gamehost run
  int share = 1, shares = 1;         // --shard K/N: game i belongs to share i mod N + 1
  std::string csvPath, picturePath;  // empty: none
  std::string self;                  // the gamehost to start; empty: this executable
};

// Plays the sweep and prints its table on out. Bad input is one line on err and exit code 1;
// otherwise the exit code is the highest of a crash's and a hang's that any game gave, or 0.
int RunSweep(const SweepOptions& options, std::FILE* out, std::FILE* err);

// Checks that the files are the shares of one sweep, every share once, and prints (and draws,
// with a picture path) the whole answer, as the sweep on one machine would.
int MergeSweep(const std::vector<std::string>& csvPaths, const std::string& picturePath,
               std::FILE* out, std::FILE* err);

// One game: the result line and exit code of gamehost run on a scenario file, as a row.
SweepGame PlaySweepGame(const std::string& self, const std::string& modulePath,
                        const std::string& scenarioPath, int callLimit);

}  // namespace gamehost
