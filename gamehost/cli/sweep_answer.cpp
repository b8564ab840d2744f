/*
 * Holds the answer of a sweep in its forms: a CSV that keeps each game and can be read back, and a
 * table that sums the games up by cell. SweepCsv and ReadSweepCsv are a pair that share the column
 * lists, the outcome words and the rule that an unknown number is an empty field, so a change to
 * one needs the other. SweepTable gets its cells from SweepCells, which counts outcomes and works
 * out the rate, its interval and the ticks. The reader trusts no row: it rebuilds the grid from
 * the first one and checks the others against it.
 */
#include "cli/sweep_answer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "boundary/escape.h"
#include "cli/runner.h"
#include "cli/timeline.h"

namespace gamehost {

namespace {

using Outcome = SweepGame::Outcome;

// Indexed by the value of Outcome, and ReadSweepCsv casts the position back, so the order has to
// be that of the enumerators. The words are also the file format.
constexpr const char* OutcomeWords[] = {"victory", "defeat", "none", "crash", "hang", "error"};
// The columns after the sweep's identity and its keys.
constexpr const char* GameColumns[] = {"outcome", "tick",     "game_time",
                                       "pages",   "messages", "exit_code"};
constexpr const char* IdentityColumns[] = {"module", "scenario", "scenario_digest",
                                           "vary",   "share",    "game"};

// A fraction as a percentage with one decimal, formatted from an integer so that every build
// prints the same digits.
std::string Percent(double fraction) {
  // Tenths of a percent: 0.12345 becomes 123 and prints as "12.3%". The fraction must not be
  // negative, or the remainder would bring a second minus sign.
  const long long tenths = std::llround(fraction * 1000);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

// Negative stands for "not known" and shows as a dash.
std::string Number(std::int64_t v) {
  return v < 0 ? "-" : std::to_string(v);
}

// Splits one line by the usual CSV quoting: a,"b,""c""" gives the two fields a and b,"c". There is
// at least one field, even for an empty line.
std::vector<std::string> SplitCsvLine(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // A doubled quote inside quotes is one literal quote; the second is skipped. This must be
      // tested before the single quote, which ends the quoted part.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
        fields.back() += '"', ++i;
      else if (c == '"')
        quoted = false;
      else
        fields.back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      // A carriage return outside quotes is dropped, so files with Windows line ends read the
      // same.
      fields.emplace_back();
    } else if (c != '\r') {
      fields.back() += c;
    }
  }
  return fields;
}

// The one place that sets the order of the columns: identity, then one per key of the grid, then
// the game. SweepCsv writes its fields in this order, and ReadSweepCsv compares the header with
// it.
std::vector<std::string> Header(const SweepGrid& grid) {
  std::vector<std::string> h(std::begin(IdentityColumns), std::end(IdentityColumns));
  for (const SweepKey& k : grid.keys) h.push_back(k.key);
  h.insert(h.end(), std::begin(GameColumns), std::end(GameColumns));
  return h;
}

bool Signed(const std::string& text, std::int64_t& v) {
  std::string ignored;
  // An empty field reads as -1, the reverse of SweepCsv leaving negative numbers out.
  if (text.empty()) return v = -1, true;
  // The sign is taken off and put back by hand, as an exit code may be negative: "-5" is parsed as
  // 5 and negated.
  if (text[0] == '-') {
    if (!ParseDecimal(text.substr(1), 0, INT64_C(999999999999), v, ignored)) return false;
    v = -v;
    return true;
  }
  return ParseDecimal(text, 0, INT64_C(999999999999), v, ignored);
}

}  // namespace

const char* OutcomeWord(Outcome outcome) {
  return OutcomeWords[static_cast<int>(outcome)];
}

