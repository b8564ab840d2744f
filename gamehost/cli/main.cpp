// gamehost: the stand-in for the game executable. It loads a mission module, plays a scenario
// against it and records every call the module makes.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "boundary/escape.h"
#include "boundary/host.h"
#include "cli/runner.h"
#include "cli/suite.h"
#include "cli/sweep.h"
#include "game/crash_guard.h"
#include "game/exit_code.h"
#include "game/game_process.h"

namespace {

// The help texts are raw strings printed as they stand, so their line breaks and columns are what
// the reader sees.
constexpr const char* TopHelp =
    R"(gamehost: a stand-in for the game. It loads a mission module, plays a scenario
against it, and tells what the mission showed and decided.

  gamehost run MODULE [options]            play one scenario (gamehost run --help)
  gamehost test MODULE SCENARIO|FOLDER...  play scenarios and check their [expect]
  gamehost sweep MODULE SCENARIO --vary KEY=VALUES...
                                           play a scenario across seeds, difficulties,
                                           rules and army sizes, and count the outcomes
  gamehost help [run|test]                 this text, or what a command's options do
  gamehost --version                       say which gamehost this is

MODULE is the path of a module file (clash5.so, or clash5.dll on Windows); a bare
file name means the file in the current folder.
)";

// Ends with an empty line because the table of exit codes is printed right after it. The limits
// and defaults named here are set in main and in the option structs, so a change there needs one
// here as well.
constexpr const char* RunHelp = R"(gamehost run MODULE [options]

