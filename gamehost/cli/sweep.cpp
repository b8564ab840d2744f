/*
 * Plays one scenario over a grid of settings and reports what the games decided. RunSweep checks
 * all input first, picks the games of its share, and hands them to Sweep, which writes a varied
 * scenario per game, runs it in a child process through PlaySweepGame and stores the row under the
 * game's place in the list. MergeSweep plays nothing: it reads the CSV files of the shares, proves
 * that together they hold each game of the grid once, and restores the order of the games. Both
 * then end in the same table, the same file writing and the same exit code rule.
 */
#include "cli/sweep.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "boundary/escape.h"
#include "cli/child_process.h"
#include "cli/golden.h"
#include "cli/runner.h"
#include "cli/suite.h"
#include "cli/sweep_picture.h"
#include "game/exit_code.h"
#include "game/module_library.h"
#include "game/output_file.h"
#include "game/scenario.h"

#if defined(_WIN32)
#include <io.h>
// Microsoft's C runtime has these two calls under names with an underscore.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace gamehost {

namespace {

namespace fs = std::filesystem;
using Outcome = SweepGame::Outcome;

// The number that follows `after` in text, or -1.
std::int64_t NumberAfter(const std::string& text, const std::string& after) {
  const std::size_t at = text.find(after);
  if (at == std::string::npos) return -1;
  std::int64_t v = 0;
  std::size_t i = at + after.size();
  // The digits must follow at once; a sign or a space gives -1, the same as when the phrase is
  // absent.
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + (text[i] - '0');
  return v;
}

// gamehost run's "result: " line: "victory for local nation 0 at tick 120, game time 120; 2
// pages, 1 message", or "no outcome after tick ..., game time ...; ...".
void ReadResult(const std::string& result, SweepGame& g) {
  g.outcome = StartsWith(result, "victory ")  ? Outcome::Victory
              : StartsWith(result, "defeat ") ? Outcome::Defeat
                                              : Outcome::None;
  // The wording differs with the outcome, so the outcome has to be settled first.
  g.tick = NumberAfter(result, g.outcome == Outcome::None ? " after tick " : " at tick ");
  g.time = NumberAfter(result, ", game time ");
  g.pages = NumberAfter(result, "; ");
  // A bare ", " also stands before "game time", so the message count is looked for only from the
  // last "; " on. From the victory line above, the substring is "; 2 pages, 1 message", which
  // gives 1, while tick and time are both 120 and pages 2.
  const std::size_t semicolon = result.rfind("; ");
  g.messages = semicolon == std::string::npos ? -1 : NumberAfter(result.substr(semicolon), ", ");
}

// The first line of stderr that says something and is no warning of gamehost's own; empty when
// there is none. It becomes the row's reason unless PlaySweepGame has a better one.
std::string FirstComplaint(const std::string& err) {
  for (const std::string& line : SplitLines(err))
    if (!line.empty() && !StartsWith(line, "gamehost: warning: ")) return line;
  return {};
}

bool ReadText(const std::string& path, std::string& text, std::string& error) {
  // Binary, so that the text, and the digest made from it, is the same bytes on each platform.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  // Asks in, not s: inserting an empty file sets the fail bit on s only, so an empty scenario
  // still reads as empty text.
  if (!in) {
    error = path + ": cannot read the scenario file";
    return false;
  }
  text = s.str();
  return true;
}

// A game's scenario in the scratch folder: no rename and no flush to the disk, which a file that
// lives for one game does not need. Never inherited: a child that another thread starts
// meanwhile would hold it open, and on Windows keep it from being removed.
bool WriteScratch(const fs::path& path, const std::string& text, std::string& error) {
#if defined(_WIN32)
  std::FILE* f = std::fopen(path.string().c_str(), "wbN");
#else
  std::FILE* f = std::fopen(path.string().c_str(), "wbe");
#endif
  bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Closed even after a short write, so that the handle does not leak. A failing fclose counts as
  // well, because buffered bytes may reach the file only then.
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) error = path.string() + ": cannot write the game's scenario";
  return ok;
}

