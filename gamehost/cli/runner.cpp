#include "cli/runner.h"

#include <sys/stat.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "boundary/escape.h"
#include "cli/check_saves.h"
#include "cli/course.h"
#include "cli/expect.h"
#include "cli/golden.h"
#include "cli/hints.h"
#include "game/crash_guard.h"
#include "game/duties.h"
#include "game/output_file.h"
#include "game/save_game.h"
#include "game/session.h"
#include "world/timeline_event.h"

namespace gamehost {

namespace {

// Adds a plain "s" for every number but one: 1 gives "1 page", 0 gives "0 pages". Only nouns with
// a regular plural fit.
std::string Count(std::int64_t n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// The module file, before anything else is read: "no such file" beats any other complaint.
bool ModuleFileExists(const std::string& path, std::string& error) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return true;
  error = path + ": " + std::strerror(errno);
  return false;
}

// A scenario file given by the user wins; otherwise the module's name selects an embedded text.
// Whenever this returns false without parsing, error already holds the whole message for Fail.
bool ReadScenarioFor(const std::string& modulePath, const std::string& scenarioPath,
                     Scenario& scenario, std::string& error) {
  if (!scenarioPath.empty()) return LoadScenarioFile(scenarioPath, scenario, error);
  const std::string moduleName = ModuleName(modulePath);
  const char* text = EmbeddedScenario(moduleName);
  if (!text) {
    error = modulePath + ": no scenario given, and none is built in for module " + moduleName +
            " (use --scenario FILE)";
    return false;
  }
  return ParseScenario(text, "built-in scenario of " + moduleName, scenario, error);
}

// The warnings a module's author needs, each once, at the end of a run.
std::vector<std::string> AuthorWarnings(const Session& session, const AuthorHints& hints) {
  std::vector<std::string> out = hints.Warnings(session);
  const Host& h = session.host;
  if (session.loadCalls == 0)
    out.push_back("the module made no host call while it loaded: does its load hook call OnInit?");

  std::bitset<256> set = h.triggersSetByModule;
  for (std::size_t t = 0; t < set.size(); ++t)
    if (session.scenario.world.triggers()[t]) set.set(t);
  // An event that clears a trigger names it too: the scenario means it to stay off.
  for (const TimelineEvent& e : session.scenario.timeline)
    if (e.action == TimelineEvent::Action::SetTrigger) set.set(static_cast<std::size_t>(e.trigger));
  const std::bitset<256> unset = h.triggersRead & ~set;
  if (unset.any()) {
    std::string list;
    std::size_t n = unset.count(), k = 0;
    for (std::size_t t = 0; t < unset.size(); ++t) {
      if (!unset[t]) continue;
      list += (k == 0 ? "" : k + 1 == n ? " and " : ", ") + std::to_string(t);
      ++k;
    }
    out.push_back(std::string("the module reads trigger") + (n == 1 ? " " : "s ") + list +
                  ", which neither the scenario nor its events nor the module ever set");
  }

  for (const Host::UnfilledUse& u : h.unfilled)
    out.push_back(std::string("the module passes ") + u.call +
                  " a reference that no registration filled (first at " +
                  (u.tick == 0 ? std::string("load") : "tick " + std::to_string(u.tick)) + ")");

  const RunRecord& r = h.record;
  if (r.victories > 0 && r.defeats > 0) {
    const MissionEvent& first = *r.firstOutcome;
    const MissionEvent& other = *r.firstOtherOutcome;
    out.push_back("the module declares both victory and defeat (" +
                  std::string(EventWord(first.kind)) + " at tick " + std::to_string(first.tick) +
                  ", then " + EventWord(other.kind) + " at tick " + std::to_string(other.tick) +
                  ")");
  } else if (r.outcomes() > 1) {
    out.push_back("the module declares its outcome again after the first (" +
                  Count(r.outcomes() - 1, "time") + " more, from tick " +
                  std::to_string(r.againTick) + ")");
  }
  return out;
}

// How an event is told in the course of a run. Keys are escaped: they come from the module.
std::string EventLine(const MissionEvent& e) {
  char head[96];
  if (e.tick == 0)
    std::snprintf(head, sizeof head, "  during load                     %-8s ", EventWord(e.kind));
  else
    std::snprintf(head, sizeof head, "  tick %7lld  game time %7d  %-8s ",
                  static_cast<long long>(e.tick), e.time, EventWord(e.kind));
  return head + Escaped(e.key) +
         (e.kind == MissionEvent::Kind::Victory  ? "(the local player has won)"
          : e.kind == MissionEvent::Kind::Defeat ? "(the local player has lost)"
                                                 : "") +
         "\n";
}

// A held transcript that the run gives up when it is refused: the file is closed unwritten, and
// removed if the run created it.
struct HeldTrace {
  Transcript* transcript;
  std::string created;  // the file's path, if the run created it
  HeldTrace(Transcript& t, std::string path) : transcript(&t), created(std::move(path)) {}
  HeldTrace(const HeldTrace&) = delete;
  HeldTrace& operator=(const HeldTrace&) = delete;
  ~HeldTrace() {
    if (!transcript) return;
    transcript->Abandon();
    if (!created.empty()) std::remove(created.c_str());
  }
};

// The first multiple of every from tick first on.
std::int64_t FirstMultiple(std::int64_t first, std::int64_t every) {
  return (first + every - 1) / every * every;
}

std::string ResultLine(const Session& session) {
  const RunRecord& r = session.host.record;
  const std::string shown = Count(r.pages, "page") + ", " + Count(r.messages, "message");
  if (r.firstOutcome) {
    const MissionEvent& e = *r.firstOutcome;
    return std::string(EventWord(e.kind)) + " for local nation " +
           std::to_string(session.host.world.localNation()) + " at tick " + std::to_string(e.tick) +
           ", game time " + std::to_string(e.time) + "; " + shown;
  }
  return "no outcome after tick " + std::to_string(session.host.world.tick()) + ", game time " +
         std::to_string(session.host.world.time()) +
         (session.stopped() ? ", stopped by the scenario" : "") + "; " + shown;
}

// A report stream: prints each text as it comes and, when a digest is to check the report,
// keeps its lines too.
class Said {
 public:
  Said(std::FILE* file, bool keep) : file_(file), keep_(keep) {}
  void operator()(const std::string& text) {
    std::fputs(text.c_str(), file_);
    if (!keep_) return;
    partial_ += text;
    for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
      lines_.push_back(partial_.substr(0, end));
      partial_.erase(0, end + 1);
    }
  }
  __attribute__((format(gnu_printf, 2, 3))) void operator()(const char* format, ...) {
    char small[512];
    std::va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof small) return (*this)(std::string(small, n));
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.pop_back();
    (*this)(text);
  }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::FILE* file_;
  bool keep_;
  std::string partial_;
  std::vector<std::string> lines_;
};

}  // namespace

