// What a sweep found: each game's row, the cells they fall into, the table a person reads and
// the CSV that carries the rows to another machine and back (gamehost sweep --merge).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cli/sweep_grid.h"

namespace gamehost {

struct SweepGame {
  enum class Outcome { Victory, Defeat, None, Crash, Hang, Error };
  std::int64_t index = 0;  // in the grid's sorted order
  Outcome outcome = Outcome::Error;
  // Of the outcome, or of the game's last tick when it had none; -1: unknown (a crash, a hang).
  std::int64_t tick = -1, time = -1;
  std::int64_t pages = -1, messages = -1;  // shown; -1: unknown
  int exitCode = 0;                        // of gamehost run
  std::string why;                         // a crash's, a hang's or an error's line
};

const char* OutcomeWord(SweepGame::Outcome outcome);

// What makes the rows of several machines one sweep.
struct SweepIdentity {
  std::string module;    // the module's name
  std::string scenario;  // the scenario file's name
  std::string digest;    // of the scenario's text (FNV-1a, 64 bits, hex)
  SweepGrid grid;
  int share = 1, shares = 1;
};

std::string TextDigest(const std::string& text);

struct SweepCell {
  std::vector<std::int64_t> values;  // of the grid's cell keys
  std::int64_t games = 0, victories = 0, defeats = 0, none = 0, crashes = 0, hangs = 0, errors = 0;
  std::vector<std::int64_t> outcomeTicks;  // of the victories and defeats, ascending
  double rate = 0, low = 0, high = 0;      // victories / games, and its 95% Wilson interval
};

// The cells of the games, sorted by their values.
std::vector<SweepCell> SweepCells(const SweepGrid& grid, const std::vector<SweepGame>& games);

// The nearest-rank percentile (50: the median) of ascending values; -1 when there are none.
std::int64_t Percentile(const std::vector<std::int64_t>& ascending, int percent);

// The 95% Wilson score interval of k successes in n trials.
void WilsonInterval(std::int64_t k, std::int64_t n, double& low, double& high);

// The table for stdout: a head line, a line for a share when it is one, a row a cell, and a line
// in all. The same bytes for the same games, whichever machine played them.
std::string SweepTable(const SweepIdentity& id, const std::vector<SweepGame>& games);

// A row a game, in the order given, with the sweep's identity in every row.
std::string SweepCsv(const SweepIdentity& id, const std::vector<SweepGame>& games);

// Reads a file SweepCsv wrote; false with one line in error.
bool ReadSweepCsv(const std::string& path, SweepIdentity& id, std::vector<SweepGame>& games,
                  std::string& error);

}  // namespace gamehost
