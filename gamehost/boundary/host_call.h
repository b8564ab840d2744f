// A host call as each exported scripting function makes it: the active host it acts on, the
// calls in progress and the recent ones, and the call's transcript line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "boundary/host.h"
#include "boundary/host_refs.h"
#include "boundary/recent_calls.h"
#include "boundary/text_buffer.h"
#include "boundary/transcript.h"

namespace gamehost {

// The host that the exported functions act on. The runner and the tests set it before loading
// a module and keep it set while the module runs. (Inline, below: every host call asks for it.)
inline Host& ActiveHost();
void SetActiveHost(Host* host);

// True while module code itself runs: inside the load or a tick, and not inside a host call.
// The allocation check of the tests counts heap requests only then.
bool ModuleCodeRunning();
void SetModuleRunning(bool running);

// Host calls in progress (0 while module code runs).
int HostCallDepth();

// A function built into each caller: host calls are many and short, and their names' lengths
// are known where they are made.
#if defined(__GNUC__)
#define GAMEHOST_INLINE inline __attribute__((always_inline))
#else
#define GAMEHOST_INLINE inline
#endif

namespace detail {
// What every host call updates: kept together, so that a call's start and end are inline. On
// pages of its own on Linux: the crash guard shares them with the process watching the game.
#if defined(_WIN32)
#define GAMEHOST_OWN_PAGES
#else
#define GAMEHOST_OWN_PAGES alignas(4096)
#endif
struct GAMEHOST_OWN_PAGES CallState {
  Host* active = nullptr;
  int depth = 0;  // host calls in progress
  std::size_t recentNext = 0;
  RecentCall recent[RecentCallCount];
};
extern CallState calls;
[[noreturn]] void NoActiveHost();
}  // namespace detail

inline Host& ActiveHost() {
  if (!detail::calls.active) detail::NoActiveHost();
  return *detail::calls.active;
}

// One host call: marks host code as running and builds the call's transcript line.
class HostCall {
 public:
  template <std::size_t N>
  GAMEHOST_INLINE explicit HostCall(const char (&name)[N]) : HostCall(name, N - 1) {}
  GAMEHOST_INLINE HostCall(const char* name, std::size_t length)
      : name_(name), host_(ActiveHost()), tracing_(host_.transcript.on()) {
    detail::CallState& c = detail::calls;
    ++c.depth;
    recent_ = &c.recent[c.recentNext];
    c.recentNext = c.recentNext + 1 == RecentCallCount ? 0 : c.recentNext + 1;
    recent_->name = name;
    recent_->tick = host_.currentTick;
    recent_->block = nullptr;
    recent_->length = 0;
    host_.callName = name;
    ++host_.calls;
    if (tracing_) {
      Transcript& t = host_.transcript;
      line_ = &t.BeginLine(start_, direct_);
      const std::string_view prefix = t.TickPrefix(host_.currentTick);
      // The prefix is copied whole from its array, and only its own length taken on.
      char* at = line_->Claim(Transcript::PrefixRoom + length + 1);
      std::memcpy(at, prefix.data(), Transcript::PrefixRoom);
      at = PutText(at + prefix.size(), name, length);
      *at++ = '(';
      line_->Commit(at);
    }
  }
  ~HostCall() {
    if (tracing_ && !done_) {
      char* at = line().Claim(2);
      *at++ = ')';
      FinishAt(at);
    }
    --detail::calls.depth;
  }
  HostCall(const HostCall&) = delete;
  HostCall& operator=(const HostCall&) = delete;

  Host& host() { return host_; }
  bool tracing() const { return tracing_; }

  // A registration needs a place to fill: a null address is warned about, and the call ignored.
  bool IgnoresNull(const void* address);

  HostCall& Ref(const HostObjectRef* ref) {
    if (tracing_) {
      Sep();
      if (!host_.AppendKept(line(), ref)) host_.AppendDescription(line(), ref);
    }
    return *this;
  }
  HostCall& NewRef(const void* ref);  // a reference being registered, by its ordinal
  HostCall& Var(const void* address);
  HostCall& Int(std::int64_t v) {
    if (tracing_) {
      char* at = line().Claim(2 + MaxIntText);
      if (!first_) at = PutText(at, ", ", 2);
      first_ = false;
      line().Commit(PutInt(at, v));
    }
    return *this;
  }
  HostCall& Str(const char* s);
  HostCall& Text(const std::string& s);  // already formatted

  template <class T>
  T Result(T v) {
    if (tracing_) {
      char* at = PutText(line().Claim(4 + MaxIntText + 1), ") = ", 4);
      FinishAt(PutInt(at, static_cast<std::int64_t>(v)));
    }
    return v;
  }
  void ResultText(const std::string& text);

 private:
  // The call's line is the tail of line_ from start_ (see Transcript::BeginLine).
  TextBuffer& line() { return *line_; }
  void Sep() {
    if (!first_) line().Append(", ", 2);
    first_ = false;
  }
  void BeginResult() { line().Append(") = ", 4); }
  // Emits the line, whose text was written up to end in room claimed with a byte to spare, and
  // takes it off the buffer.
  void FinishAt(char* end) {
    done_ = true;
    // The crash report finds the line where it stands; the block keeps it until it moves on.
    if (direct_) return host_.transcript.EndDirectLine(end, *recent_);
    line().Commit(end);
    FinishElsewhere();
  }
  void FinishElsewhere();  // a line built in the scratch buffer
  const char* name_;
  Host& host_;
  bool tracing_;
  bool first_ = true;
  bool done_ = false;
  bool direct_ = false;  // the line is built straight in the transcript's pending block
  RecentCall* recent_;
  std::size_t start_ = 0;
  TextBuffer* line_ = nullptr;
};

// A whole registration by name: the transcript line, the null check, and ref filled for the
// object of that kind and name, or as missing.
void RegisterByName(const char* function, RefKind kind, HostObjectRef* ref, const char* name);
// A whole EnableUnit or SetUnitEnableState, which differ only in their name.
void EnableUnitType(const char* function, HostNation nation, HostObjectRef* type,
                    std::int32_t state);

// A string the module passed, or empty for none.
inline std::string SafeString(const char* s) {
  return s ? std::string(s) : std::string();
}

}  // namespace gamehost
