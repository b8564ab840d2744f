// The ring of the last host calls, which the crash guard reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gamehost {

class TextBuffer;

// The last host calls, for the report of a module that crashed or hung: the ring is written by
// every call and read without locks or allocation by the crash guard.
struct RecentCall {
  const char* name = nullptr;
  std::int64_t tick = 0;
  // The call's transcript line, when a transcript is on: where it stands in a transcript's
  // pending block, until that block moves on and the line is copied into line.
  const TextBuffer* block = nullptr;
  std::size_t offset = 0, length = 0;
  static constexpr std::size_t MaxLine = 159;  // longer lines are cut
  char line[MaxLine + 1] = {};
};

constexpr std::size_t RecentCallCount = 20;
// The ring and the index of the slot the next call takes (the oldest).
const RecentCall* RecentCalls(std::size_t& next);
// The transcript line of a recent call, cut to RecentCall::MaxLine; empty when it has none.
std::string_view RecentLine(const RecentCall& call);
// The lines of recent calls that still stand in block, copied out before it moves on.
void KeepRecentLines(const TextBuffer& block);

}  // namespace gamehost