std::string LoaderPath(const std::string& path) {
#if defined(_WIN32)
  // The colon counts as well as both slashes, so "C:mod.dll" is left alone while "mod.dll" becomes
  // ".\mod.dll".
  if (path.find_first_of("/\\:") != std::string::npos) return path;
  return ".\\" + path;
#else
  if (path.find('/') != std::string::npos) return path;
  return "./" + path;
#endif
}

bool ParseDecimal(const std::string& text, std::int64_t lo, std::int64_t hi, std::int64_t& value,
                  std::string& error) {
  // Eighteen digits at most keep the value below 10^18, which fits in 64 signed bits, so
  // std::stoll cannot throw for overflow. Signs and spaces are refused, and leading zeros count
  // towards the length.
  if (text.empty() || text.size() > 18 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    error = "'" + text + "' is not a whole number in decimal digits";
    return false;
  }
  value = std::stoll(text);
  // By now value has been overwritten, so after a false return the caller must not rely on its old
  // content.
  if (value < lo || value > hi) {
    error = "must be from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " + text;
    return false;
  }
  return true;
}

// Returns the exit code as well as printing, so a caller can report and leave in one statement.
int Fail(std::FILE* err, const std::string& line) {
  std::fprintf(err, "gamehost: %s\n", line.c_str());
  return ExitBadInput;
}

