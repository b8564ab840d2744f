/*
 * Finds the scenarios to play, runs them in parallel child processes of gamehost, and turns what
 * each child printed and how it ended into one row of a report. RunSuite does the set-up in order:
 * collect, filter, take a share, claim the report file, make a scratch folder, and then hand the
 * list to Suite. In Suite, worker threads play scenarios without a lock and take the mutex only to
 * store and print rows, so output follows the list and not the order of finishing. A row is judged
 * first by the child's exit and output, and only a passed or failed one goes on to its golden
 * file.
 */
#include "cli/suite.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include "cli/child_process.h"
#include "cli/golden.h"
#include "cli/runner.h"
#include "cli/suite_report.h"
#include "game/exit_code.h"
#include "game/output_file.h"

#if defined(_WIN32)
#include <io.h>
// The Windows C runtime spells these two with a leading underscore; the code below uses the POSIX
// names on both platforms.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace gamehost {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Result = SuiteRow::Result;

// path is what gets opened and shown, relative is what sorting and --filter look at. For the
// folder "levels" holding a/b.toml, path is "levels/a/b.toml" and relative is "a/b.toml".
struct Scenario {
  std::string path;      // as found: the folder as given, then the path below it
  std::string relative;  // below the folder given, with '/'; the path itself for a file
};

// A glob: '*' and '?' stay within one part of the path, "**" crosses parts.
bool Glob(const char* p, const char* s) {
  for (; *p; ++p, ++s) {
    if (*p == '*') {
      const bool any = p[1] == '*';
      while (*p == '*') ++p;
      // A star at the end of the pattern takes all that is left, but a single one only if no '/'
      // is in it.
      if (!*p) return any || !std::strchr(s, '/');
      for (;; ++s) {
        if (Glob(p, s)) return true;
        if (!*s || (!any && *s == '/')) return false;
      }
    }
    if (!*s || (*p == '?' ? *s == '/' : *p != *s)) return false;
  }
  return !*s;
}

// Every *.toml below folder at any depth, each folder once however links lead to it again.
void Search(const fs::path& folder, const fs::path& below, std::set<fs::path>& seen,
            std::vector<Scenario>& found) {
  std::error_code ec;
  // The resolved path goes into seen before the descent, so a link back to a parent folder ends
  // the recursion instead of looping. A folder that cannot be resolved adds nothing.
  const fs::path real = fs::canonical(folder, ec);
  if (ec || !seen.insert(real).second) return;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const fs::path name = e.path().filename();
    std::error_code kind;
    if (e.is_directory(kind)) {
      Search(e.path(), below / name, seen, found);
    } else if (name.extension() == ".toml" && e.is_regular_file(kind)) {
      found.push_back({e.path().string(), (below / name).generic_string()});
    }
  }
}

// The finds of each argument are sorted among themselves and appended, so the arguments keep the
// order they were given in. The first argument that is neither a folder nor a file ends the
// collection with an error.
bool Collect(const std::vector<std::string>& paths, std::vector<Scenario>& list,
             std::string& error) {
  std::set<fs::path> seenFolders, seenFiles;
  for (const std::string& arg : paths) {
    std::error_code ec;
    const fs::file_status st = fs::status(arg, ec);
    std::vector<Scenario> found;
    if (fs::is_directory(st)) {
      Search(arg, {}, seenFolders, found);
      // A directory iterator promises no order; without the sort, rows and shares could differ
      // between machines.
      std::sort(found.begin(), found.end(),
                [](const Scenario& a, const Scenario& b) { return a.relative < b.relative; });
    } else if (fs::is_regular_file(st)) {
      found.push_back({arg, fs::path(arg).generic_string()});
    } else {
      error = arg + ": " +
              (st.type() == fs::file_type::not_found ? "no such scenario or folder"
                                                     : "neither a scenario nor a folder");
      return false;
    }
    for (Scenario& s : found) {
      std::error_code ignored;
      // A scenario named by itself and found again through its folder, or reached by a link, is
      // played once, at its first place in the list.
      if (seenFiles.insert(fs::weakly_canonical(s.path, ignored)).second)
        list.push_back(std::move(s));
    }
  }
  return true;
}

