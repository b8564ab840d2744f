// `gamehost test`: a folder of scenarios played against a module, each in a process of its own
// (gamehost run, started again from this executable), so that a crash, a hang or an exit() of
// module code is one row and the suite goes on. Rows stand in path order whatever the jobs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace gamehost {

struct SuiteOptions {
  std::string modulePath;
  std::vector<std::string> paths;  // scenarios, or folders searched for *.toml at any depth
  int callLimit = 10;              // as for gamehost run
  int jobs = 0;                    // scenarios at once; 0: one per core
  std::int64_t checkSavesEvery = 0;
  bool goldens = true;         // compare NAME.golden beside NAME.toml when there is one
  bool updateGoldens = false;  // write NAME.golden from this run instead, where nothing failed
  std::vector<std::string> filters;  // globs on the path below its folder; any one matches
  std::string junitPath;             // empty: none
  bool tap = false;                  // TAP on stdout instead of the table
  int share = 1, shares = 1;         // --shard K/N
  bool strict = false;               // each game run with --strict: a broken duty fails it
  std::int64_t tickBudget = 0;       // each game run with --tick-budget; 0: none
  std::string self;                  // the gamehost to start; empty: this executable
};

// Reads "K/N" with 1 <= K <= N; false with why in error.
bool ParseShard(const std::string& text, int& share, int& shares, std::string& error);

// Plays the suite and prints its table (or TAP) and summary on out. Returns the highest exit
// code that any of its scenarios gave under gamehost run; bad input is one line on err, exit 1.
int RunSuite(const SuiteOptions& options, std::FILE* out, std::FILE* err);

}  // namespace gamehost
