// The transcript written to a file: the same lines as in memory however the blocks fall, and
// the last calls that a crash report shows, right across the blocks written meanwhile.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/stat.h>
#endif

#include "boundary/host_call.h"
#include "module_harness.h"
#include "subprocess.h"

namespace gamehost {
namespace {

using testing::ModuleHarness;
using testing::ReadFile;
using testing::ScratchDir;

const char* Map = R"toml(
[[group]]
name = "Player0"
nation = 0
)toml";

// The recent calls' lines, oldest first.
std::vector<std::string> RecentLines() {
  std::size_t next = 0;
  const RecentCall* ring = RecentCalls(next);
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < RecentCallCount; ++k)
    lines.emplace_back(RecentLine(ring[(next + k) % RecentCallCount]));
  return lines;
}

std::string Cut(const std::string& line) {
  return line.substr(0, RecentCall::MaxLine);
}

// Several blocks of calls whose lines differ in length, so that blocks end anywhere in a line,
// with lines longer than the crash report shows, one longer than a block, and calls made inside
// another call (a warning's handler that calls the host).
TEST(Transcript, AFileHoldsEveryLineAndTheRingTheLastOnes) {
  ModuleHarness h(PROBE_MODULE, Map);
  ASSERT_TRUE(h.ok()) << h.error();
  ScratchDir dir;
  const std::string path = dir.File("trace");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  Host& host = h.host();
  host.transcript.ToFile(file);
  host.currentTick = 12;
  bool callOnWarning = false;
  host.onWarning = [&](const std::string&) {
    if (callOnWarning) Trigg(-1);
    callOnWarning = false;
  };

  // Every line in the order the calls began (the ring's), and in the file's order.
  std::vector<std::string> calls, expected;
  auto add = [&](std::string line) {
    calls.push_back(line);
    expected.push_back(std::move(line));
  };
  auto lastCalls = [&] {
    std::vector<std::string> want(calls.end() - RecentCallCount, calls.end());
    for (std::string& line : want) line = Cut(line);
    return want;
  };
  const std::string huge(Transcript::Block + 5000, 'h');
  for (std::size_t i = 0; i < 4 * Transcript::Block / 16; ++i) {
    if (i % 1000 == 999) {
      const std::string upgrade = std::string(200 + i % 7, 'u');
      InitialUpgrade("Player0", upgrade.c_str());
      add("12 InitialUpgrade(\"Player0\", \"" + upgrade + "\")");
    } else if (i == 5000) {
      InitialUpgrade("Player0", huge.c_str());
      add("12 InitialUpgrade(\"Player0\", \"" + huge + "\")");
    } else if (i == 7000) {
      // The inner call ends first: its line goes first, before the line of the call around it.
      callOnWarning = true;
      InitialUpgrade("Nowhere", "Drill");
      calls.push_back("12 InitialUpgrade(\"Nowhere\", \"Drill\")");
      calls.push_back("12 Trigg(-1) = 0");
      expected.push_back(calls.back());
      expected.push_back(calls[calls.size() - 2]);
    } else {
      Trigg(static_cast<std::int32_t>(i * 7919 % 100003));
      add("12 Trigg(" + std::to_string(i * 7919 % 100003) + ") = 0");
    }
    if (calls.size() >= RecentCallCount) {
      ASSERT_EQ(RecentLines(), lastCalls()) << "call " << i;
    }
  }
  ASSERT_TRUE(host.transcript.Close());
  // Closed, the transcript no longer holds the lines: the ring keeps its own copies.
  EXPECT_EQ(RecentLines(), lastCalls());

  std::string text;
  for (const std::string& line : expected) text += line + '\n';
  const std::string written = ReadFile(path);
  ASSERT_EQ(written.size(), text.size());
  EXPECT_TRUE(written == text);
#if defined(__linux__)
  // Disk space set aside ahead of the writes and not used is given back.
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_LE(static_cast<std::uint64_t>(st.st_blocks) * 512, text.size() + 64 * 1024);
#endif
}

// A file that already holds something is added to, never cut to the transcript's length.
TEST(Transcript, AFileWithContentKeepsIt) {
  ModuleHarness h(PROBE_MODULE, Map);
  ASSERT_TRUE(h.ok()) << h.error();
  ScratchDir dir;
  const std::string path = dir.Write("trace", "kept\n");
  std::FILE* file = std::fopen(path.c_str(), "ab");
  ASSERT_NE(file, nullptr);
  h.host().transcript.ToFile(file);
  h.host().currentTick = 3;
  for (int i = 0; i < 3; ++i) Trigg(i);
  ASSERT_TRUE(h.host().transcript.Close());
  EXPECT_EQ(ReadFile(path), "kept\n3 Trigg(0) = 0\n3 Trigg(1) = 0\n3 Trigg(2) = 0\n");
}

// Numbers of every length and sign, each at the boundary where another way of writing starts.
TEST(Transcript, NumbersAreWrittenInDecimal) {
  const std::int64_t values[] = {0,
                                 9,
                                 10,
                                 99,
                                 100,
                                 999,
                                 1000,
                                 9999,
                                 10000,
                                 65535,
                                 27990,
                                 -1,
                                 -9,
                                 -10,
                                 -999,
                                 -10000,
                                 std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int64_t>::max(),
                                 std::numeric_limits<std::int64_t>::min()};
  TextBuffer out;
  std::string expected;
  for (std::int64_t v : values) {
    out.AppendInt(v);
    out.Append(' ');
    expected += std::to_string(v) + ' ';
  }
  EXPECT_EQ(out.view(), expected);
}

}  // namespace
}  // namespace gamehost