// The game's settings as "key=value" pairs with spaces between, for naming a game in a message.
std::string Described(const SweepGrid& grid, std::int64_t game) {
  std::string out;
  for (const ScenarioSetting& s : grid.Settings(game))
    out += (out.empty() ? "" : " ") + s.key + "=" + std::to_string(s.value);
  return out;
}

// The crashes, hangs and errors on stderr, in the order of the games.
void TellTrouble(const SweepGrid& grid, const std::vector<SweepGame>& games, std::FILE* err) {
  constexpr std::size_t MaxTold = 10;
  std::size_t told = 0, more = 0;
  for (const SweepGame& g : games) {
    if (g.outcome != Outcome::Crash && g.outcome != Outcome::Hang && g.outcome != Outcome::Error)
      continue;
    // told goes on counting past the limit, so from the eleventh on a game only adds to more: 13
    // troubled games print 10 lines and "... and 3 more".
    if (told++ >= MaxTold) {
      ++more;
      continue;
    }
    std::fprintf(err, "gamehost: game %lld (%s): %s: %s\n", static_cast<long long>(g.index),
                 Described(grid, g.index).c_str(), OutcomeWord(g.outcome), g.why.c_str());
  }
  if (more > 0) std::fprintf(err, "gamehost: ... and %zu more\n", more);
}

// Goes by the outcome and not by the child's exit code, so a game that only missed the scenario's
// [expect] leaves the sweep at ExitOk. Of several troubles the highest code wins, whatever the
// order of the games.
int CodeOf(const std::vector<SweepGame>& games) {
  int code = ExitOk;
  for (const SweepGame& g : games) {
    if (g.outcome == Outcome::Crash) code = std::max<int>(code, ExitCrash);
    if (g.outcome == Outcome::Hang) code = std::max<int>(code, ExitHang);
    if (g.outcome == Outcome::Error) code = std::max<int>(code, ExitBadInput);
  }
  return code;
}

// An empty path means that the file is not wanted. The table is written before the picture, so a
// picture that fails leaves the new CSV in place.
bool WriteAnswerFiles(const SweepIdentity& id, const std::vector<SweepGame>& games,
                      const std::string& csvPath, const std::string& picturePath,
                      const RunFiles& files, std::string& error) {
  if (!csvPath.empty() &&
      (!files.MayWrite(csvPath, error) || !ReplaceFileWith(csvPath, SweepCsv(id, games), error)))
    return false;
  if (!picturePath.empty() && (!files.MayWrite(picturePath, error) ||
                               !ReplaceFileWith(picturePath, SweepPictureSvg(id, games), error)))
    return false;
  return true;
}

// Every value of every key within its bounds, and the scenario readable with the smallest and
// with the largest of them all: the games need not start to find a bad grid.
bool CheckGrid(const SweepGrid& grid, const Scenario& scenario, const std::string& text,
               const std::string& source, std::string& error) {
  std::vector<ScenarioSetting> lows, highs;
  for (const SweepKey& k : grid.keys) {
    std::int64_t lo = 0, hi = 0;
    std::string why;
    if (!VaryKeyBounds(scenario, k.key, lo, hi, why)) {
      error = "--vary " + Escaped(k.key) + ": " + why;
      return false;
    }
    // Only the two ends are tested, which covers the values between them as long as k.values is in
    // ascending order.
    for (std::int64_t v : {k.values.front(), k.values.back()})
      if (v < lo || v > hi) {
        error = "--vary " + Escaped(k.key) + "=" + Escaped(k.spec) + ": " + std::to_string(v) +
                " is out of bounds: " + k.key + " is from " + std::to_string(lo) + " to " +
                std::to_string(hi);
        return false;
      }
    lows.push_back({k.key, k.values.front()});
    highs.push_back({k.key, k.values.back()});
  }
  // Bounds are checked key by key above; this tries the keys together, once with all the lowest
  // and once with all the highest values, through the same text change that the games will use.
  for (const auto* settings : {&lows, &highs}) {
    std::string varied, why;
    Scenario check;
    if (!VariedScenarioText(text, source, *settings, varied, why) ||
        !ParseScenario(varied, source, check, why)) {
      std::string with;
      for (const ScenarioSetting& s : *settings)
        with += (with.empty() ? "" : " ") + s.key + "=" + std::to_string(s.value);
      error = "--vary: with " + with + ": " + why;
      return false;
    }
  }
  return true;
}

