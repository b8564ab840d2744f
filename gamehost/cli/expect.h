// A scenario's [expect] held against what a run showed and decided.
#pragma once

#include <string>
#include <vector>

#include "boundary/host.h"
#include "game/scenario.h"

namespace gamehost {

struct Verdict {
  bool held = true;
  std::vector<std::string> failures;  // one short clause each: "the outcome was defeat, ..."
};

Verdict CheckExpectation(const Expectation& expect, const RunRecord& record);

// "victory by tick 28000, page #BATL02, no page #BATL01"; "nothing in particular" when empty.
std::string DescribeExpectation(const Expectation& expect);

// "victory at tick 27991, game time 27990", or "no outcome".
std::string DescribeOutcome(const RunRecord& record);

}  // namespace gamehost