// Drops leading spaces only; a line of nothing but spaces becomes empty.
std::string Trimmed(const std::string& line) {
  const std::size_t from = line.find_first_not_of(' ');
  return from == std::string::npos ? std::string() : line.substr(from);
}

// The line of gamehost's own on stderr that says what went wrong, past any warnings and
// whatever the runtime or the module wrote; else the first line there is.
std::string Complaint(const std::vector<std::string>& err) {
  // Two passes, so that a real complaint wins even when other output stands before it.
  for (const std::string& line : err)
    if (StartsWith(line, "gamehost: ") && !StartsWith(line, "gamehost: warning: ")) return line;
  for (const std::string& line : err)
    if (!line.empty()) return line;
  return {};
}

std::string SignalName(int signal) {
#if defined(_WIN32)
  return "signal " + std::to_string(signal);
#else
  // The name is added only if the library has one; the number is always there.
  const char* name = strsignal(signal);
  return "signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : "");
#endif
}

std::string ReadAll(const std::string& path, bool& ok) {
  // Opened at its end, so that tellg gives the size to allocate. Binary mode keeps that size equal
  // to the bytes read; an empty file reads as an empty string with ok true.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string text;
  ok = static_cast<bool>(in);
  if (!ok) return text;
  text.resize(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  ok = static_cast<bool>(in.read(text.data(), static_cast<std::streamsize>(text.size())));
  return text;
}

// Plays one list once. The options are held by reference and must outlive the object. PlayOne runs
// on many threads at once and touches only its own row and members that no longer change; what the
// threads share is written in PlayAndPrint, under the mutex.
class Suite {
 public:
  Suite(const SuiteOptions& o, std::vector<Scenario> list, fs::path scratch, std::FILE* out,
        std::FILE* err)
      : o_(o),
        list_(std::move(list)),
        scratch_(std::move(scratch)),
        out_(out),
        err_(err),
        rows_(list_.size()),
        done_(list_.size(), false),
        order_(list_.size()) {
    // The progress line rewrites itself with '\r', which makes sense on a terminal only, not in a
    // log.
    progress_ = isatty(fileno(err)) != 0;
    // width_ starts at 8, the length of the heading "scenario", so the column is never narrower
    // than its title.
    for (const Scenario& s : list_) width_ = std::max(width_, s.path.size());
    // The longest runs first, as far as goldens tell their length, so that none of them starts
    // last and keeps the suite waiting on one core; the rest in path order. Rows stay in path
    // order whatever the order they are played in.
    std::vector<std::uint64_t> length(list_.size(), 0);
    for (std::size_t i = 0; i < list_.size(); ++i) {
      order_[i] = i;
      // Where goldens are not compared the lengths stay 0, and the stable sort below then leaves
      // path order as it is.
      if (o_.goldens && !o_.updateGoldens)
        length[i] = RecordedLines(fs::path(list_[i].path).replace_extension(".golden").string());
    }
    // order_ holds indexes into list_: lengths 10, 500, 0, 500 give the order 1, 3, 0, 2.
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::size_t a, std::size_t b) { return length[a] > length[b]; });
  }

  int Play() {
    self_ = o_.self.empty() ? OwnExecutable() : o_.self;
    const auto start = Clock::now();
    if (o_.tap)
      std::fputs(TapHead(list_.size()).c_str(), out_);
    else
      std::fprintf(out_, "%-6s %-*s  %s\n", "result", static_cast<int>(width_), "scenario",
                   "what happened");
    std::fflush(out_);
    // k counts the jobs started, order_[k] is the row it fills. Summary and rows() read the rows
    // without the lock, so all jobs must have ended when this returns.
    PlayInParallel(list_.size(), o_.jobs, [this](std::size_t k) { PlayAndPrint(order_[k]); });
    seconds_ = std::chrono::duration<double>(Clock::now() - start).count();
    if (progress_) std::fprintf(err_, "\r%*s\r", 72, "");
    return Summary();
  }

  const std::vector<SuiteRow>& rows() const { return rows_; }
  double seconds() const { return seconds_; }

 private:
  const SuiteOptions& o_;
  std::vector<Scenario> list_;
  fs::path scratch_;
  std::FILE* out_;
  std::FILE* err_;
  std::string self_;
  std::vector<SuiteRow> rows_;
  // A vector<bool> packs neighbours into one word, so even writes to different elements need the
  // mutex.
  std::vector<bool> done_;
  std::vector<std::size_t> order_;  // the order the scenarios are played in
  std::mutex mutex_;                // rows_, done_, printed_ and the two streams
  // Rows before printed_ are on out already; finished_ counts rows stored in any order, failing_
  // those of them that are not a pass.
  std::size_t printed_ = 0, finished_ = 0, failing_ = 0;
  std::size_t width_ = 8;
  bool progress_ = false;
  double seconds_ = 0;
  Clock::time_point start_ = Clock::now();

  void PlayAndPrint(std::size_t i) {
    // Played before the lock is taken; under it, the games would run one at a time.
    SuiteRow row = PlayOne(i);
    std::lock_guard<std::mutex> lock(mutex_);
    rows_[i] = std::move(row);
    done_[i] = true;
    ++finished_;
    if (rows_[i].result != Result::Pass) ++failing_;
    // Wipes the progress line first, as out and err may be the same terminal.
    if (progress_) std::fprintf(err_, "\r%*s\r", 72, "");
    // Prints as far as the rows are complete without a gap. If rows 1 and 2 finish before row 0,
    // nothing appears until row 0 is done, and then all three do.
    for (; printed_ < list_.size() && done_[printed_]; ++printed_) Print(printed_);
    std::fflush(out_);
    if (progress_) Progress();
  }

  void Progress() {
    const double spent = std::chrono::duration<double>(Clock::now() - start_).count();
    // Average time per finished scenario times those left: 10 of 40 done after 20 s gives 20 / 10
    // * 30, about 60 s. finished_ is at least 1 here, as PlayAndPrint counts its row first.
    const double left =
        spent / static_cast<double>(finished_) * static_cast<double>(list_.size() - finished_);
    std::fprintf(err_, "%zu/%zu done, %zu not passed, about %.0f s left", finished_, list_.size(),
                 failing_, left);
    std::fflush(err_);
  }

  // Called with the mutex held. TAP numbers its tests from 1, hence i + 1, and takes notes as "# "
  // comment lines.
  void Print(std::size_t i) {
    const SuiteRow& r = rows_[i];
    if (o_.tap) {
      std::fputs(TapLine(r, i + 1).c_str(), out_);
      for (const std::string& n : r.notes) std::fprintf(out_, "# %s\n", n.c_str());
      return;
    }
    std::fprintf(out_, "%-6s %-*s  %s\n", ResultWord(r.result), static_cast<int>(width_),
                 r.path.c_str(), r.happened.c_str());
    if (!r.reason.empty()) std::fprintf(out_, "       %s\n", r.reason.c_str());
    for (const std::string& d : r.details) std::fprintf(out_, "       %s\n", d.c_str());
    for (const std::string& n : r.notes) std::fprintf(out_, "       %s\n", n.c_str());
  }

  int Summary() {
    // Indexed by the value of Result; the wording below relies on the enum running pass, fail,
    // crash, hang, error from 0. A share with no scenarios gives all zeros and ExitOk.
    std::size_t count[5] = {};
    int code = ExitOk;
    for (const SuiteRow& r : rows_) {
      ++count[static_cast<int>(r.result)];
      code = std::max(code, r.exitCode);
    }
    std::string line = std::to_string(count[0]) + " passed, " + std::to_string(count[1]) +
                       " failed, " + std::to_string(count[2]) + " crashed, " +
                       std::to_string(count[3]) + " hung, " + std::to_string(count[4]) + " errors";
    if (o_.shares > 1)
      line += "; share " + std::to_string(o_.share) + " of " + std::to_string(o_.shares);
    std::fprintf(out_, "%s%s\n", o_.tap ? "# " : "", line.c_str());
    return code;
  }

  SuiteRow PlayOne(std::size_t i) {
    const Scenario& s = list_[i];
    SuiteRow row;
    row.path = s.path;
    const auto start = Clock::now();
    fs::path golden = fs::path(s.path).replace_extension(".golden");
    std::error_code ec;
    const bool hasGolden = o_.goldens && fs::exists(golden, ec);
    // A transcript is asked for only when there is a golden to compare or one to write.
    const bool traced = hasGolden || o_.updateGoldens;
    // Named by the row's index, so scenarios of the same file name in different folders do not
    // overwrite each other's transcript while they run side by side.
    const std::string trace = (scratch_ / (std::to_string(i) + ".trace")).string();
    std::vector<std::string> args = {"run",  o_.modulePath,  "--scenario",
                                     s.path, "--call-limit", std::to_string(o_.callLimit)};
    if (o_.checkSavesEvery > 0) {
      args.push_back("--check-saves");
      args.push_back(std::to_string(o_.checkSavesEvery));
    }
    if (traced) {
      args.push_back("--trace");
      args.push_back(trace);
    }
    if (o_.strict) args.push_back("--strict");
    if (o_.tickBudget > 0) {
      args.push_back("--tick-budget");
      args.push_back(std::to_string(o_.tickBudget));
    }
    // Past its result only the report and the unloading are left: a limit there too.
    const ChildResult child = RunChild(self_, args, {"result: ", o_.callLimit});
    Judge(child, row, o_.callLimit);
    // A run that crashed, hung or never started has no complete transcript to compare or keep.
    // Judge must come first, as it sets the result asked for here.
    if (traced && (row.result == Result::Pass || row.result == Result::Fail))
      Goldens(child, golden.string(), trace, hasGolden, row);
    // Removed at once, so the scratch folder holds only the transcripts of games still being
    // handled. With no trace written this does nothing.
    fs::remove(trace, ec);
    row.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return row;
  }

  // The row from how gamehost run ended and what it said.
  static void Judge(const ChildResult& child, SuiteRow& row, int callLimit) {
    const std::vector<std::string> out = SplitLines(child.out), err = SplitLines(child.err);
    // No break: if module code prints such a line too, the last one counts. The 8 is the length of
    // "result: ".
    for (const std::string& line : out)
      if (StartsWith(line, "result: ")) row.happened = line.substr(8);
    for (const std::string& line : err)
      if (StartsWith(line, "gamehost: warning: ") && !IsStrictMissesNotice(line))
        row.notes.push_back(line.substr(10));
    if (!child.started) {
      row.result = Result::Error;
      row.exitCode = ExitBadInput;
      row.reason = child.startError;
      return;
    }
    // Asked before exited, so that a process the suite itself ended reads as a hang and not as a
    // crash by signal.
    if (child.killed) {
      row.result = Result::Hang;
      row.exitCode = ExitHang;
      row.reason = "the game's process did not end within " + std::to_string(callLimit) +
                   (callLimit == 1 ? " second" : " seconds") +
                   " after its result (--call-limit): the module hangs while it unloads";
      return;
    }
    if (!child.exited) {
      row.result = Result::Crash;
      row.exitCode = ExitCrash;
      row.reason = "the game's process was ended by " + SignalName(child.signal) +
                   ", which the crash guard did not catch";
      if (!Complaint(err).empty()) row.details.push_back(Complaint(err));
      return;
    }
    const int code = child.exitCode;
    row.exitCode = code;
    switch (code) {
      case ExitBadInput:
        row.result = Result::Error;
        row.reason = Complaint(err);
        return;
      case ExitCrash:
      case ExitHang:
        row.result = code == ExitCrash ? Result::Crash : Result::Hang;
        row.reason = Complaint(err);
        return;
      case ExitOk:
      case ExitExpectation:
      case ExitSavesDiffer:
        break;
      // A code from module code's own exit() is replaced by ExitCrash, so it never reaches the
      // suite's exit code, which is the highest of the rows. ExitTranscriptDiffers has no case
      // because the suite compares goldens itself, after this.
      default:
        row.result = Result::Crash;
        row.exitCode = ExitCrash;
        row.reason = "the game's process ended with exit code " + std::to_string(code) +
                     ", which gamehost never gives: module code ended it";
        return;
    }
    // Module code may call exit(0) in the middle of a game. Without this check that would count as
    // a pass.
    if (row.happened.empty()) {
      row.result = Result::Crash;
      row.exitCode = ExitCrash;
      row.reason = "the game's process ended with exit code " + std::to_string(code) +
                   " before its result: module code ended it";
      return;
    }
    row.result = code == ExitOk ? Result::Pass : Result::Fail;
    for (std::size_t k = 0; k < out.size(); ++k) {
      if (code == ExitExpectation && out[k] == "expectations: NOT held") {
        // The indented lines below the heading are the expectations that failed: the first becomes
        // the reason, the others details. The first line without the indent ends them.
        for (std::size_t m = k + 1; m < out.size() && StartsWith(out[m], "  "); ++m)
          (row.reason.empty() ? row.reason : row.details.emplace_back()) = Trimmed(out[m]);
        break;
      }
      if (code == ExitSavesDiffer && StartsWith(out[k], "saves: ")) {
        row.reason = out[k];
        break;
      }
    }
    // Broken duties share this exit code with failed expectations, and both can occur in one run;
    // the duties are then a detail below the expectation that gave the reason.
    if (code == ExitExpectation) {
      for (const std::string& line : out) {
        if (!StartsWith(line, "duties: NOT kept")) continue;
        const std::string broke = "the module broke its duties (--strict; the warnings say which)";
        (row.reason.empty() ? row.reason : row.details.emplace_back()) = broke;
      }
    }
  }

  void Goldens(const ChildResult& child, const std::string& golden, const std::string& trace,
               bool hasGolden, SuiteRow& row) {
    bool ok = false;
    const std::string transcript = ReadAll(trace, ok);
    if (!ok) {
      Broken(row, trace + ": the transcript of the run cannot be read");
      return;
    }
    const std::vector<std::string> out = DigestOutLines(SplitLines(child.out));
    const std::vector<std::string> err = DigestErrLines(SplitLines(child.err));
    if (o_.updateGoldens) {
      // Only a run that did what its scenario expects is worth keeping.
      if (row.exitCode == ExitExpectation) return;
      GoldenCheck old;
      std::string error;
      // An update keeps the kind of golden that is there: a whole transcript stays whole, while a
      // digest, a new golden or one that does not open is written as a digest.
      const bool whole = hasGolden && old.Open(golden, error) && !old.digest();
      RunFiles files;
      files.AddInput(o_.modulePath);
      files.AddInput(row.path);
      if (!files.AddOutput(golden, "the golden file", error) ||
          !ReplaceFileWith(golden, whole ? transcript : DigestOf(out, err, transcript), error)) {
        Broken(row, error);
        return;
      }
      row.notes.push_back(std::string("wrote ") + golden +
                          (whole ? " (the whole transcript)" : " (a digest)"));
      return;
    }
    GoldenCheck check;
    std::string error;
    if (!check.Open(golden, error)) {
      Broken(row, error);
      return;
    }
    // A transcript runs to millions of lines: each is looked at where it lies.
    const std::string_view text = transcript;
    // Each step goes just past the newline, so "a\nb\n" gives two lines and no empty third; a last
    // line without a newline is still taken.
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view line = text.substr(at, end - at);
      check.Line(line, TickOfLine(line));
      at = end + 1;
    }
    // The check is fed in order: Open, each line of the transcript, then Finish with the digest
    // lines of the output; differs and Report are asked only after that.
    check.Finish(out, err);
    if (!check.differs()) return;
    const std::vector<std::string> report = SplitLines(check.Report(o_.modulePath, row.path));
    // A run that passed until now fails with the report's first line as its reason. One that had
    // failed already keeps its own reason, and the difference goes below it as details.
    if (row.result == Result::Pass) {
      row.result = Result::Fail;
      row.reason = report.front();
      row.details.assign(report.begin() + 1, report.end());
    } else {
      for (const std::string& line : report) row.details.push_back(Trimmed(line));
    }
    row.exitCode = std::max(row.exitCode, static_cast<int>(ExitTranscriptDiffers));
  }

  static void Broken(SuiteRow& row, const std::string& why) {
    row.result = Result::Error;
    // The higher code stays, so an error over the golden does not hide a graver code the run gave.
    row.exitCode = std::max(row.exitCode, static_cast<int>(ExitBadInput));
    row.reason = why;
  }
};