// Plays the listed games in parallel and collects their rows. It keeps references to the options
// and the grid, so both must outlive it, and Play moves the rows out, so an object is good for one
// Play.
class Sweep {
 public:
  Sweep(const SweepOptions& o, const SweepGrid& grid, std::string text, fs::path scratch,
        std::vector<std::int64_t> list, std::FILE* err)
      : o_(o),
        grid_(grid),
        text_(std::move(text)),
        scratch_(std::move(scratch)),
        list_(std::move(list)),
        games_(list_.size()),
        err_(err) {
    // The progress line rewrites itself with carriage returns, which would only litter a log file,
    // so it is shown on a terminal alone.
    progress_ = isatty(fileno(err)) != 0;
  }

  std::vector<SweepGame> Play() {
    self_ = o_.self.empty() ? OwnExecutable() : o_.self;
    // The rows are read below without the lock, which relies on PlayInParallel coming back only
    // after the last game.
    PlayInParallel(list_.size(), o_.jobs, [this](std::size_t i) { PlayAndCount(i); });
    // Blanks the progress line, so that what is printed next starts on a clean one.
    if (progress_) std::fprintf(err_, "\r%*s\r", 72, "");
    return std::move(games_);
  }

 private:
  const SweepOptions& o_;
  const SweepGrid& grid_;
  std::string text_;
  fs::path scratch_;
  std::string self_;
  // Must stay declared before games_: members are initialised in this order, and the constructor
  // sizes games_ from list_, the parameter having been moved from by then.
  std::vector<std::int64_t> list_;
  std::vector<SweepGame> games_;
  std::FILE* err_;
  std::mutex mutex_;  // finished_ and the progress line
  std::size_t finished_ = 0;
  bool progress_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();

  void PlayAndCount(std::size_t i) {
    // Played outside the lock; inside it the games would run one after another.
    SweepGame g = PlayOne(list_[i]);
    std::lock_guard<std::mutex> lock(mutex_);
    // Stored by place in the list and not by time of finishing, so the rows come out in the same
    // order whatever the number of jobs.
    games_[i] = std::move(g);
    ++finished_;
    if (progress_) Progress();
  }

  void Progress() {
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // Mean time per finished game times the games left: 10 of 40 done after 20 s gives 20 / 10 *
    // 30, about 60 s. The caller has raised finished_ already, so it is at least 1 here. With
    // several jobs the mean is already shortened by the parallel play.
    const double left =
        spent / static_cast<double>(finished_) * static_cast<double>(list_.size() - finished_);
    std::fprintf(err_, "\r%zu/%zu games, about %.0f s left ", finished_, list_.size(), left);
    std::fflush(err_);
  }

  SweepGame PlayOne(std::int64_t index) {
    SweepGame g;
    std::string varied, error;
    // The game's index in the name keeps games that run at the same time from sharing a file.
    const fs::path file = scratch_ / ("game-" + std::to_string(index) + ".toml");
    if (!VariedScenarioText(text_, o_.scenarioPath, grid_.Settings(index), varied, error) ||
        !WriteScratch(file, varied, error)) {
      g.outcome = Outcome::Error;
      g.exitCode = ExitBadInput;
      g.why = error;
    } else {
      g = PlaySweepGame(self_, o_.modulePath, file.string(), o_.callLimit);
    }
    std::error_code ec;
    // Also tried when the writing failed, as a partial file may be there. A failure to remove is
    // ignored, since RunSweep clears the whole folder at the end.
    fs::remove(file, ec);
    // Set last, because PlaySweepGame returns a new row that knows nothing of the grid.
    g.index = index;
    return g;
  }
};

}  // namespace

