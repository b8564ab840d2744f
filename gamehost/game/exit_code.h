// The exit codes of gamehost, and what each means to a person. `gamehost run --help` and
// `gamehost test --help` print this table, and the README's table is held to it by a test
// (gamehost/tests/exit_code_test.cpp): change a code or its meaning here, and there.
#pragma once

namespace gamehost {

// A plain enum: main() and the crash guard's _exit() pass these on as the process's status.
enum ExitCode : int {
  ExitOk = 0,
  ExitBadInput = 1,
  ExitExpectation = 2,        // the highest of 2, 3 and 4 wins when several checks fail
  ExitTranscriptDiffers = 3,  // --compare
  ExitSavesDiffer = 4,        // --check-saves
  ExitCrash = 5,              // the module faulted (a signal on Linux, an exception on Windows)
  ExitHang = 6,               // a call into the module did not return within the limit
};

struct ExitCodeMeaning {
  ExitCode code;
  const char* meaning;  // one line, as `--help` prints it
  bool fromTest;        // `gamehost test` can end with it too
};

// In order of code, every code once.
inline constexpr ExitCodeMeaning ExitCodeMeanings[] = {
    {ExitOk, "the scenario ran, and did what its [expect] says (if it has one)", true},
    {ExitBadInput,
     "bad input: a missing or unusable file, a bad option or scenario (one line says)", true},
    {ExitExpectation,
     "the run did not do what the scenario's [expect] says, or broke a duty under --strict", true},
    {ExitTranscriptDiffers, "the transcript differs from the one given to --compare", true},
    {ExitSavesDiffer, "a game loaded from a save played on differently (--check-saves)", true},
    {ExitCrash, "the module crashed (the line says where; its last host calls follow)", true},
    {ExitHang, "a call into the module did not return within --call-limit", true},
};

}  // namespace gamehost