// 64-bit FNV-1a as 16 hex digits, to tell whether two shares played the same scenario text. The
// multiplication is meant to wrap around. The bytes are taken as unsigned, since a negative char
// would flip the upper bits too and make the digest depend on the platform.
std::string TextDigest(const std::string& text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  static const char Hex[] = "0123456789abcdef";
  std::string out(16, '0');
  // Filled from the last digit back, so leading zeros stay and the length is fixed.
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = Hex[h & 15];
  return out;
}

std::int64_t Percentile(const std::vector<std::int64_t>& ascending, int percent) {
  if (ascending.empty()) return -1;
  const std::size_t n = ascending.size();
  // Nearest rank, rounded up, so the answer is a tick that did occur and never a mean of two. For
  // 5 ticks the median has rank (250 + 99) / 100 = 3, the third; for 4 ticks it is 2, the lower of
  // the middle pair. The list must be sorted and percent at most 100.
  const std::size_t rank = (static_cast<std::size_t>(percent) * n + 99) / 100;
  return ascending[std::max<std::size_t>(rank, 1) - 1];
}

// The Wilson score interval at 95% for k successes in n games, with k from 0 to n. Unlike the
// plain normal interval it keeps a width when no game or each game is won: 0 of 10 gives 0 to
// about 0.278.
void WilsonInterval(std::int64_t k, std::int64_t n, double& low, double& high) {
  if (n <= 0) {
    // Without games nothing is known, so the interval is the whole range.
    low = 0, high = 1;
    return;
  }
  constexpr double z = 1.959963984540054;
  const double nn = static_cast<double>(n), p = static_cast<double>(k) / nn;
  const double denominator = 1 + z * z / nn;
  const double centre = (p + z * z / (2 * nn)) / denominator;
  const double half = z / denominator * std::sqrt(p * (1 - p) / nn + z * z / (4 * nn * nn));
  // Rounding can push an end slightly past 0 or 1.
  low = std::max(0.0, centre - half);
  high = std::min(1.0, centre + half);
}

std::vector<SweepCell> SweepCells(const SweepGrid& grid, const std::vector<SweepGame>& games) {
  const std::vector<std::size_t> cellKeys = grid.CellKeys();
  // A map, so that the cells come out in ascending order of their values, whatever the order of
  // the games.
  std::map<std::vector<std::int64_t>, SweepCell> cells;
  for (const SweepGame& g : games) {
    const std::vector<std::int64_t> all = grid.Values(g.index);
    std::vector<std::int64_t> values;
    // Games that differ only in keys outside CellKeys fall into the same cell, as its repeated
    // trials.
    for (std::size_t k : cellKeys) values.push_back(all[k]);
    SweepCell& c = cells[values];
    c.values = values;
    ++c.games;
    switch (g.outcome) {
      case Outcome::Victory:
        ++c.victories;
        break;
      case Outcome::Defeat:
        ++c.defeats;
        break;
      case Outcome::None:
        ++c.none;
        break;
      case Outcome::Crash:
        ++c.crashes;
        break;
      case Outcome::Hang:
        ++c.hangs;
        break;
      case Outcome::Error:
        ++c.errors;
        break;
    }
    // Only a decided game has a tick worth ranking; the others would distort the median.
    if (g.outcome == Outcome::Victory || g.outcome == Outcome::Defeat)
      c.outcomeTicks.push_back(g.tick);
  }
  std::vector<SweepCell> out;
  for (auto& [values, c] : cells) {
    std::sort(c.outcomeTicks.begin(), c.outcomeTicks.end());
    // A cell exists only because a game fell into it, so games is at least 1. Games that crashed,
    // hung or were not played count in it too, and so lower the rate.
    c.rate = static_cast<double>(c.victories) / static_cast<double>(c.games);
    WilsonInterval(c.victories, c.games, c.low, c.high);
    out.push_back(std::move(c));
  }
  return out;
}