// The tests below go from the least to the most that is known of the child: not started, killed at
// the limit, ended by a signal, and only then an exit code, which means something in the last case
// alone.
SweepGame PlaySweepGame(const std::string& self, const std::string& modulePath,
                        const std::string& scenarioPath, int callLimit) {
  SweepGame g;
  // Past its result only the report and the unloading are left: a limit there too.
  const ChildResult child = RunChild(
      self,
      {"run", modulePath, "--scenario", scenarioPath, "--call-limit", std::to_string(callLimit)},
      {"result: ", callLimit});
  g.why = FirstComplaint(child.err);
  if (!child.started) {
    g.outcome = Outcome::Error;
    g.exitCode = ExitBadInput;
    g.why = child.startError;
    return g;
  }
  // A call that hangs during the game is reported by gamehost run itself, with ExitHang below;
  // this is the limit that starts at the result line.
  if (child.killed) {
    g.outcome = Outcome::Hang;
    g.exitCode = ExitHang;
    g.why =
        "the game's process did not end within --call-limit after its result: the module "
        "hangs while it unloads";
    return g;
  }
  if (!child.exited) {
    g.outcome = Outcome::Crash;
    g.exitCode = ExitCrash;
    g.why = "ended by signal " + std::to_string(child.signal) + ", which the crash guard missed";
    return g;
  }
  g.exitCode = child.exitCode;
  switch (child.exitCode) {
    case ExitOk:
    case ExitExpectation:  // the scenario's [expect] is no business of a sweep's
      for (const std::string& line : SplitLines(child.out))
        if (StartsWith(line, "result: ")) ReadResult(line.substr(8), g);
      break;
    case ExitBadInput:
      g.outcome = Outcome::Error;
      break;
    case ExitHang:
      g.outcome = Outcome::Hang;
      break;
    default:  // ExitCrash, or an exit() of module code with a code of its own
      g.outcome = Outcome::Crash;
      if (child.exitCode != ExitCrash)
        g.why = "the game's process ended with exit code " + std::to_string(child.exitCode) +
                ", which gamehost never gives";
  }
  return g;
}

int RunSweep(const SweepOptions& o, std::FILE* out, std::FILE* err) {
  std::error_code ec;
  // All checks come before the first game, so that bad input costs no playing time.
  if (!fs::exists(o.modulePath, ec)) return Fail(err, o.modulePath + ": no such module file");
  Scenario scenario;
  std::string error, text;
  if (!LoadScenarioFile(o.scenarioPath, scenario, error) || !ReadText(o.scenarioPath, text, error))
    return Fail(err, error);
  SweepIdentity id;
  if (!ParseVary(o.vary, id.grid, error) ||
      !CheckGrid(id.grid, scenario, text, o.scenarioPath, error))
    return Fail(err, error);
  id.module = ModuleName(o.modulePath);
  id.scenario = fs::path(o.scenarioPath).filename().string();
  id.digest = TextDigest(text);
  id.share = o.share, id.shares = o.shares;
  // With no more shares than games each share gets at least one game. That matters later:
  // ReadSweepCsv refuses a file without a game, so an empty share could not be merged.
  if (o.shares > id.grid.games())
    return Fail(err, "--shard " + std::to_string(o.share) + "/" + std::to_string(o.shares) +
                         ": the grid has only " + std::to_string(id.grid.games()) +
                         " games, fewer than the shares");

  // The outputs are declared next to the inputs before playing, so that a path that is refused
  // ends the run here and not after the last game.
  RunFiles files;
  files.AddInput(o.modulePath);
  files.AddInput(o.scenarioPath);
  if (!o.csvPath.empty() && !files.AddOutput(o.csvPath, "the games' table", error))
    return Fail(err, error);
  if (!o.picturePath.empty() && !files.AddOutput(o.picturePath, "the picture", error))
    return Fail(err, error);

  std::vector<std::int64_t> list;
  // Deals the games out in turn: with 3 shares, share 2 gets games 1, 4, 7 and so on. MergeSweep
  // tests the rows by the same formula, so the two must change together.
  for (std::int64_t i = 0; i < id.grid.games(); ++i)
    if (static_cast<int>(i % o.shares) + 1 == o.share) list.push_back(i);
  fs::path scratch;
  if (!MakeScratchFolder("sweep", "the games' scenarios", scratch, error)) return Fail(err, error);
  const std::vector<SweepGame> games =
      Sweep(o, id.grid, text, scratch, std::move(list), err).Play();
  // Result ignored: a folder left behind does not change what the games decided.
  fs::remove_all(scratch, ec);

  std::fputs(SweepTable(id, games).c_str(), out);
  // Flushed before the troubles go to err, so that the table comes first when both streams end in
  // one place.
  std::fflush(out);
  TellTrouble(id.grid, games, err);
  if (!WriteAnswerFiles(id, games, o.csvPath, o.picturePath, files, error)) return Fail(err, error);
  return CodeOf(games);
}

