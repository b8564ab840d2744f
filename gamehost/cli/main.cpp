// gamehost: the stand-in for the game executable. It loads a mission module, plays a scenario
// against it and records every call the module makes.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <stdexcept>

#include "cli/runner.h"

int main(int argc, char** argv) {
  CLI::App app{"Stand-in game host: plays a scenario against a mission module."};
  app.require_subcommand(1);
  gamehost::RunOptions o;
  CLI::App* run = app.add_subcommand("run", "Load MODULE and play a scenario against it");
  run->add_option("MODULE", o.modulePath, "The module file (.so, or .dll on Windows)")->required();
  run->add_option("--scenario", o.scenarioPath,
                  "Scenario file (TOML); default: the one built in for the module");
  run->add_option("--trace", o.tracePath, "Write the transcript of every host call to FILE");
  run->add_option("--ticks", o.ticks, "Play at most N ticks")->check(CLI::Range(0, 100000000));
  std::vector<std::string> saveAt;
  run->add_option("--save-at", saveAt, "After tick TICK, save the game to FILE")
      ->expected(2)
      ->type_name("TICK FILE");
  run->add_option("--load", o.loadPath, "Go on from the saved game in FILE");
  run->add_flag("--keep-playing", o.keepPlaying,
                "Keep playing after the first outcome (modules repeat it on later ticks)");
  gamehost::AddCourseOptions(*run, o.course);
  try {
    app.parse(argc, argv);
    if (!saveAt.empty()) {
      std::size_t used = 0;
      o.saveAt = std::stoll(saveAt[0], &used);
      if (used != saveAt[0].size()) throw std::invalid_argument(saveAt[0]);  // "5x", "7.5"
      if (o.saveAt < 1) throw CLI::ValidationError("--save-at", "TICK must be 1 or more");
      o.savePath = saveAt[1];
    }
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help
    // A usage error is bad input like any other: one line, exit code 1.
    std::fprintf(stderr, "gamehost: %s (see gamehost run --help)\n", e.what());
    return 1;
  } catch (const std::exception&) {
    std::fprintf(stderr, "gamehost: --save-at: TICK must be a whole number\n");
    return 1;
  }
  return gamehost::RunGame(o, stdout, stderr);
}
