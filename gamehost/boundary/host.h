// The host as the exported scripting functions see it: the world, the references it handed out,
// the registered variables, what the mission showed and decided, and the transcript of calls.
#pragma once

#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "boundary/host_refs.h"
#include "host_api.h"
#include "world/world.h"

namespace gamehost {

// Copies n bytes. The pieces of a transcript line are short: copied inline, in at most two
// overlapping moves of a fixed size, rather than by a call of the C library's memcpy.
inline void CopyShort(char* to, const char* from, std::size_t n) {
  if (n > 32) {
    std::memcpy(to, from, n);
  } else if (n >= 16) {
    char head[16], tail[16];
    std::memcpy(head, from, 16);
    std::memcpy(tail, from + n - 16, 16);
    std::memcpy(to, head, 16);
    std::memcpy(to + n - 16, tail, 16);
  } else if (n >= 8) {
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n > 0) {
    const char first = from[0], middle = from[n / 2], last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}

// Text built piece by piece in memory that is kept from line to line: appending allocates only
// while the buffer grows to the longest line.
class TextBuffer {
 public:
  void Append(const char* text, std::size_t n) {
    Reserve(n);
    CopyShort(data_.get() + size_, text, n);
    size_ += n;
  }
  void Append(std::string_view text) { Append(text.data(), text.size()); }
  void Append(char c) {
    Reserve(1);
    data_[size_++] = c;
  }
  void AppendInt(std::int64_t v) {
    if (static_cast<std::uint64_t>(v) < 10) return Append(static_cast<char>('0' + v));
    AppendLongInt(v);
  }
  // Makes room for n more bytes and takes them on: the caller writes all n where it points.
  char* Extend(std::size_t n) {
    Reserve(n);
    char* at = data_.get() + size_;
    size_ += n;
    return at;
  }
  // Puts text in before position at, moving what follows.
  void Insert(std::size_t at, std::string_view text);
  std::string_view view() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }
  void Truncate(std::size_t size) { size_ = size; }
  // Drops the first n bytes, moving the rest to the front.
  void Consume(std::size_t n);
  void Reserve(std::size_t n) {
    if (size_ + n > capacity_) Grow(n);
  }

 private:
  void Grow(std::size_t n);
  void AppendLongInt(std::int64_t v);
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

// One line per host call, in a form that does not depend on addresses. A traced run builds
// every line in one reused buffer and writes the file in large blocks: no allocation per call.
class Transcript {
 public:
  enum class Mode { Off, Memory, File };
  ~Transcript();
  void Off();
  void ToMemory();
  void ToFile(std::FILE* file);      // takes the open file over; Close() closes it
  void ToStream(std::FILE* stream);  // a stream the caller keeps open (stdout)
  // Every line is also handed to tap, whatever the mode (comparisons, save checks).
  void SetTap(std::function<void(std::string_view)> tap) {
    tap_ = std::move(tap);
    on_ = mode_ != Mode::Off || tap_;
  }
  bool on() const { return on_; }
  void Emit(std::string_view line);
  const std::vector<std::string>& lines() const { return lines_; }
  void Clear() { lines_.clear(); }
  // Writes what is buffered to the file; false on a write error.
  bool Flush();
  bool Close();  // flushes the file; false on a write error

  // The buffer a call builds its line in, from start on: straight in the file's pending block
  // when nothing else watches the lines and no other line is being built (a host call made
  // inside another), else a scratch buffer that Emit takes the line from.
  TextBuffer& BeginLine(std::size_t& start, bool& direct) {
    direct = direct_ && !lineOpen_;
    TextBuffer& buffer = direct ? pending_ : scratch_;
    start = buffer.size();
    if (direct) {
      lineOpen_ = true;
      openStart_ = start;
    }
    return buffer;
  }
  // Ends the line begun straight in the pending block: where it is in the block, for the
  // caller to keep, then the line break, and whole blocks to the file once there are any.
  const TextBuffer& EndDirectLine(std::size_t& start) {
    start = openStart_;
    lineOpen_ = false;
    return pending_;
  }
  void CloseDirectLine() {
    pending_.Append('\n');
    if (pending_.size() >= Block) WriteBlocks();
  }
  // Lines go to the file in whole blocks of this size, each at a multiple of it in the file,
  // which the page cache of the system takes fastest.
  static constexpr std::size_t Block = 1 << 20;
  // What a line of the tick starts with: "load " while the module loads, else "TICK ".
  std::string_view TickPrefix(std::int64_t tick) {
    if (tick != prefixTick_ || prefixSize_ == 0) MakeTickPrefix(tick);
    return {prefix_, prefixSize_};
  }

 private:
  void SetMode(Mode mode);
  void WriteBlocks();
  bool Write(std::size_t n);  // the first n bytes of pending_ to the file, and off it
  void MakeTickPrefix(std::int64_t tick);
  Mode mode_ = Mode::Off;
  bool on_ = false;      // lines are made: a mode other than Off, or a tap
  bool direct_ = false;  // lines are built straight in pending_: a file and no tap
  std::vector<std::string> lines_;
  std::FILE* file_ = nullptr;
  TextBuffer pending_;  // lines not yet written to the file
  TextBuffer scratch_;
  bool lineOpen_ = false;      // a call is building its line in pending_
  std::size_t openStart_ = 0;  // where that line starts
  char prefix_[24] = {};
  std::size_t prefixSize_ = 0;
  std::int64_t prefixTick_ = 0;
  bool ownsFile_ = false;
  bool failed_ = false;
  std::function<void(std::string_view)> tap_;
};

// The transcript form of a string the module passed: quoted, escaped.
void AppendQuoted(TextBuffer& out, const char* s);

struct MissingName {
  RefKind wanted;
  std::string name;
};

struct MissionEvent {
  enum class Kind { Page, Message, Victory, Defeat };

  Kind kind;
  std::int64_t tick;  // 0: during load
  std::int32_t time;
  std::string key;  // pages and messages
};

// "page", "message", "victory" or "defeat": the word the reports, tables and pictures use.
const char* EventWord(MissionEvent::Kind kind);

// The largest variable that a module can register to be saved with the game, in bytes.
constexpr std::int32_t MaxVariableSize = 4096;

// What a run showed and decided, kept as it happens: counts, the first outcome and the distinct
// keys shown, never a list that grows with the length of the game.
struct RunRecord {
  static constexpr std::size_t MaxKeys = 1000;  // distinct keys kept of each kind
  int pages = 0, messages = 0;
  std::int64_t victories = 0, defeats = 0;
  std::optional<MissionEvent> firstOutcome;
  std::optional<MissionEvent> firstOtherOutcome;  // the first of the other kind, if any
  std::int64_t againTick = 0;                     // first tick an outcome was declared again
  std::set<std::string> pagesShown, messagesShown;
  void Add(const MissionEvent& e);
  std::int64_t outcomes() const { return victories + defeats; }
};

struct RegisteredVariable {
  unsigned char* address;
  std::int32_t size;
};

class Host {
 public:
  World world;
  Transcript transcript;
  std::vector<MissingName> missing;
  // Where in the module's memory the host filled a reference: a saved game's variables must
  // hold there a reference to something the saved world has.
  std::vector<const HostObjectRef*> filledRefs;
  std::vector<RegisteredVariable> vars;
  std::vector<MissionEvent> events;  // every event, while keepEvents (tests read them)
  bool keepEvents = true;
  RunRecord record;
  std::int64_t currentTick = 0;    // the tick being played; 0 while the module loads
  std::int64_t calls = 0;          // host calls made so far
  const char* callName = nullptr;  // the host function being called, or the last one

  // What the author warnings at the end of a run need.
  std::bitset<256> triggersRead, triggersSetByModule;
  struct UnfilledUse {
    const char* call;
    std::int64_t tick;
  };
  mutable std::vector<UnfilledUse> unfilled;  // one per host function, the first use
  void NoteTriggerRead(std::int32_t trigger);
  void NoteTriggerSet(std::int32_t trigger, std::int32_t value);

  // Told of every page, message and outcome as it happens, and of every warning.
  std::function<void(const MissionEvent&)> onEvent;
  std::function<void(const std::string&)> onWarning;

  void Record(MissionEvent::Kind kind, std::string key = {});
  // Each distinct warning is passed on once.
  void Warn(const std::string& text);

  // Fills ref for a name the map or game data lacks, and warns once.
  void FillMissing(HostObjectRef* ref, RefKind wanted, const std::string& name);
  // Fills ref for an object the host has, and remembers where.
  void Fill(HostObjectRef* ref, RefKind kind, std::uint32_t index);

  // What a registration by name finds: the index of the map object or game-data code of that
  // kind, or -1 for a name that the map or the listed game data lacks.
  int IndexNamed(RefKind kind, const std::string& name);

  // The circle that a zone reference or a module's point record stands for; none for others.
  std::optional<Circle> CircleOf(const HostObjectRef* ref) const;
  // Index of what ref names, or -1. A reference that no registration filled is noted.
  int GroupOf(const HostObjectRef* ref) const;
  int ZoneOf(const HostObjectRef* ref) const;
  int UnitTypeOf(const HostObjectRef* ref) const;
  int UpgradeOf(const HostObjectRef* ref) const;

  // Transcript forms, appended to out or returned.
  void AppendDescription(TextBuffer& out, const HostObjectRef* ref) const;
  void AppendAddress(TextBuffer& out, const void* address);  // "@N": N-th distinct address
  void AppendVar(TextBuffer& out, const void* address);
  std::string Describe(const HostObjectRef* ref) const;
  std::string DescribeAddress(const void* address);
  std::string DescribeVar(const void* address);

  bool HasOutcome() const;

 private:
  // Index of what v names if it is of kind and below count, else -1; notes an unfilled one.
  int IndexOf(const RefValue& v, RefKind kind, std::size_t count) const {
    if (v.kind == RefKind::None) NoteUnfilled();
    return v.kind == kind && v.index < count ? static_cast<int>(v.index) : -1;
  }
  void NoteUnfilled() const;
  struct NamedDescription {
    std::string name, text;
  };
  // Describes a named object afresh, and keeps the description in named_[cache].
  void AppendNamed(TextBuffer& out, int cache, RefKind kind, std::uint32_t index,
                   const std::string& name) const;
  mutable std::vector<NamedDescription> named_[4];  // groups, zones, unit types, upgrades
  std::unordered_map<const void*, int> ordinals_;
  std::vector<std::string> warned_;
};

// The host that the exported functions act on. The runner and the tests set it before loading
// a module and keep it set while the module runs.
Host& ActiveHost();
void SetActiveHost(Host* host);

// True while module code itself runs: inside the load or a tick, and not inside a host call.
// The allocation check of the tests counts heap requests only then.
bool ModuleCodeRunning();
void SetModuleRunning(bool running);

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
// Host calls in progress (0 while module code runs).
int HostCallDepth();

// One host call: marks host code as running and builds the call's transcript line.
class HostCall {
 public:
  template <std::size_t N>
  explicit HostCall(const char (&name)[N]) : HostCall(name, N - 1) {}
  HostCall(const char* name, std::size_t length);
  ~HostCall() {
    if (tracing_ && !done_) {
      line().Append(')');
      Finish();
    }
    EndCall();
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
      host_.AppendDescription(line(), ref);
    }
    return *this;
  }
  HostCall& NewRef(const void* ref);  // a reference being registered, by its ordinal
  HostCall& Var(const void* address);
  HostCall& Int(std::int64_t v) {
    if (tracing_) {
      Sep();
      line().AppendInt(v);
    }
    return *this;
  }
  HostCall& Str(const char* s);
  HostCall& Text(const std::string& s);  // already formatted

  template <class T>
  T Result(T v) {
    if (tracing_) {
      BeginResult();
      line().AppendInt(static_cast<std::int64_t>(v));
      Finish();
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
  void Finish();  // emits the line and takes it off the buffer
  static void EndCall();
  const char* name_;
  RecentCall* recent_;
  Host& host_;
  bool tracing_;
  bool first_ = true;
  bool done_ = false;
  bool direct_ = false;  // the line is built straight in the transcript's pending block
  std::size_t start_ = 0;
  TextBuffer* line_ = nullptr;
};

// A whole registration by name: the transcript line, the null check, and ref filled for the
// object of that kind and name, or as missing.
void RegisterByName(const char* function, RefKind kind, HostObjectRef* ref, const char* name);

// Text from a file or from a module as one printable line: a newline, a tab, a carriage return
// and a backslash as \n, \t, \r, \\, and every other byte outside printable ASCII (an escape,
// a byte of a multi-byte code) as \xhh. Every name read from a file or passed by a module goes
// through it before it reaches a terminal or a transcript, so that one line stays one line.
std::string Escaped(std::string_view text);
// The same in double quotes, a '"' inside escaped too: how a name appears in a message.
std::string Quoted(std::string_view text);
// A string the module passed, quoted, or null.
std::string QuoteString(const char* s);

// A string the module passed, or empty for none.
inline std::string SafeString(const char* s) {
  return s ? std::string(s) : std::string();
}

}  // namespace gamehost