int MergeSweep(const std::vector<std::string>& csvPaths, const std::string& picturePath,
               std::FILE* out, std::FILE* err) {
  if (csvPaths.empty()) return Fail(err, "--merge: give the CSV files of the shares");
  SweepIdentity whole;
  std::vector<std::string> byShare;  // the file of each share, once seen
  std::vector<SweepGame> games;
  std::string error;
  for (const std::string& path : csvPaths) {
    SweepIdentity id;
    std::vector<SweepGame> rows;
    if (!ReadSweepCsv(path, id, rows, error)) return Fail(err, error);
    // The first file sets the sweep that the others must match, the digest included, so shares
    // played with an edited scenario do not mix. byShare gets one slot per share, and an empty
    // slot means not seen yet.
    if (byShare.empty()) {
      whole = id;
      byShare.resize(static_cast<std::size_t>(id.shares));
    } else if (id.module != whole.module || id.scenario != whole.scenario ||
               id.digest != whole.digest || id.grid.Spec() != whole.grid.Spec() ||
               id.shares != whole.shares) {
      return Fail(err, path + ": not a share of the sweep of " + csvPaths.front() +
                           " (another module, scenario, --vary or number of shares)");
    }
    // In range, because ReadSweepCsv accepts only shares from 1 to the number of shares, and that
    // number was compared just above.
    std::string& seen = byShare[static_cast<std::size_t>(id.share - 1)];
    if (!seen.empty())
      return Fail(err, "share " + std::to_string(id.share) + " of " + std::to_string(id.shares) +
                           " is given twice: " + seen + " and " + path);
    seen = path;
    for (SweepGame& g : rows) {
      if (static_cast<int>(g.index % id.shares) + 1 != id.share)
        return Fail(err, path + ": game " + std::to_string(g.index) + " is not of share " +
                             std::to_string(id.share) + " of " + std::to_string(id.shares));
      games.push_back(g);
    }
  }
  std::string missing;
  for (std::size_t k = 0; k < byShare.size(); ++k)
    if (byShare[k].empty()) missing += (missing.empty() ? "" : ", ") + std::to_string(k + 1);
  if (!missing.empty())
    return Fail(err, "share" + std::string(missing.find(',') == std::string::npos ? " " : "s ") +
                         missing + " of " + std::to_string(whole.shares) + " missing: the files " +
                         "given hold the others only");
  std::sort(games.begin(), games.end(),
            [](const SweepGame& a, const SweepGame& b) { return a.index < b.index; });
  // Once sorted, game i must stand at place i. For 0, 1, 1, 2 the check stops at place 2 and finds
  // game 1 twice; for 0, 1, 3 it stops there too and finds game 2 missing.
  for (std::size_t i = 0; i < games.size(); ++i)
    if (games[i].index != static_cast<std::int64_t>(i)) {
      const bool twice = i > 0 && games[i].index == games[i - 1].index;
      return Fail(err, "game " +
                           std::to_string(twice ? games[i].index : static_cast<std::int64_t>(i)) +
                           (twice ? " is in the files twice" : " is in none of the files") +
                           ": a share's file is not whole");
    }
  // The loop proved that the games run from 0 without a gap, so only the end can be missing, and
  // the size is the first index that is not there.
  if (static_cast<std::int64_t>(games.size()) != whole.grid.games())
    return Fail(err, "game " + std::to_string(games.size()) +
                         " is in none of the files: a share's file is not whole");
  // Now a whole sweep: SweepTable leaves out its line about the share, and the output equals that
  // of a sweep never split.
  whole.share = whole.shares = 1;
  RunFiles files;
  for (const std::string& p : csvPaths) files.AddInput(p);
  if (!picturePath.empty() && !files.AddOutput(picturePath, "the picture", error))
    return Fail(err, error);
  std::fputs(SweepTable(whole, games).c_str(), out);
  std::fflush(out);
  if (!WriteAnswerFiles(whole, games, "", picturePath, files, error)) return Fail(err, error);
  return CodeOf(games);
}

}  // namespace gamehost