std::string SweepTable(const SweepIdentity& id, const std::vector<SweepGame>& games) {
  const std::vector<SweepCell> cells = SweepCells(id.grid, games);
  const std::vector<std::size_t> cellKeys = id.grid.CellKeys();
  std::string text = "sweep of module " + Escaped(id.module) + ", scenario " + Quoted(id.scenario) +
                     ": " + std::to_string(id.grid.games()) + " games (" + Escaped(id.grid.Spec()) +
                     ")\n";
  if (id.shares > 1)
    text += "share " + std::to_string(id.share) + " of " + std::to_string(id.shares) + ": " +
            std::to_string(games.size()) + " of the games\n";

  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> head;
  for (std::size_t k : cellKeys) head.push_back(id.grid.keys[k].key);
  for (const char* h : {"games", "victories", "defeats", "no outcome", "crashes", "hangs",
                        "victory rate", "95% interval", "median tick", "p90 tick"})
    head.push_back(h);
  rows.push_back(head);
  // Sums over the cells for the last line. Errors have no column of their own and show up only
  // there.
  SweepCell all;
  for (const SweepCell& c : cells) {
    std::vector<std::string> row;
    for (std::int64_t v : c.values) row.push_back(std::to_string(v));
    for (std::int64_t n : {c.games, c.victories, c.defeats, c.none, c.crashes, c.hangs})
      row.push_back(std::to_string(n));
    row.push_back(Percent(c.rate));
    row.push_back(Percent(c.low) + " to " + Percent(c.high));
    row.push_back(Number(Percentile(c.outcomeTicks, 50)));
    row.push_back(Number(Percentile(c.outcomeTicks, 90)));
    rows.push_back(std::move(row));
    all.games += c.games, all.victories += c.victories, all.defeats += c.defeats;
    all.none += c.none, all.crashes += c.crashes, all.hangs += c.hangs, all.errors += c.errors;
  }
  // Each row needs as many fields as the head, because the widths are sized by it. Fields are
  // padded on the left to the widest of their column, which lines the numbers up at the right.
  std::vector<std::size_t> width(head.size(), 0);
  for (const auto& row : rows)
    for (std::size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], row[i].size());
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i)
      line += (i ? "  " : "") + std::string(width[i] - row[i].size(), ' ') + row[i];
    text += line + "\n";
  }
  text += "in all: " + std::to_string(all.games) + " games, " + std::to_string(all.victories) +
          " victories, " + std::to_string(all.defeats) + " defeats, " + std::to_string(all.none) +
          " no outcome, " + std::to_string(all.crashes) + " crashes, " + std::to_string(all.hangs) +
          " hangs";
  if (all.errors > 0) text += ", " + std::to_string(all.errors) + " not played (bad input)";
  return text + "\n";
}

std::string SweepCsv(const SweepIdentity& id, const std::vector<SweepGame>& games) {
  std::string text, line;
  for (const std::string& h : Header(id.grid)) AppendCsvField(line, h);
  text = line + "\n";
  // Written in each row, so that a file says by itself which share it is; ReadSweepCsv takes it
  // apart at the slash.
  const std::string share = std::to_string(id.share) + "/" + std::to_string(id.shares);
  for (const SweepGame& g : games) {
    line.clear();
    for (const std::string* f : {&id.module, &id.scenario, &id.digest}) AppendCsvField(line, *f);
    AppendCsvField(line, id.grid.Spec());
    AppendCsvField(line, share);
    AppendCsvField(line, std::to_string(g.index));
    for (std::int64_t v : id.grid.Values(g.index)) AppendCsvField(line, std::to_string(v));
    AppendCsvField(line, OutcomeWord(g.outcome));
    for (std::int64_t v : {g.tick, g.time, g.pages, g.messages})
      AppendCsvField(line, v < 0 ? std::string() : std::to_string(v));
    AppendCsvField(line, std::to_string(g.exitCode));
    text += line + "\n";
  }
  return text;
}