Plays a scenario against the module file MODULE (a bare file name means the file in
the current folder) and prints each page, message and outcome with its tick and
game time, then the result. It stops after the tick of the first outcome, or when the
scenario's time runs out.

  --scenario FILE      the scenario (TOML); without it, the one built in for the module
  --ticks N            play at most N ticks, counted from where the game starts (after
                       --load, from the saved tick); never past the scenario's end
  --keep-playing       go on after the first outcome until the scenario's end
  --trace FILE         write every host call the module makes to FILE; with "-", to
                       standard output (the report then goes to standard error)
  --trace-from TICK    write only the calls of tick TICK and later to the transcript
  --trace-to TICK      ... and of tick TICK and earlier (tick 0: while the module loads);
                       --compare then compares only those ticks' lines of both, and a crash
                       report still shows the last calls whatever the ticks
  --save-at TICK FILE  after tick TICK, save the game to FILE; give it again for more
  --load FILE          go on from a game that --save-at saved
  --compare FILE       require this run to be the one in FILE, a golden of either form:
                       a whole transcript (written by --trace), whose first difference is
                       shown with the lines around it; or a digest (written by gamehost
                       test --update-goldens, held by the bundled scenarios/*/*.golden),
                       whose report line, kept call, count or hash that differs is named
  --check-saves N      every N ticks, save the game, load it into a fresh copy of the
                       module and play both on to the next save: the first host call
                       where they differ shows what the module forgot to save
  --call-limit SECONDS how long one call into the module may take (default 10; 0: no
                       limit)
  --break-at TICK      raise a breakpoint trap just before the module's call in tick
                       TICK, for a debugger: gdb --args gamehost run ... --break-at TICK
  --timeline FILE      write the course of the game to FILE as a table (CSV): one row
                       per sample and per page, message or outcome
  --picture FILE       draw the course of the game to FILE (SVG): each nation's
                       strength, who holds each zone, the pages, messages and outcome
  --viewer FILE        write a page (HTML) that replays the game: the map at each
                       sample, the strength, the zones, the pages, messages and
                       outcome as links, and how long the module's calls took
  --every N            sample the course every N ticks (default: every 1, 2, 10, 20,
                       100, ... ticks, the first that keeps it to 300 samples at most)
  --map-at TICK        add a map of the world after tick TICK to the picture; give it
                       again for more
  --strict             hold the module to its duties: no heap memory after its load, no
                       thread, nothing written to stdout or stderr, and no tick over
                       --tick-budget; each broken one is a warning and fails the run
  --tick-budget MICROSECONDS
                       how long one ProcessScenary may take; over it is a warning (a
                       failure with --strict)

Numbers are whole numbers in decimal digits.

)";

// Followed by the shorter table of exit codes when printed, hence the empty line at its end too.
constexpr const char* TestHelp = R"(gamehost test MODULE SCENARIO|FOLDER... [options]

Plays each scenario (each *.toml of a FOLDER and of the folders in it) against the
module file MODULE to its first outcome or its end, each in a process of its own, and
prints a row for each, in the order of the paths: PASS, FAIL (its [expect], golden or
save check did not hold; the first reason under the row), CRASH, HANG (the line that
gamehost run gives under the row) or ERROR (the scenario could not be read); then a
summary line. A crash or a hang is one row; the suite goes on.

  --jobs N, -j N       play N scenarios at once (default: one per core)
  --call-limit SECONDS as for gamehost run (default 10)
  --check-saves N      as for gamehost run, for every scenario
  --no-goldens         do not compare NAME.golden beside NAME.toml (compared when there)
  --update-goldens     write NAME.golden from this run instead, for each scenario whose
                       [expect] held (a digest, or the whole transcript where that is
                       the form already there); says which it wrote
  --filter GLOB        only the scenarios whose path below the folder given matches
                       (* and ? within a folder's name, ** across); give it again for more
  --junit FILE         write the rows to FILE as JUnit XML, as CI systems read it
  --tap                print TAP version 14 instead of the table
  --shard K/N          play only the K-th of N shares of the sorted list (scenario i
                       belongs to share i mod N + 1)
  --strict             as for gamehost run: a scenario whose game broke a duty fails
  --tick-budget MICROSECONDS
                       as for gamehost run

The exit code is the highest that any scenario gave under gamehost run.

)";

// Printed without the table of exit codes, so it has to name its own in the last paragraph.
constexpr const char* SweepHelp = R"(gamehost sweep MODULE SCENARIO --vary KEY=VALUES... [options]
gamehost sweep --merge FILE.csv... [--picture FILE]

Plays the scenario file SCENARIO against MODULE once for every combination of the
values given (a grid), each game in a process of its own to its first outcome or its
end, and prints what the games decided by cell (a cell: the values of every key but
world.seed): games, victories, defeats, no outcome, crashes, hangs, the victory rate
with its 95% Wilson interval, the median and 90th percentile of the outcome's tick.

  --vary KEY=VALUES    KEY: world.seed, world.difficulty, world.local_nation,
                       world.time_per_tick, rules.NAME (a number of [rules]), or
                       group.NAME.count (the group's units in all, each batch keeping
                       its share); VALUES: A..B, A..B/STEP or A,B,C. Give it for each key
  --jobs N, -j N       play N games at once (default: one per core)
  --call-limit SECONDS as for gamehost run (default 10)
  --csv FILE           write a row per game to FILE (CSV), which --merge reads
  --picture FILE       draw the victory rate and its interval (SVG)
  --shard K/N          play only the K-th of N shares (game i, in the grid's order,
                       belongs to share i mod N + 1); --csv keeps its rows for --merge
  --merge FILE.csv...  check that the files are every share of one sweep, once, and
                       print (and with --picture, draw) the whole answer

The output is the same whatever the jobs and shares. The exit code is 0, or 5 when a
game crashed, 6 when one hung (the highest); bad input is one line and exit code 1.

)";

// "Exit codes:" and one line per code from the table in game/exit_code.h; `test` gives fewer.
std::string ExitCodeHelp(bool forTest) {
  std::string text = "Exit codes:\n";
  for (const gamehost::ExitCodeMeaning& e : gamehost::ExitCodeMeanings) {
    // Codes not marked fromTest are left out of the help of `gamehost test`.
    if (forTest && !e.fromTest) continue;
    text += "  " + std::to_string(static_cast<int>(e.code)) + "  " + e.meaning + "\n";
  }
  if (!forTest) text += "When several checks fail, the highest of 2, 3 and 4 is the exit code.\n";
  return text;
}

// Levenshtein's distance between a and b: how many letters to add, remove or change.
std::size_t Distance(const std::string& a, const std::string& b) {
  // One row is enough: after round i, row[j] is the distance between the first i letters of a and
  // the first j of b. Before the first round it is j, the letters to add to an empty text. For
  // "rnu" and "run" the rows end in 3, 2, 1 and 2, so the distance is 2: swapped neighbours count
  // as two changes.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // The value up and to the left, from the round before; it is saved because row[0] and then
    // each row[j] are overwritten on the way.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      // The three choices are to remove a letter of a, to add one of b, or to go on from the
      // diagonal, which costs 1 only when the letters differ.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// The first option on the command line that the subcommand lacks, with the one it most likely
// meant: "--tarce: no such option of gamehost run; did you mean --trace?". Empty when all are
// known (the error is of another kind).
std::string UnknownOption(const CLI::App& command, const std::string& name, int argc, char** argv,
                          int from) {
  // The library gives long names without their dashes; they are put back so that they compare with
  // the arguments as typed. Options with only a short name and positionals add nothing here.
  std::vector<std::string> known;
  for (const CLI::Option* option : command.get_options())
    for (const std::string& n : option->get_lnames()) known.push_back("--" + n);
  for (int i = from; i < argc; ++i) {
    std::string arg = argv[i];
    // After a bare "--" the arguments are no longer options.
    if (arg == "--") break;
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) continue;
    // Cuts "--ticks=5" down to "--ticks". Without a '=' find gives npos and the whole argument
    // stays.
    arg = arg.substr(0, arg.find('='));
    if (std::find(known.begin(), known.end(), arg) != known.end()) continue;
    std::string best;
    // The longer the option, the more letters may be off, dashes counted: "--tarce" has 7
    // characters, so up to 7 / 3 + 1 = 3 are allowed, and "--trace" at distance 2 is within that.
    std::size_t bestDistance = arg.size() / 3 + 1;
    for (const std::string& k : known) {
      const std::size_t d = Distance(arg, k);
      // The first candidate may lie right on the limit; after it only a strictly nearer one wins,
      // so among equals the one met first stays.
      if (d <= bestDistance && (best.empty() || d < bestDistance)) {
        best = k;
        bestDistance = d;
      }
    }
    // What the user typed goes to the terminal, so it is escaped; the suggestion comes from the
    // program's own options and needs no escaping.
    return gamehost::Escaped(arg) + ": no such option of gamehost " + name +
           (best.empty() ? "" : "; did you mean " + best + "?");
  }
  return {};
}

// Reads one numeric option within lo and hi. On failure it has already printed its line, so a
// caller only returns ExitBadInput. The caller should use value only when this returns true.
bool Number(const std::string& option, const std::string& text, std::int64_t lo, std::int64_t hi,
            std::int64_t& value) {
  std::string error;
  if (gamehost::ParseDecimal(text, lo, hi, value, error)) return true;
  std::fprintf(stderr, "gamehost: %s: %s (see gamehost run --help)\n", option.c_str(),
               error.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"gamehost"};
  // Takes away the library's own help flag, here and on each subcommand, so that --help is an
  // ordinary flag and the texts above are printed in place of generated ones.
  app.set_help_flag();
  bool topHelp = false, version = false;
  app.add_flag("--help,-h", topHelp);
  app.add_flag("--version", version);

  // The parser writes into these variables through references, so they must live until parse has
  // returned. Most numbers are taken as text and go through Number afterwards, which checks their
  // range and words the error.
  gamehost::RunOptions o;
  // The call limit starts as the text "10", so the default goes through the same check as a value
  // given.
  std::string ticks, callLimit = "10", checkSaves, breakAt, traceFrom, traceTo;
  std::vector<std::string> saveAt;
  bool runHelp = false;
  CLI::App* run = app.add_subcommand("run");
  run->set_help_flag();
  run->add_flag("--help,-h", runHelp);
  run->add_option("MODULE", o.modulePath);
  run->add_option("--scenario", o.scenarioPath);
  run->add_option("--trace", o.tracePath);
  // The Option pointers are kept for count(), which tells an option left out from one given; only
  // then is the field in the options struct overwritten.
  CLI::Option* traceFromOption = run->add_option("--trace-from", traceFrom);
  CLI::Option* traceToOption = run->add_option("--trace-to", traceTo);
  CLI::Option* ticksOption = run->add_option("--ticks", ticks);
  // Each use takes two values and all uses are kept in one flat list: "--save-at 10 a --save-at 20
  // b" gives 10, a, 20, b, which is read in pairs further down.
  run->add_option("--save-at", saveAt)
      ->expected(2)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  run->add_option("--load", o.loadPath);
  run->add_flag("--keep-playing", o.keepPlaying);
  run->add_option("--compare", o.comparePath);
  CLI::Option* checkSavesOption = run->add_option("--check-saves", checkSaves);
  run->add_option("--call-limit", callLimit);
  std::string tickBudget;
  CLI::Option* tickBudgetOption = run->add_option("--tick-budget", tickBudget);
  run->add_flag("--strict", o.strict);
  CLI::Option* breakAtOption = run->add_option("--break-at", breakAt);
  gamehost::AddCourseOptions(*run, o.course);
  // Numbers in decimal digits, as every other option of the command line reads them.
  const CLI::Validator decimal(
      [](std::string& text) {
        std::int64_t ignored = 0;
        std::string error;
        return gamehost::ParseDecimal(text, 0, INT64_C(999999999999999999), ignored, error)
                   ? std::string()
                   : error;
      },
      "N");
  // These two are stored straight into the course's integer fields and never pass through Number,
  // so the check is attached to the options themselves. get_option throws for a name it does not
  // know, so AddCourseOptions has to come first.
  for (const char* option : {"--every", "--map-at"}) run->get_option(option)->check(decimal);

  // The options of `gamehost test`, with variables of their own even where run has an option of
  // the same name, since each subcommand binds its own.
  gamehost::SuiteOptions t;
  std::string testLimit = "10", jobs, testCheckSaves, shard;
  bool testHelp = false;
  CLI::App* test = app.add_subcommand("test");
  test->set_help_flag();
  test->add_flag("--help,-h", testHelp);
  test->add_option("MODULE", t.modulePath);
  test->add_option("SCENARIO", t.paths);
  test->add_option("--call-limit", testLimit);
  CLI::Option* jobsOption = test->add_option("--jobs,-j", jobs);
  CLI::Option* testCheckSavesOption = test->add_option("--check-saves", testCheckSaves);
  // Bound to no variable: t.goldens has the opposite sense and is set from the flag's count after
  // parsing.
  CLI::Option* noGoldens = test->add_flag("--no-goldens");
  test->add_flag("--update-goldens", t.updateGoldens);
  test->add_option("--filter", t.filters)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  test->add_option("--junit", t.junitPath);
  test->add_flag("--tap", t.tap);
  CLI::Option* shardOption = test->add_option("--shard", shard);
  std::string testBudget;
  CLI::Option* testBudgetOption = test->add_option("--tick-budget", testBudget);
  test->add_flag("--strict", t.strict);

  gamehost::SweepOptions w;
  std::vector<std::string> sweepArgs, merge;
  std::string sweepLimit = "10", sweepJobs, sweepShard;
  bool sweepHelp = false;
  CLI::App* sweep = app.add_subcommand("sweep");
  sweep->set_help_flag();
  sweep->add_flag("--help,-h", sweepHelp);
  // Both positionals go into one list whose length is checked later, because --merge wants none of
  // them and a plain sweep wants exactly two.
  sweep->add_option("MODULE SCENARIO", sweepArgs);
  sweep->add_option("--vary", w.vary)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  CLI::Option* sweepJobsOption = sweep->add_option("--jobs,-j", sweepJobs);
  sweep->add_option("--call-limit", sweepLimit);
  sweep->add_option("--csv", w.csvPath);
  sweep->add_option("--picture", w.picturePath);
  CLI::Option* sweepShardOption = sweep->add_option("--shard", sweepShard);
  // Takes several file names after a single --merge.
  CLI::Option* mergeOption = sweep->add_option("--merge", merge);
  // `gamehost help [COMMAND]`, read before the parser, which would take "run" for the command.
  const bool helpCommand = argc > 1 && std::string(argv[1]) == "help";
  if (helpCommand) {
    // Anything beyond one known topic is refused, so "gamehost help run test" is an error too.
    const std::string topic = argc > 2 ? argv[2] : "";
    if (argc > 3 || (topic != "" && topic != "run" && topic != "test" && topic != "sweep")) {
      std::fprintf(stderr, "gamehost: help: say run, test, sweep or nothing (see gamehost help)\n");
      return gamehost::ExitBadInput;
    }
    // At most one of the four flags is set, and the code that serves --help prints the text, so
    // both ways to ask give the same answer.
    topHelp = topic.empty();
    runHelp = topic == "run";
    testHelp = topic == "test";
    sweepHelp = topic == "sweep";
  }

  try {
    // With the help command nothing is parsed, so no subcommand counts as given and only the help
    // flags decide what follows.
    if (!helpCommand) app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A usage error is bad input like any other: one line, exit code 1, and the help to read.
    const std::string command = argc > 1 ? argv[1] : "";
    // The subcommand is found from argv, as the parser threw before it could be asked reliably. A
    // command that is not the first argument leaves sub null and gets the general message.
    const CLI::App* sub = command == "run"     ? run
                          : command == "test"  ? test
                          : command == "sweep" ? sweep
                                               : nullptr;
    // The search starts at 2, past the program's name and the command.
    const std::string unknown = sub ? UnknownOption(*sub, command, argc, argv, 2) : "";
    std::string meant;  // a command mistyped: two letters off at most ("rnu")
    // One more than the largest distance accepted: a name must be nearer than 3, and of two
    // equally near the one earlier in the list wins.
    std::size_t nearest = 3;
    // Only a first argument that is no known command and does not look like an option can be a
    // mistyped command.
    if (!sub && !command.empty() && command[0] != '-')
      for (const char* name : {"run", "test", "sweep", "help"})
        if (const std::size_t d = Distance(command, name); d < nearest) {
          meant = name;
          nearest = d;
        }
    // The most helpful message goes first: a mistyped command, then an unknown option, then the
    // library's own words. The last are escaped because they may quote what was typed.
    if (!meant.empty())
      std::fprintf(stderr,
                   "gamehost: %s: no such command; did you mean %s? (see gamehost --help)\n",
                   gamehost::Escaped(command).c_str(), meant.c_str());
    else if (!unknown.empty())
      std::fprintf(stderr, "gamehost: %s (see gamehost %s --help)\n", unknown.c_str(),
                   command.c_str());
    else
      std::fprintf(stderr, "gamehost: %s (see gamehost %s--help)\n",
                   gamehost::Escaped(e.what()).c_str(), sub ? (command + " ").c_str() : "");
    return gamehost::ExitBadInput;
  }
  // Version and help are answered before the subcommands check their arguments, so "gamehost run
  // --help" works without a MODULE.
  if (version) {
    std::printf("%s\n", gamehost::Version);
    return gamehost::ExitOk;
  }
  if (sweepHelp) {
    std::fputs(SweepHelp, stdout);
    return gamehost::ExitOk;
  }
  if (runHelp || testHelp || topHelp) {
    // Here only topHelp can be set, so the general text is printed, without exit codes.
    if (!runHelp && !testHelp) {
      std::fputs(TopHelp, stdout);
    } else {
      std::fputs(runHelp ? RunHelp : TestHelp, stdout);
      // The argument is true for test, which gets the shorter table, and false for run, which gets
      // all of it.
      std::fputs(ExitCodeHelp(!runHelp).c_str(), stdout);
    }
    return gamehost::ExitOk;
  }
  // Shared by all calls of Number below; each use copies it into its field before the next call
  // changes it.
  std::int64_t v = 0;
  if (run->parsed()) {
    // The parser does not know that MODULE is required, so that help can be asked for without it;
    // the rule is kept here instead.
    if (o.modulePath.empty()) {
      std::fprintf(stderr, "gamehost: run: MODULE is required (see gamehost run --help)\n");
      return gamehost::ExitBadInput;
    }
    // Without the option o.ticks keeps the default of its struct; the other optional numbers below
    // work the same way.
    if (ticksOption->count() > 0) {
      if (!Number("--ticks", ticks, 0, 100000000, v)) return gamehost::ExitBadInput;
      o.ticks = v;
    }
    // Read without asking for count(), as the text is never unset: it holds "10" or what the user
    // gave. 0 is allowed and means no limit; the highest is a day in seconds.
    if (!Number("--call-limit", callLimit, 0, 86400, v)) return gamehost::ExitBadInput;
    o.callLimit = static_cast<int>(v);
    if (tickBudgetOption->count() > 0) {
      // The highest budget is the same day in microseconds. The lowest is 1, as a budget of 0
      // would leave no time at all.
      if (!Number("--tick-budget", tickBudget, 1, 86400000000, v)) return gamehost::ExitBadInput;
      o.tickBudget = v;
    }
    if (checkSavesOption->count() > 0) {
      if (!Number("--check-saves", checkSaves, 1, 100000000, v)) return gamehost::ExitBadInput;
      o.checkSavesEvery = v;
    }
    if (breakAtOption->count() > 0) {
      // Starts at 1, the first tick played, while the trace options below also take 0 for the
      // calls made while the module loads.
      if (!Number("--break-at", breakAt, 1, 100000000, v)) return gamehost::ExitBadInput;
      o.breakAt = v;
    }
    if (traceFromOption->count() > 0) {
      if (!Number("--trace-from", traceFrom, 0, 100000000, v)) return gamehost::ExitBadInput;
      o.traceFrom = v;
    }
    if (traceToOption->count() > 0) {
      if (!Number("--trace-to", traceTo, 0, 100000000, v)) return gamehost::ExitBadInput;
      o.traceTo = v;
    }
    // Equal values pass and select a single tick. Compared after both were read, so each has its
    // final value, given or default.
    if (o.traceFrom > o.traceTo) {
      std::fprintf(stderr,
                   "gamehost: --trace-from %lld is after --trace-to %lld: no tick would be "
                   "written (see gamehost run --help)\n",
                   static_cast<long long>(o.traceFrom), static_cast<long long>(o.traceTo));
      return gamehost::ExitBadInput;
    }
    // Walks the flat list by pairs, a tick and then its file; the bound i + 1 keeps the second
    // access inside the list.
    for (std::size_t i = 0; i + 1 < saveAt.size(); i += 2) {
      if (!Number("--save-at: TICK", saveAt[i], 1, 100000000, v)) return gamehost::ExitBadInput;
      o.saves.push_back({v, saveAt[i + 1]});
    }
    gamehost::SetCommandLine(argc, argv);
    // Without the crash guard the game is played directly in this call. With it, PlayWatched gets
    // the call limit and runs the same RunGame through the lambda, which may refer to o because
    // main does not return before PlayWatched does. Either way the result becomes the exit code.
    if (!o.crashGuard) return gamehost::RunGame(o, stdout, stderr);
    return gamehost::PlayWatched(o.callLimit, [&] { return gamehost::RunGame(o, stdout, stderr); });
  }
  if (test->parsed()) {
    // As for run, the parser leaves required arguments to this check; one scenario or folder is
    // enough.
    if (t.modulePath.empty() || t.paths.empty()) {
      std::fprintf(stderr,
                   "gamehost: test: MODULE and at least one SCENARIO or FOLDER are required "
                   "(see gamehost test --help)\n");
      return gamehost::ExitBadInput;
    }
    if (!Number("--call-limit", testLimit, 0, 86400, v)) return gamehost::ExitBadInput;
    t.callLimit = static_cast<int>(v);
    if (jobsOption->count() > 0) {
      // From one game at a time to 1024. Without the option t.jobs keeps its default.
      if (!Number("--jobs", jobs, 1, 1024, v)) return gamehost::ExitBadInput;
      t.jobs = static_cast<int>(v);
    }
    if (testBudgetOption->count() > 0) {
      if (!Number("--tick-budget", testBudget, 1, 86400000000, v)) return gamehost::ExitBadInput;
      t.tickBudget = v;
    }
    if (testCheckSavesOption->count() > 0) {
      if (!Number("--check-saves", testCheckSaves, 1, 100000000, v)) return gamehost::ExitBadInput;
      t.checkSavesEvery = v;
    }
    t.goldens = noGoldens->count() == 0;
    // Refused before anything is played, since one option writes the files that the other says to
    // leave alone.
    if (t.updateGoldens && !t.goldens) {
      std::fprintf(stderr, "gamehost: --update-goldens and --no-goldens contradict each other\n");
      return gamehost::ExitBadInput;
    }
    std::string error;
    // ParseShard runs only when the option was given, so share and shares otherwise keep their
    // defaults. On failure it fills error, which is printed with the option's name before it.
    if (shardOption->count() > 0 && !gamehost::ParseShard(shard, t.share, t.shares, error)) {
      std::fprintf(stderr, "gamehost: --shard: %s (see gamehost test --help)\n", error.c_str());
      return gamehost::ExitBadInput;
    }
    return gamehost::RunSuite(t, stdout, stderr);
  }
  if (sweep->parsed()) {
    // Merging plays no game, so it is settled before MODULE and SCENARIO are asked for.
    if (mergeOption->count() > 0) {
      // A stray path, --vary, --csv or --shard belongs to a sweep that plays, so it is refused
      // here and not silently ignored.
      if (!sweepArgs.empty() || !w.vary.empty() || !w.csvPath.empty() ||
          sweepShardOption->count() > 0) {
        std::fprintf(stderr,
                     "gamehost: sweep --merge takes CSV files and --picture only (see "
                     "gamehost sweep --help)\n");
        return gamehost::ExitBadInput;
      }
      return gamehost::MergeSweep(merge, w.picturePath, stdout, stderr);
    }
    // Exactly two: a third path is as much an error as a missing one.
    if (sweepArgs.size() != 2) {
      std::fprintf(stderr,
                   "gamehost: sweep: MODULE and SCENARIO are required (see gamehost "
                   "sweep --help)\n");
      return gamehost::ExitBadInput;
    }
    w.modulePath = sweepArgs[0];
    w.scenarioPath = sweepArgs[1];
    if (!Number("--call-limit", sweepLimit, 0, 86400, v)) return gamehost::ExitBadInput;
    w.callLimit = static_cast<int>(v);
    if (sweepJobsOption->count() > 0) {
      if (!Number("--jobs", sweepJobs, 1, 1024, v)) return gamehost::ExitBadInput;
      w.jobs = static_cast<int>(v);
    }
    std::string error;
    // The same pattern as for test: the default share stays unless --shard was given and could be
    // read.
    if (sweepShardOption->count() > 0 &&
        !gamehost::ParseShard(sweepShard, w.share, w.shares, error)) {
      std::fprintf(stderr, "gamehost: --shard: %s (see gamehost sweep --help)\n", error.c_str());
      return gamehost::ExitBadInput;
    }
    return gamehost::RunSweep(w, stdout, stderr);
  }
  // Reached when the command line parsed well but named no command, as with a bare "gamehost";
  // that counts as bad input.
  std::fprintf(stderr,
               "gamehost: say what to do: run, test, sweep or help (see gamehost --help)\n");
  return gamehost::ExitBadInput;
}
