// The rows of a suite and the forms a CI reads them in: TAP version 14 and JUnit XML.
#pragma once

#include <string>
#include <vector>

namespace gamehost {

struct SuiteRow {
  enum class Result { Pass, Fail, Crash, Hang, Error };
  std::string path;  // the scenario as found
  Result result = Result::Error;
  int exitCode = 1;                  // what gamehost run gave, or would have
  std::string happened;              // its result line, without "result: "
  std::string reason;                // the first reason it did not pass; empty for a pass
  std::vector<std::string> details;  // more lines under the row
  std::vector<std::string> notes;    // warnings, goldens written
  double seconds = 0;
};

const char* ResultWord(SuiteRow::Result result);  // "PASS", "FAIL", ...

// "TAP version 14" and the plan.
std::string TapHead(std::size_t count);
// The test point of row number (from 1), with a YAML block of the reason when it did not pass.
std::string TapLine(const SuiteRow& row, std::size_t number);

// The whole JUnit report: one testsuite named after the module, one testcase per row.
std::string JUnitXml(const std::vector<SuiteRow>& rows, const std::string& module, double seconds);

}  // namespace gamehost