// Appends the games to the caller's list and fills id as it goes, so after false both may be half
// filled and are to be dropped. Whether a game belongs to the share that the file names is left to
// MergeSweep.
bool ReadSweepCsv(const std::string& path, SweepIdentity& id, std::vector<SweepGame>& games,
                  std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot read the file";
    return false;
  }
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> header = SplitCsvLine(line);
  const std::size_t fixed = std::size(IdentityColumns), tail = std::size(GameColumns);
  // Only the identity columns can be checked yet, as the keys that follow depend on the grid in
  // the first row. The size is tested first, so that the comparison does not run past the header.
  if (header.size() < fixed + tail ||
      !std::equal(std::begin(IdentityColumns), std::end(IdentityColumns), header.begin())) {
    error = path + ": not a CSV file that gamehost sweep --csv wrote";
    return false;
  }
  bool first = true;
  for (int number = 2; std::getline(in, line); ++number) {
    if (line.empty() || line == "\r") continue;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    const std::vector<std::string> f = SplitCsvLine(line);
    // Makes the fixed indexes into f below good for the rest of the row.
    if (f.size() != header.size()) {
      error = where + std::to_string(f.size()) + " fields, not " + std::to_string(header.size());
      return false;
    }
    if (first) {
      id.module = f[0], id.scenario = f[1], id.digest = f[2];
      std::vector<std::string> specs;
      std::istringstream words(f[3]);
      for (std::string w; words >> w;) specs.push_back(w);
      std::string why;
      // Rebuilding the header from the grid also checks the key columns and the game columns at
      // the end, which the first test left open.
      if (!ParseVary(specs, id.grid, why) || Header(id.grid) != header) {
        error = where + "the keys of the sweep do not match the header";
        return false;
      }
      const std::size_t slash = f[4].find('/');
      std::int64_t k = 0, n = 0;
      // K is the lower bound for N, so K/N with K above N is refused: "3/2" fails, "2/2" passes.
      if (slash == std::string::npos || !ParseDecimal(f[4].substr(0, slash), 1, 100000, k, why) ||
          !ParseDecimal(f[4].substr(slash + 1), k, 100000, n, why)) {
        error = where + "'" + Escaped(f[4]) + "' is no share K/N";
        return false;
      }
      id.share = static_cast<int>(k), id.shares = static_cast<int>(n);
      first = false;
    } else if (f[0] != id.module || f[1] != id.scenario || f[2] != id.digest ||
               f[3] != id.grid.Spec() ||
               f[4] != std::to_string(id.share) + "/" + std::to_string(id.shares)) {
      error = where + "a row of another sweep or share than the file's first";
      return false;
    }
    SweepGame g;
    std::string why;
    if (!ParseDecimal(f[5], 0, id.grid.games() - 1, g.index, why)) {
      error = where + "game " + Escaped(f[5]) + " is not in the grid";
      return false;
    }
    // The values follow from the index, so the columns are there for readers of the file; a
    // mismatch shows that the row was altered or belongs to another grid.
    const std::vector<std::int64_t> values = id.grid.Values(g.index);
    for (std::size_t k = 0; k < values.size(); ++k)
      if (f[fixed + k] != std::to_string(values[k])) {
        error = where + "the values of game " + f[5] + " are not the grid's";
        return false;
      }
    const std::size_t o = fixed + values.size();
    const auto word = std::find(std::begin(OutcomeWords), std::end(OutcomeWords), f[o]);
    std::int64_t code = 0;
    if (word == std::end(OutcomeWords) || !Signed(f[o + 1], g.tick) || !Signed(f[o + 2], g.time) ||
        !Signed(f[o + 3], g.pages) || !Signed(f[o + 4], g.messages) || !Signed(f[o + 5], code)) {
      error = where + "a field of the game is not what gamehost sweep writes";
      return false;
    }
    // The reverse of OutcomeWord.
    g.outcome = static_cast<Outcome>(word - std::begin(OutcomeWords));
    g.exitCode = static_cast<int>(code);
    games.push_back(g);
  }
  // Without a row there is no identity to compare, so a file with only a header is an error.
  if (first) {
    error = path + ": no game in the file";
    return false;
  }
  return true;
}

}  // namespace gamehost
