#include "cli/runner.h"

#include <optional>
#include <string>

#include "cli/course.h"
#include "game/save_game.h"
#include "game/session.h"

namespace gamehost {

namespace {

const char* EventWord(MissionEvent::Kind kind) {
  switch (kind) {
    case MissionEvent::Kind::Page:
      return "page";
    case MissionEvent::Kind::Message:
      return "message";
    case MissionEvent::Kind::Victory:
      return "victory";
    case MissionEvent::Kind::Defeat:
      return "defeat";
  }
  return "?";
}

std::string Count(int n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

int Fail(std::FILE* err, const std::string& line) {
  std::fprintf(err, "gamehost: %s\n", line.c_str());
  return 1;
}

}  // namespace

int RunGame(const RunOptions& o, std::FILE* out, std::FILE* err) {
  Scenario scenario;
  std::string error;
  const std::string moduleName = ModuleName(o.modulePath);
  if (!o.scenarioPath.empty()) {
    if (!LoadScenarioFile(o.scenarioPath, scenario, error)) return Fail(err, error);
  } else {
    const char* text = EmbeddedScenario(moduleName);
    if (!text)
      return Fail(err, o.modulePath + ": no scenario given, and none is built in for module " +
                           moduleName + " (use --scenario FILE)");
    if (!ParseScenario(text, "built-in scenario of " + moduleName, scenario, error))
      return Fail(err, error);
  }

  Session session;
  session.host.onWarning = [err](const std::string& text) {
    std::fprintf(err, "gamehost: warning: %s\n", text.c_str());
  };
  session.host.onEvent = [out](const MissionEvent& e) {
    if (e.tick == 0)
      std::fprintf(out, "  during load    %-8s %s\n", EventWord(e.kind), Escaped(e.key).c_str());
    else
      std::fprintf(out, "  time %8d  %-8s %s%s\n", e.time, EventWord(e.kind),
                   Escaped(e.key).c_str(),
                   e.kind == MissionEvent::Kind::Victory  ? "(the local player has won)"
                   : e.kind == MissionEvent::Kind::Defeat ? "(the local player has lost)"
                                                          : "");
  };
  // Every output is checked against every input before anything is written.
  for (const std::string* input : {&o.modulePath, &o.scenarioPath, &o.loadPath})
    if (!input->empty()) session.files.AddInput(*input);
  if (!o.tracePath.empty() && !session.files.AddOutput(o.tracePath, "the transcript", error))
    return Fail(err, error);
  if (o.saveAt >= 0 && !session.files.AddOutput(o.savePath, "the saved game", error))
    return Fail(err, error);
  if (!ClaimCourseFiles(o.course, session.files, error)) return Fail(err, error);
  if (!o.tracePath.empty()) {
    std::FILE* trace = OpenOutputFile(o.tracePath, error);
    if (!trace) return Fail(err, error);
    session.host.transcript.ToFile(trace);
  }

  std::fprintf(out, "module %s, scenario %s\n", Escaped(moduleName).c_str(),
               Quoted(scenario.name.empty() ? scenario.source : scenario.name).c_str());
  std::fprintf(out, "  local nation %d, difficulty %d, %lld ticks at most\n",
               scenario.world.localNation, scenario.world.difficulty,
               static_cast<long long>(o.ticks >= 0 ? o.ticks : scenario.ticks));
  if (!session.Start(o.modulePath, scenario, error)) return Fail(err, error);
  if (!o.loadPath.empty()) {
    if (!LoadGame(session, o.loadPath, error)) return Fail(err, error);
    std::fprintf(out, "  going on from the game saved after tick %lld\n",
                 static_cast<long long>(session.host.world.tick));
  }

  CourseRecorder course(o.course, session);
  const std::int64_t limit = o.ticks >= 0 ? o.ticks : scenario.ticks;
  // An index, not a pointer: with --keep-playing the list of events goes on growing.
  std::optional<std::size_t> outcome;
  bool saved = false;
  while (session.host.world.tick < limit && !session.stopped()) {
    std::size_t before = session.host.events.size();
    session.PlayTick();
    course.AfterTick();
    if (o.saveAt >= 0 && session.host.world.tick == o.saveAt) {
      if (!SaveGame(session, o.savePath, error)) return Fail(err, error);
      saved = true;
      std::fprintf(out, "  saved the game after tick %lld to %s\n",
                   static_cast<long long>(o.saveAt), o.savePath.c_str());
    }
    for (std::size_t i = before; i < session.host.events.size() && !outcome; ++i) {
      const MissionEvent& e = session.host.events[i];
      if (e.kind == MissionEvent::Kind::Victory || e.kind == MissionEvent::Kind::Defeat)
        outcome = i;
    }
    if (outcome && !o.keepPlaying) break;
  }
  if (!session.host.transcript.Close() && !o.tracePath.empty())
    return Fail(err, o.tracePath + ": the transcript could not be written in full");

  int pages = 0, messages = 0;
  for (const MissionEvent& e : session.host.events) {
    pages += e.kind == MissionEvent::Kind::Page;
    messages += e.kind == MissionEvent::Kind::Message;
  }
  const long long ticks = static_cast<long long>(session.host.world.tick);
  const std::string shown = Count(pages, "page") + ", " + Count(messages, "message");
  if (outcome) {
    const MissionEvent& e = session.host.events[*outcome];
    std::fprintf(out, "result: %s for local nation %d at game time %d (tick %lld); %s\n",
                 e.kind == MissionEvent::Kind::Victory ? "victory" : "defeat",
                 session.host.world.localNation, e.time, static_cast<long long>(e.tick),
                 shown.c_str());
  } else {
    std::fprintf(out, "result: no outcome after %lld ticks (game time %d)%s; %s\n", ticks,
                 session.host.world.time, session.stopped() ? ", stopped by the scenario" : "",
                 shown.c_str());
  }
  const bool drawn = course.Finish(err);
  if (o.saveAt >= 0 && !saved)
    return Fail(err, o.savePath + ": nothing was saved: the game ended after tick " +
                         std::to_string(ticks) + ", before tick " + std::to_string(o.saveAt));
  return drawn ? 0 : 1;
}

}  // namespace gamehost