constexpr char StrictMissesNotice[] =
    "gamehost: warning: --strict: this gamehost cannot see the module's heap requests, threads "
    "or output; it watches the tick budget only";

void SayWhatStrictMisses(bool strict, std::FILE* err) {
  if (strict && !DutiesCounted()) std::fprintf(err, "%s\n", StrictMissesNotice);
}

bool IsStrictMissesNotice(std::string_view line) {
  return line == StrictMissesNotice;
}

int RunGame(const RunOptions& o, std::FILE* out, std::FILE* err) {
  Scenario scenario;
  std::string error;
  const std::string modulePath = LoaderPath(o.modulePath);
  if (!ModuleFileExists(o.modulePath, error)) return Fail(err, error);
  if (!ReadScenarioFor(o.modulePath, o.scenarioPath, scenario, error)) return Fail(err, error);
  const std::string moduleName = ModuleName(o.modulePath);

  // With the transcript on stdout, the report goes beside the warnings.
  if (o.tracePath == "-") out = err;
  // A digest holds the report: a run compared keeps what it says, lines as they are printed.
  Said said(out, !o.comparePath.empty()), warn(err, !o.comparePath.empty());
  std::optional<CrashGuard> guard;
  if (o.crashGuard) guard.emplace(o.callLimit);

  Session session;
  std::optional<DutyWatch> duties;
  if (o.strict || o.tickBudget > 0) {
    SayWhatStrictMisses(o.strict, err);
    session.duties = &duties.emplace(o.tickBudget, o.strict);
  }
  session.breakAt = o.breakAt;
  SetMainGame(&session.host);
  AuthorHints hints;
  // Only the drawing needs every event; the report keeps its counts as they happen.
  session.host.keepEvents = o.course.wanted();
  session.host.onWarning = [&warn](const std::string& text) {
    warn("gamehost: warning: %s\n", text.c_str());
  };
  // What the report says before the game has started waits here: a run refused before then
  // prints nothing on its standard output.
  std::string held;
  bool holding = true;
  session.host.onEvent = [&](const MissionEvent& e) {
    hints.Shown(session.host, scenario, e);
    const std::string line = EventLine(e);
    if (holding)
      held += line;
    else
      said(line);
  };

  const TickWindow window{o.traceFrom, o.traceTo};
  GoldenCheck comparison;
  if (!o.comparePath.empty() && !comparison.Open(o.comparePath, error, window))
    return Fail(err, error);
  SaveCheck saveCheck;
  if (o.checkSavesEvery > 0 && !saveCheck.Prepare(modulePath, scenario, o.checkSavesEvery, error))
    return Fail(err, error);
  // Every output is checked against every input before anything is written.
  for (const std::string* input : {&o.modulePath, &o.scenarioPath, &o.loadPath, &o.comparePath})
    if (!input->empty()) session.files.AddInput(*input);
  const bool traceToFile = !o.tracePath.empty() && o.tracePath != "-";
  if (traceToFile && !session.files.AddOutput(o.tracePath, "the transcript", error))
    return Fail(err, error);
  for (const SaveAt& save : o.saves)
    if (!session.files.AddOutput(save.path, "the saved game", error)) return Fail(err, error);
  if (!ClaimCourseFiles(o.course, session.files, error)) return Fail(err, error);
  // The transcript's file is held, neither cut nor written, until the module has loaded and a
  // saved game has been read: a run refused before then leaves it as it was. A crash in the
  // load still writes it.
  bool traceCreated = false;
  if (o.tracePath == "-") {
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);  // the same bytes as a transcript file, no CR
#endif
    session.host.transcript.ToStream(stdout, true);
  } else if (traceToFile) {
    std::FILE* trace = OpenOutputFile(o.tracePath, error, true, &traceCreated);
    if (!trace) return Fail(err, error);
    session.host.transcript.ToFile(trace, true);
  }
  HeldTrace heldTrace{session.host.transcript, traceCreated ? o.tracePath : std::string()};
  if (!o.comparePath.empty() || o.checkSavesEvery > 0) {
    const bool comparing = !o.comparePath.empty(), checking = o.checkSavesEvery > 0;
    session.host.transcript.SetTap([&, comparing, checking](std::string_view line) {
      if (comparing) comparison.Line(line, session.host.currentTick);
      if (checking) saveCheck.Line(line);
    });
  }
  session.host.transcript.Pause(!window.Holds(0));

  if (!session.Start(modulePath, scenario, error)) return Fail(err, error);
  if (!o.loadPath.empty() && !LoadGame(session, o.loadPath, error)) return Fail(err, error);
  const std::int64_t first = session.host.world.tick() + 1;
  const std::int64_t limit =
      o.ticks >= 0 ? std::min(scenario.ticks, session.host.world.tick() + o.ticks) : scenario.ticks;
  // A save or a check that the run cannot reach is refused before it is played.
  for (const SaveAt& save : o.saves) {
    if (save.tick > limit)
      return Fail(err, save.path + ": nothing would be saved: the run ends after tick " +
                           std::to_string(limit) + " at most, before tick " +
                           std::to_string(save.tick));
    if (save.tick < first)
      return Fail(err, save.path + ": nothing would be saved: the run starts at tick " +
                           std::to_string(first) + ", after tick " + std::to_string(save.tick));
  }
  const std::int64_t firstCheck =
      o.checkSavesEvery > 0 ? FirstMultiple(first, o.checkSavesEvery) : 0;
  if (o.checkSavesEvery > 0 && firstCheck >= limit)
    return Fail(err, "--check-saves " + std::to_string(o.checkSavesEvery) +
                         ": nothing would be checked: the run ends after tick " +
                         std::to_string(limit) + " at most, before a save after tick " +
                         std::to_string(firstCheck) + " could be played on");
  session.host.transcript.Release();
  heldTrace.transcript = nullptr;

  said("module %s, scenario %s\n", Escaped(moduleName).c_str(),
       Quoted(scenario.name.empty() ? scenario.source : scenario.name).c_str());
  said(held);
  holding = false;
  // Seed 1 is the runtime's own start, and every report before the seed existed.
  const std::string seed =
      scenario.seed == 1 ? std::string() : ", seed " + std::to_string(scenario.seed);
  said("  local nation %d, difficulty %d%s; plays tick %lld to tick %lld at most\n",
       scenario.world.localNation(), scenario.world.difficulty(), seed.c_str(),
       static_cast<long long>(first), static_cast<long long>(limit));
  if (!o.loadPath.empty())
    said("  going on from the game saved after tick %lld, game time %d\n",
         static_cast<long long>(session.host.world.tick()), session.host.world.time());
  hints.Look(session);

  CourseRecorder course(o.course, session, limit);
  std::vector<bool> saved(o.saves.size(), false);
  while (session.host.world.tick() < limit && !session.stopped()) {
    session.timeCalls = course.TimesCallOf(session.nextTick());
    if (!window.whole()) session.host.transcript.Pause(!window.Holds(session.nextTick()));
    session.PlayTick();
    hints.Look(session);
    course.AfterTick();
    const std::int64_t tick = session.host.world.tick();
    for (std::size_t i = 0; i < o.saves.size(); ++i) {
      if (o.saves[i].tick != tick) continue;
      if (!SaveGame(session, o.saves[i].path, error)) return Fail(err, error);
      saved[i] = true;
      said("  saved the game after tick %lld to %s\n", static_cast<long long>(tick),
           o.saves[i].path.c_str());
    }
    // After the first difference the game plays on, unchecked, to its end.
    if (o.checkSavesEvery > 0 && !saveCheck.differs()) saveCheck.AfterTick(session);
    if (session.host.HasOutcome() && !o.keepPlaying) break;
  }
  if (o.checkSavesEvery > 0) saveCheck.Finish(session);
  SetMainGame(nullptr);
  session.host.transcript.SetTap(nullptr);
  if (!session.host.transcript.Close() && !o.tracePath.empty())
    return Fail(err, o.tracePath + ": the transcript could not be written in full");

  const std::string result = ResultLine(session);
  said("result: %s\n", result.c_str());
  int code = ExitOk;
  const Expectation& expect = scenario.expect;
  // A run that does not play the scenario whole cannot tell whether it does what it should.
  const bool cut = !session.host.HasOutcome() && !session.stopped() &&
                   session.host.world.tick() < scenario.ticks;
  if (expect.given && (cut || !o.loadPath.empty())) {
    said("expected: %s (not checked: %s)\n", DescribeExpectation(expect).c_str(),
         cut ? "--ticks ended the run before the scenario's end" : "the game went on from a save");
  } else if (expect.given) {
    const Verdict verdict = CheckExpectation(expect, session.host.record);
    said("expected: %s\n", DescribeExpectation(expect).c_str());
    if (verdict.held) {
      said("expectations: held\n");
    } else {
      said("expectations: NOT held\n");
      for (const std::string& f : verdict.failures) said("  %s\n", f.c_str());
      code = ExitExpectation;
    }
  }
  // The warnings come last, but a digest's report holds them: they are known by now.
  std::vector<std::string> warnings = AuthorWarnings(session, hints);
  if (duties)
    for (std::string& w : duties->Warnings()) warnings.push_back(std::move(w));
  if (!o.comparePath.empty()) {
    // Only what was said before the comparison's verdict is compared.
    std::vector<std::string> errLines = warn.lines();
    for (const std::string& w : warnings) errLines.push_back("gamehost: warning: " + w);
    const std::vector<std::string> outLines = DigestOutLines(said.lines());
    errLines = DigestErrLines(errLines);
    comparison.Finish(outLines, errLines);
    said(comparison.Report(o.modulePath, o.scenarioPath));
    if (comparison.differs()) code = ExitTranscriptDiffers;
  }
  if (o.checkSavesEvery > 0) {
    if (saveCheck.differs()) {
      said(saveCheck.Report());
      code = ExitSavesDiffer;
    } else if (saveCheck.checks() > 0) {
      said(
          "saves: %s, every %lld ticks: each loaded game played on like the unbroken "
          "one\n",
          Count(saveCheck.checks(), "check").c_str(), static_cast<long long>(o.checkSavesEvery));
    }
  }
  if (duties && duties->strict()) {
    if (duties->broken()) {
      said("duties: NOT kept (--strict; the warnings say which)\n");
      if (code < ExitExpectation) code = ExitExpectation;
    } else {
      said("duties: kept (--strict)\n");
    }
  }
  for (const std::string& w : warnings) warn("gamehost: warning: %s\n", w.c_str());
  if (!course.Finish(result, err)) code = ExitBadInput;
  if (o.checkSavesEvery > 0 && saveCheck.checks() == 0 && !saveCheck.differs())
    return Fail(err, "--check-saves " + std::to_string(o.checkSavesEvery) +
                         ": nothing was checked: the game ended after tick " +
                         std::to_string(session.host.world.tick()) + ", before a save after tick " +
                         std::to_string(firstCheck) + " could be played on");
  for (std::size_t i = 0; i < o.saves.size(); ++i)
    if (!saved[i])
      return Fail(err, o.saves[i].path + ": nothing was saved: the game ended after tick " +
                           std::to_string(session.host.world.tick()) + ", before tick " +
                           std::to_string(o.saves[i].tick));
  // The whole report is out before the module unloads, which may yet hang or fault.
  std::fflush(out);
  return code;
}

}  // namespace gamehost
