/*
 * Judges a run by what its scenario expects and words both sides for the report. CheckExpectation
 * looks at the outcome first and then at the four lists of keys, gathering a clause for each thing
 * that did not hold, so one verdict can carry several failures. Its clauses about outcomes are
 * built from DescribeOutcome and DescribeExpectation, so a failure reads the same as the
 * descriptions. Nothing is kept between calls: the answer depends only on the expectation and the
 * record passed in.
 */
#include "cli/expect.h"

#include <algorithm>

#include "boundary/escape.h"

namespace gamehost {

namespace {

const char* OutcomeWord(MissionEvent::Kind kind) {
  return kind == MissionEvent::Kind::Victory ? "victory" : "defeat";
}

void List(std::string& text, const std::vector<std::string>& keys, const char* noun) {
  for (const std::string& key : keys) {
    // The comma depends on the text so far, not on the position in keys, so the lists join on to
    // the outcome clause and to one another.
    if (!text.empty()) text += ", ";
    text += noun;
    text += ' ';
    text += Escaped(key);  // a scenario's key must not reach the terminal as a command
  }
}

}  // namespace

std::string DescribeOutcome(const RunRecord& record) {
  if (!record.firstOutcome) return "no outcome";
  const MissionEvent& e = *record.firstOutcome;
  return std::string(OutcomeWord(e.kind)) + " at tick " + std::to_string(e.tick) + ", game time " +
         std::to_string(e.time);
}

std::string DescribeExpectation(const Expectation& x) {
  std::string text;
  switch (x.outcome) {
    case Expectation::Outcome::Victory:
    case Expectation::Outcome::Defeat:
      text = x.outcome == Expectation::Outcome::Victory ? "victory" : "defeat";
      // The two deadlines mark "not set" differently: a tick of 0 or less is none, while a time of
      // 0 is a real deadline and only a negative one is none.
      if (x.byTick > 0) text += " by tick " + std::to_string(x.byTick);
      if (x.byTime >= 0)
        text +=
            std::string(x.byTick > 0 ? " and" : "") + " by game time " + std::to_string(x.byTime);
      break;
    case Expectation::Outcome::None:
      text = "no outcome";
      break;
    // Leaves the text empty, so the first key listed below starts it without a comma.
    case Expectation::Outcome::Any:
      break;
  }
  List(text, x.pages, "page");
  List(text, x.messages, "message");
  List(text, x.noPages, "no page");
  List(text, x.noMessages, "no message");
  return text.empty() ? "nothing in particular" : text;
}

Verdict CheckExpectation(const Expectation& x, const RunRecord& record) {
  Verdict v;
  auto fail = [&v](std::string clause) {
    v.held = false;
    v.failures.push_back(std::move(clause));
  };
  const auto& first = record.firstOutcome;
  if (x.outcome == Expectation::Outcome::None && first) {
    fail("expected no outcome, but " + DescribeOutcome(record));
  } else if (x.outcome == Expectation::Outcome::Victory ||
             x.outcome == Expectation::Outcome::Defeat) {
    const MissionEvent::Kind wanted = x.outcome == Expectation::Outcome::Victory
                                          ? MissionEvent::Kind::Victory
                                          : MissionEvent::Kind::Defeat;
    // The checks run from no outcome to the wrong one to a late one, and at most one fails.
    // Deadlines are inclusive: with byTick 28000 an outcome at tick 28000 holds and one at 28001
    // fails.
    if (!first)
      fail(std::string("expected ") + OutcomeWord(wanted) + ", but there was no outcome");
    else if (first->kind != wanted)
      fail(std::string("expected ") + OutcomeWord(wanted) + ", but " + DescribeOutcome(record));
    else if ((x.byTick > 0 && first->tick > x.byTick) ||
             (x.byTime >= 0 && first->time > x.byTime)) {
      Expectation when;  // the outcome and its deadline, without the keys
      when.outcome = x.outcome;
      when.byTick = x.byTick;
      when.byTime = x.byTime;
      fail("expected " + DescribeExpectation(when) + ", but " + DescribeOutcome(record));
    }
  }
  auto shown = [](const std::set<std::string>& seen, const std::string& key) {
    return seen.count(key) > 0;
  };
  // Keys are looked up as they are; only the text of the clause is escaped.
  for (const std::string& key : x.pages)
    if (!shown(record.pagesShown, key)) fail("page " + Escaped(key) + " was never shown");
  for (const std::string& key : x.messages)
    if (!shown(record.messagesShown, key)) fail("message " + Escaped(key) + " was never shown");
  for (const std::string& key : x.noPages)
    if (shown(record.pagesShown, key)) fail("page " + Escaped(key) + " was shown");
  for (const std::string& key : x.noMessages)
    if (shown(record.messagesShown, key)) fail("message " + Escaped(key) + " was shown");
  return v;
}

}  // namespace gamehost
