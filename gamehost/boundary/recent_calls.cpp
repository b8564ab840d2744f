/*
 * Gives access to the ring of last host calls and detaches its lines from a transcript block that
 * is about to move on.
 */
#include "boundary/recent_calls.h"

#include <algorithm>
#include <cstring>

#include "boundary/host_call.h"
#include "boundary/text_buffer.h"

namespace gamehost {

// The ring stands in the call state of host_call.h, beside what every call updates.
const RecentCall* RecentCalls(std::size_t& next) {
  next = detail::calls.recentNext;
  return detail::calls.recent;
}

std::string_view RecentLine(const RecentCall& call) {
  const std::size_t n = std::min(call.length, RecentCall::MaxLine);
  if (const TextBuffer* block = call.block) {
    const std::string_view text = block->view();
    // An offset past the block's end gives an empty line; substr would throw there.
    return call.offset <= text.size() ? text.substr(call.offset, n) : std::string_view();
  }
  return {call.line, n};
}

void KeepRecentLines(const TextBuffer& block) {
  for (RecentCall& c : detail::calls.recent) {
    if (c.block != &block) continue;
    const std::string_view text = RecentLine(c);
    std::memcpy(c.line, text.data(), text.size());
    c.line[text.size()] = '\0';
    // The block pointer is cleared last: until then RecentLine still takes the text from the
    // block, not from a half-filled line.
    c.length = text.size();
    c.block = nullptr;
  }
}

}  // namespace gamehost
