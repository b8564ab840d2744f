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

// The first and the last `sizeof(Word)` bytes of n at p, which overlap when n is short of two
// words: together they cover n bytes from sizeof(Word) to 2 * sizeof(Word).
template <class Word>
struct Ends {
  Word head, tail;
  Ends(const char* p, std::size_t n) {
    std::memcpy(&head, p, sizeof(Word));
    std::memcpy(&tail, p + n - sizeof(Word), sizeof(Word));
  }
  void Store(char* p, std::size_t n) const {
    std::memcpy(p, &head, sizeof(Word));
    std::memcpy(p + n - sizeof(Word), &tail, sizeof(Word));
  }
};
struct Bytes16 {
  char bytes[16];
};

// Copies n bytes. The pieces of a transcript line are short: copied inline, in at most two
// overlapping moves of a fixed size, rather than by a call of the C library's memcpy.
inline void CopyShort(char* to, const char* from, std::size_t n) {
  if (n > 32) {
    std::memcpy(to, from, n);
  } else if (n >= 16) {
    Ends<Bytes16>(from, n).Store(to, n);
  } else if (n >= 8) {
    Ends<std::uint64_t>(from, n).Store(to, n);
  } else if (n >= 4) {
    Ends<std::uint32_t>(from, n).Store(to, n);
  } else if (n > 0) {
    const char first = from[0], middle = from[n / 2], last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}

// Pieces written from at, each returning where the next goes: the caller has claimed the room.
inline char* PutText(char* at, const char* text, std::size_t n) {
  CopyShort(at, text, n);
  return at + n;
}
constexpr std::size_t MaxIntText = 20;  // "-9223372036854775808"
// "00" to "99": two digits at a time.
inline constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
char* PutLongInt(char* at, std::int64_t v);
inline char* PutInt(char* at, std::int64_t v) {
  const std::uint64_t u = static_cast<std::uint64_t>(v);
  if (u < 10) {
    *at = static_cast<char>('0' + u);
    return at + 1;
  }
  if (u < 100) {
    std::memcpy(at, DigitPairs + 2 * u, 2);
    return at + 2;
  }
  return PutLongInt(at, v);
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
  void AppendInt(std::int64_t v);
  // Room for up to n more bytes, to be written from where it points; Commit(end) then takes on
  // what was written before end. Several short pieces cost one check of the room this way.
  char* Claim(std::size_t n) {
    Reserve(n);
    return data_.get() + size_;
  }
  void Commit(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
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
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

inline void TextBuffer::AppendInt(std::int64_t v) {
  Commit(PutInt(Claim(MaxIntText), v));
}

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

// One line per host call, in a form that does not depend on addresses. A traced run builds
// every line in one reused buffer and writes the file in large blocks: no allocation per call.
class Transcript {
 public:
  enum class Mode { Off, Memory, File };
  ~Transcript();
  void Off();
  void ToMemory();
  // Takes the open file over; Close() closes it. A held file is neither cut nor written until
  // Release(), or a Flush() (the crash report's): Abandon() then leaves it as it was found.
  void ToFile(std::FILE* file, bool held = false);
  void ToStream(std::FILE* stream, bool held = false);  // one the caller keeps open (stdout)
  void Release();  // a held file is emptied, and written from then on
  void Abandon();  // a held file is closed unwritten, the lines made so far dropped
  // Every line is also handed to tap, whatever the mode (comparisons, save checks).
  void SetTap(std::function<void(std::string_view)> tap) {
    tap_ = std::move(tap);
    Update();
  }
  // While paused, lines are made (for the tap and the recent calls) but not kept or written:
  // the ticks outside --trace-from and --trace-to.
  void Pause(bool paused) {
    paused_ = paused;
    Update();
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
  // Ends the line begun straight in the pending block, whose text was written up to end, with
  // room for the line break: recent is told where the line stands, and whole blocks go to the
  // file once there are any.
  void EndDirectLine(char* end, RecentCall& recent) {
    recent.block = &pending_;
    recent.offset = openStart_;
    recent.length = static_cast<std::size_t>(end - pending_.view().data()) - openStart_;
    *end++ = '\n';
    pending_.Commit(end);
    lineOpen_ = false;
    if (pending_.size() >= Block) WriteBlocks();
  }
  // Lines go to the file in whole blocks of this size, each at a multiple of it in the file,
  // which the page cache of the system takes fastest.
  static constexpr std::size_t Block = 1 << 19;
  static constexpr std::size_t PrefixRoom = 24;  // the longest prefix, and then some
  // The most a tick writes: a module that hangs in a loop of host calls would fill the disk
  // before the call limit ends it. The rest of such a tick is left out, and a line says so.
  static constexpr std::uint64_t MaxTickBytes = std::uint64_t{16} << 20;
  // What a line of the tick starts with: "load " while the module loads, else "TICK ".
  std::string_view TickPrefix(std::int64_t tick) {
    if (tick != prefixTick_ || prefixSize_ == 0) MakeTickPrefix(tick);
    return {prefix_, prefixSize_};
  }

 private:
  void SetMode(Mode mode);
  void Update() {
    on_ = mode_ != Mode::Off || tap_;
    direct_ = mode_ == Mode::File && !tap_ && !paused_ && !capped_;
  }
  void Cap();     // the tick has written MaxTickBytes: a last line, then nothing more of it
  void Unhold();  // no lock, no allocation: the crash report's flush may call it
  void ReserveDisk(std::size_t n);  // before n more bytes are written
  void ReturnDisk();                // what was set aside and not written; no lock, no allocation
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
  char prefix_[PrefixRoom] = {};
  std::size_t prefixSize_ = 0;
  std::int64_t prefixTick_ = 0;
  bool ownsFile_ = false;
  bool failed_ = false;
  bool paused_ = false;
  bool held_ = false;                         // see ToFile
  bool capped_ = false;                       // the tick being played has written its most
  std::uint64_t tickStart_ = 0;               // where the lines of that tick start
  bool reserve_ = false;                      // disk space is set aside ahead of the writes
  std::uint64_t written_ = 0, reserved_ = 0;  // bytes in the file, and set aside for it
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
  // The common case of that, inline: a named object described before. False for any other.
  bool AppendKept(TextBuffer& out, const HostObjectRef* ref) const;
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
    // The text again, in room of a fixed size that is copied whole when the text fits.
    static constexpr std::size_t Room = 32;
    char fixed[Room] = {};
  };
  // The name of a named object (kind Group + which), or null for an index out of range or a
  // dynamic group.
  const std::string* NameOf(std::uint32_t which, std::uint32_t index) const;
  // Describes a named object afresh, and keeps the description in named_[cache].
  void AppendNamed(TextBuffer& out, int cache, RefKind kind, std::uint32_t index,
                   const std::string& name) const;
  mutable std::vector<NamedDescription> named_[4];  // groups, zones, unit types, upgrades
  std::unordered_map<const void*, int> ordinals_;
  std::vector<std::string> warned_;
};

// a == b, for names of a few bytes: inline, in overlapping words.
inline bool SameName(const std::string& a, const std::string& b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char *x = a.data(), *y = b.data();
  const auto same = [&](auto word) {
    using Word = decltype(word);
    const Ends<Word> p(x, n), q(y, n);
    return ((p.head ^ q.head) | (p.tail ^ q.tail)) == 0;
  };
  if (n >= 8 && n <= 16) return same(std::uint64_t{});
  if (n >= 4 && n < 8) return same(std::uint32_t{});
  return std::memcmp(x, y, n) == 0;
}

static_assert(static_cast<std::uint32_t>(RefKind::Upgrade) -
                      static_cast<std::uint32_t>(RefKind::Group) ==
                  3,
              "named kinds are numbered as Host::named_ keeps them");

inline const std::string* Host::NameOf(std::uint32_t which, std::uint32_t index) const {
  switch (which) {
    case 0:
      return index < world.groups().size() && !world.groups()[index].dynamic
                 ? &world.groups()[index].name
                 : nullptr;
    case 1:
      return index < world.zones().size() ? &world.zones()[index].name : nullptr;
    case 2:
      return index < world.unitTypes().size() ? &world.unitTypes()[index] : nullptr;
    case 3:
      return index < world.upgrades().size() ? &world.upgrades()[index] : nullptr;
  }
  return nullptr;
}

inline bool Host::AppendKept(TextBuffer& out, const HostObjectRef* ref) const {
  // A traced game describes the same few objects on every tick: each description is made once
  // and kept beside the name it was made from, which is checked, so that a world replaced by a
  // saved game is described afresh.
  if (!ref) return false;
  const std::uint32_t which = LoadLe32(ref->bytes + 4) - static_cast<std::uint32_t>(RefKind::Group);
  const std::uint32_t index = LoadLe32(ref->bytes);
  if (which >= 4 || index >= named_[which].size()) return false;
  const NamedDescription& d = named_[which][index];
  const std::string* name = NameOf(which, index);
  const std::size_t n = d.text.size();
  if (!name || !n || !SameName(d.name, *name)) return false;
  if (n > NamedDescription::Room) {
    out.Append(d.text);
  } else {
    char* at = out.Claim(NamedDescription::Room);
    std::memcpy(at, d.fixed, NamedDescription::Room);
    out.Commit(at + n);
  }
  return true;
}

// The host that the exported functions act on. The runner and the tests set it before loading
// a module and keep it set while the module runs. (Inline, below: every host call asks for it.)
inline Host& ActiveHost();
void SetActiveHost(Host* host);

// True while module code itself runs: inside the load or a tick, and not inside a host call.
// The allocation check of the tests counts heap requests only then.
bool ModuleCodeRunning();
void SetModuleRunning(bool running);

constexpr std::size_t RecentCallCount = 20;
// The ring and the index of the slot the next call takes (the oldest).
const RecentCall* RecentCalls(std::size_t& next);
// The transcript line of a recent call, cut to RecentCall::MaxLine; empty when it has none.
std::string_view RecentLine(const RecentCall& call);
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
// What every host call updates: kept together, so that a call's start and end are inline.
struct CallState {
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