// A fresh folder for the runs' transcripts.

}  // namespace

bool ParseShard(const std::string& text, int& share, int& shares, std::string& error) {
  const std::size_t slash = text.find('/');
  auto digits = [](const std::string& s) {
    // Digits alone keep out signs, spaces and a second slash, and at most 6 of them keep std::stoi
    // within an int, so it cannot throw.
    return !s.empty() && s.size() <= 6 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (slash == std::string::npos || !digits(text.substr(0, slash)) ||
      !digits(text.substr(slash + 1))) {
    error = "'" + text + "' is not K/N, two whole numbers (the 2nd share of 3: 2/3)";
    return false;
  }
  share = std::stoi(text.substr(0, slash));
  shares = std::stoi(text.substr(slash + 1));
  // For "4/3" share and shares are already set when this returns false; callers must go by the
  // return value.
  if (shares < 1 || share < 1 || share > shares) {
    error = "'" + text + "': K must be from 1 to N, and N at least 1";
    return false;
  }
  return true;
}

int RunSuite(const SuiteOptions& o, std::FILE* out, std::FILE* err) {
  std::error_code ec;
  if (!fs::exists(o.modulePath, ec)) return Fail(err, o.modulePath + ": no such module file");
  std::vector<Scenario> all;
  std::string error;
  if (!Collect(o.paths, all, error)) return Fail(err, error);
  std::vector<Scenario> list;
  for (Scenario& s : all) {
    bool wanted = o.filters.empty();
    // One matching filter is enough. They see the path below the folder given, so a pattern does
    // not depend on where that folder lies.
    for (const std::string& f : o.filters) wanted = wanted || Glob(f.c_str(), s.relative.c_str());
    if (wanted) list.push_back(std::move(s));
  }
  // Asked before the split into shares: with 2 scenarios and 3 shares, the third share is empty
  // and still succeeds.
  if (list.empty())
    return Fail(err, o.filters.empty() ? "no scenario (*.toml) in what was given"
                                       : "no scenario matches --filter");
  std::vector<Scenario> share;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (static_cast<int>(i % static_cast<std::size_t>(o.shares)) + 1 == o.share)
      share.push_back(std::move(list[i]));

  // The report is claimed before anything is played: a refusal costs no time.
  RunFiles files;
  files.AddInput(o.modulePath);
  // Must come before share is moved into the suite below.
  for (const Scenario& s : share) files.AddInput(s.path);
  if (!o.junitPath.empty() && !files.AddOutput(o.junitPath, "the JUnit report", error))
    return Fail(err, error);

  fs::path scratch;
  if (!MakeScratchFolder("test", "the transcripts", scratch, error)) return Fail(err, error);
  SayWhatStrictMisses(o.strict, err);
  Suite suite(o, std::move(share), scratch, out, err);
  int code = suite.Play();
  fs::remove_all(scratch, ec);
  if (!o.junitPath.empty()) {
    const std::string xml = JUnitXml(suite.rows(), o.modulePath, suite.seconds());
    if (!files.MayWrite(o.junitPath, error) || !ReplaceFileWith(o.junitPath, xml, error)) {
      Fail(err, error);
      // The games have been played by now, so a report that cannot be written raises the exit code
      // but never lowers it.
      code = std::max(code, static_cast<int>(ExitBadInput));
    }
  }
  return code;
}

}  // namespace gamehost
