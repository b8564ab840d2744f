/*
 * Builds the text of a module's host calls, carries it to its destination and resolves the names
 * and refs those calls use. A HostCall adds its arguments to a line as they are traced, and the
 * transcript then gathers finished lines in one pending block, which goes to a file in whole
 * blocks. The recent-call records may point into that block, so their lines are copied out before
 * its text is written, dropped or closed. On the game side, Host turns registered names into refs,
 * puts refs back into words, and keeps events and warnings.
 */
#include "boundary/host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#endif
#if defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace gamehost {

namespace {
// Set around module code by SetModuleRunning. It stays set while the module is inside a host call,
// which is why ModuleCodeRunning also looks at the call depth.
bool g_moduleRunning = false;
}  // namespace

const RecentCall* RecentCalls(std::size_t& next) {
  next = detail::calls.recentNext;
  return detail::calls.recent;
}

// A call's line lives in one of two places: in a text block at an offset while block is set,
// otherwise in the call's own array. An offset past the end of the block gives an empty view
// instead of letting substr throw. The view is good only until the block changes.
std::string_view RecentLine(const RecentCall& call) {
  const std::size_t n = std::min(call.length, RecentCall::MaxLine);
  if (const TextBuffer* block = call.block) {
    const std::string_view text = block->view();
    return call.offset <= text.size() ? text.substr(call.offset, n) : std::string_view();
  }
  return {call.line, n};
}

namespace {
// The lines of recent calls that still stand in block, copied out before it moves on.
void KeepRecentLines(const TextBuffer& block) {
  for (RecentCall& c : detail::calls.recent) {
    if (c.block != &block) continue;
    const std::string_view text = RecentLine(c);
    // The text still comes from the block here, so source and target cannot overlap. RecentLine
    // has cut it to MaxLine, and the array needs one byte more for the terminator.
    std::memcpy(c.line, text.data(), text.size());
    c.line[text.size()] = '\0';
    c.length = text.size();
    c.block = nullptr;
  }
}
}  // namespace

int HostCallDepth() {
  // The volatile read makes the compiler load the depth afresh at each call instead of reusing a
  // value it already holds.
  return *static_cast<volatile int*>(&detail::calls.depth);
}

namespace detail {
CallState calls;

void NoActiveHost() {
  // A module was loaded outside any host set-up: nothing sensible can be answered.
  std::fputs("gamehost: a module called the host before a host was set up\n", stderr);
  std::abort();
}
}  // namespace detail

// Only the pointer is kept, so the host must outlive its time as the active one.
void SetActiveHost(Host* host) {
  detail::calls.active = host;
}

// True only while the module's own code is executing: inside a host call the depth is above zero
// and the answer is false.
bool ModuleCodeRunning() {
  return g_moduleRunning && detail::calls.depth == 0;
}
void SetModuleRunning(bool running) {
  g_moduleRunning = running;
}

// ---- Transcript -------------------------------------------------------------------------------

Transcript::~Transcript() {
  Close();
}

void Transcript::SetMode(Mode mode) {
  mode_ = mode;
  Update();
}

void Transcript::Off() {
  // Closing comes before the mode change, so that lines still pending reach the file they were
  // made for.
  Close();
  SetMode(Mode::Off);
}

void Transcript::ToMemory() {
  Close();
  SetMode(Mode::Memory);
}

#if defined(__linux__)
namespace {
// Empty means a regular file of length 0 with the position at its start. Pipes and terminals fail
// the S_ISREG test, so no disk space is set aside for them.
bool EmptyFile(std::FILE* file) {
  struct stat st {};
  const int fd = fileno(file);
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
         lseek(fd, 0, SEEK_CUR) == 0;
}
}  // namespace

// reserved_ is the file offset up to which space is set aside. With nothing written, a write of 1
// MiB reserves up to 9 MiB, and the next eight writes of that size return at the first line.
void Transcript::ReserveDisk(std::size_t n) {
  if (written_ + n <= reserved_) return;
  // A large piece at a time, beyond the end of the file, which keeps its size.
  const std::uint64_t from = std::max(reserved_, written_), to = written_ + n + (8 << 20);
  if (fallocate(fileno(file_), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                static_cast<off_t>(to - from)) == 0)
    reserved_ = to;
  else
    reserve_ = false;  // a file system without it: written as it comes
}

// Cutting the file to written_ frees the blocks beyond its end without losing text. This relies on
// written_ being the file's true length, hence the demand for an empty file when reserving starts.
void Transcript::ReturnDisk() {
  if (file_ && reserved_ > written_ && ftruncate(fileno(file_), static_cast<off_t>(written_)) == 0)
    reserved_ = written_;
}
#else
namespace {
// Answering false here keeps reserve_ off, and makes Unhold cut an owned file whatever its length.
bool EmptyFile(std::FILE*) {
  return false;
}
}  // namespace
void Transcript::ReserveDisk(std::size_t) {}
void Transcript::ReturnDisk() {}
#endif

void Transcript::ToFile(std::FILE* file, bool held) {
  // Finishes the previous destination first. Close also clears file_ and the byte counts, so it
  // has to run before the new values are set.
  Close();
  file_ = file;
  // The transcript hands over whole blocks: a buffer of the C library's would only copy them.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  SetMode(Mode::File);
  // An owned file is closed by Close and emptied by Unhold; a stream from ToStream is only flushed
  // and is never cut.
  ownsFile_ = true;
  failed_ = false;
  pending_.Reserve(Block + 1024);
  // Disk space for the file's blocks is set aside ahead of the writes: ext4 then takes a write
  // in about two thirds of the time. Only for an empty file, whose length the transcript then
  // knows, so that what it gives back is only what it set aside.
  written_ = reserved_ = 0;
  // While held, lines gather in memory and the file keeps its old contents. Release or Flush ends
  // the hold and empties the file; Abandon closes it untouched.
  held_ = held;
  reserve_ = !held_ && EmptyFile(file_);
}

void Transcript::ToStream(std::FILE* stream, bool held) {
  Close();
  held_ = held;
  reserve_ = false;
  file_ = stream;
  SetMode(Mode::File);
  ownsFile_ = false;
  failed_ = false;
  pending_.Reserve(Block + 1024);
}

// Makes room for n more bytes by doubling. With capacity 256, size 250 and n = 600 it tries 512,
// which is less than 850, and settles on 1024. The old array is freed, so views into the buffer no
// longer hold afterwards.
void TextBuffer::Grow(std::size_t n) {
  std::size_t capacity = std::max<std::size_t>(capacity_ * 2, 256);
  while (capacity < size_ + n) capacity *= 2;
  std::unique_ptr<char[]> data(new char[capacity]);
  // An empty buffer may have no array yet, and memcpy must not be given a null pointer.
  if (size_) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

namespace {
// Writes v in decimal to end backwards; returns where the digits start.
inline char* DecimalBackwards(std::uint64_t v, char* end) {
  // Two digits a round, taken from a table of pairs: 12345 writes "45", then "23", and the 1 left
  // over is written alone.
  while (v >= 100) {
    end -= 2;
    std::memcpy(end, DigitPairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, DigitPairs + 2 * v, 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}
}  // namespace

char* PutLongInt(char* at, std::int64_t v) {
  // Counts, times and trigger numbers mostly: a few digits, written without a loop.
  // PutInt wrote those below 100 itself.
  const std::uint64_t u = static_cast<std::uint64_t>(v);
  if (u < 1000) {
    // 407 gives '4' and then the pair "07". A value below 100 would get a leading zero here, so
    // the caller must have dealt with those.
    at[0] = static_cast<char>('0' + u / 100);
    std::memcpy(at + 1, DigitPairs + 2 * (u % 100), 2);
    return at + 3;
  }
  if (u < 10000) {
    std::memcpy(at, DigitPairs + 2 * (u / 100), 2);
    std::memcpy(at + 2, DigitPairs + 2 * (u % 100), 2);
    return at + 4;
  }
  char digits[MaxIntText];
  char* const end = digits + sizeof digits;
  // Subtracting from zero in unsigned arithmetic gives the magnitude even of the lowest int64
  // value, whose negation would overflow as a signed number.
  char* begin = DecimalBackwards(v < 0 ? 0 - u : u, end);
  if (v < 0) *--begin = '-';
  return PutText(at, begin, static_cast<std::size_t>(end - begin));
}

// Drops the first n bytes and moves the rest to the front. The ranges may overlap, hence memmove;
// n must not exceed the size, or the unsigned subtraction wraps.
void TextBuffer::Consume(std::size_t n) {
  std::memmove(data_.get(), data_.get() + n, size_ - n);
  size_ -= n;
}

void Transcript::MakeTickPrefix(std::int64_t tick) {
  static_assert(PrefixRoom >= MaxIntText + 1, "the prefix holds any tick and a space");
  if (tick == 0) {
    std::memcpy(prefix_, "load ", 5);
    prefixSize_ = 5;
  } else {
    char* end = PutInt(prefix_, tick);
    *end++ = ' ';
    prefixSize_ = static_cast<std::size_t>(end - prefix_);
  }
  prefixTick_ = tick;
  // The tick's start is counted from the beginning of the output, written bytes included, so it
  // stays right when blocks leave the pending buffer.
  tickStart_ = written_ + pending_.size();
  // The cap on output holds for one tick only; the next tick's prefix lifts it.
  if (capped_) {
    capped_ = false;
    Update();
  }
}

void Transcript::Unhold() {
  if (!held_) return;
  held_ = false;
  if (!ownsFile_ || !file_) return;
  // An empty file is left as it is: cutting one makes ext4 write the whole file out at close.
  if (!EmptyFile(file_)) {
#if defined(_WIN32)
    if (_chsize(_fileno(file_), 0) != 0) failed_ = true;
#else
    if (ftruncate(fileno(file_), 0) != 0) failed_ = true;
#endif
  }
  // Asked again after the cut, because a file that had contents can be reserved for only now that
  // it is empty and its position is at the start.
  reserve_ = EmptyFile(file_);
}

void Transcript::Release() {
  Unhold();
  // A long hold can leave many blocks waiting, and these go out at once instead of at the next
  // line.
  if (pending_.size() >= Block) WriteBlocks();
}

void Transcript::Abandon() {
  if (!held_) return;
  held_ = false;
  if (file_ && ownsFile_) std::fclose(file_);
  file_ = nullptr;
  // Recent calls may still point into the pending text, so their lines are copied before the next
  // line throws it away.
  KeepRecentLines(pending_);
  pending_.Truncate(0);
  lineOpen_ = false;
}

void Transcript::Cap() {
  capped_ = true;
  Update();
  // The note goes straight into the buffer, since Emit drops every line once capped_ is set.
  pending_.Append(std::string_view(prefix_, prefixSize_));
  pending_.Append("(the module made more than " + std::to_string(MaxTickBytes >> 20) +
                  " MiB of host calls in this tick: the rest of the tick is left out)\n");
  if (!held_) Write(pending_.size());
}

// Opens a gap at the given offset and fills it. The text must lie outside this buffer, because
// making room can move the array and the shift overwrites the tail.
void TextBuffer::Insert(std::size_t at, std::string_view text) {
  Reserve(text.size());
  std::memmove(data_.get() + at + text.size(), data_.get() + at, size_ - at);
  std::memcpy(data_.get() + at, text.data(), text.size());
  size_ += text.size();
}

void Transcript::Emit(std::string_view line) {
  // The tap sees every line, those of a paused or capped transcript too.
  if (tap_) tap_(line);
  if (paused_ || capped_) return;
  if (mode_ == Mode::Memory) {
    lines_.emplace_back(line);
  } else if (mode_ == Mode::File) {
    if (lineOpen_) {
      // A call made inside another ends first: its line goes before the one still being built.
      pending_.Insert(openStart_, line);
      pending_.Insert(openStart_ + line.size(), "\n");
      // The open line has moved back by the inserted line and its newline, so its start moves by
      // the same amount. Two nested calls therefore appear in the order in which they finish.
      openStart_ += line.size() + 1;
      return;
    }
    pending_.Append(line);
    pending_.Append('\n');
    if (pending_.size() >= Block) WriteBlocks();
  }
}

bool Transcript::Write(std::size_t n) {
  // Recent calls whose lines stand in the block keep copies: the block is about to move on.
  KeepRecentLines(pending_);
  if (file_ && n) {
    if (reserve_) ReserveDisk(n);
    // A failed write is remembered but its bytes are still dropped from the buffer, so a full disk
    // does not make memory grow. The flag lasts until the file is closed, and every later Write
    // reports it.
    if (std::fwrite(pending_.view().data(), 1, n, file_) != n) failed_ = true;
    written_ += n;
    pending_.Consume(n);
    // Keeps the offset on the same open line after n bytes leave the front, and stops at 0 so that
    // the unsigned value cannot wrap.
    openStart_ -= std::min(openStart_, n);
  }
  return !failed_;
}

void Transcript::WriteBlocks() {
  // Bytes written plus bytes pending, less the tick's start, is what this tick has produced. The
  // test comes before the one for held_, so a held transcript is capped too.
  if (written_ + pending_.size() - tickStart_ > MaxTickBytes) return Cap();
  if (held_) return;
  // Whole blocks only; what follows them, the start of a line perhaps, waits for the next.
  Write(pending_.size() - pending_.size() % Block);
}

bool Transcript::Flush() {
  // Flushing ends a hold, so an owned file loses its old contents here, before the first write.
  Unhold();
  // A line still being built stays behind, at the start of the block; so does a line cut short
  // by a crash or a hang while it was being added, so that the file ends on a whole line.
  const std::string_view text = pending_.view().substr(0, lineOpen_ ? openStart_ : pending_.size());
  const std::size_t lastBreak = text.rfind('\n');
  // With "a\nb" pending, "a\n" is written and "b" stays. Without a newline nothing is written.
  Write(lastBreak == std::string_view::npos ? 0 : lastBreak + 1);
  if (file_ && std::fflush(file_) != 0) failed_ = true;
  ReturnDisk();
  return !failed_;
}

bool Transcript::Close() {
  bool ok = Flush();
  if (file_) {
    // A buffered write error may first show here, so the result of closing counts as well. An
    // owned file is closed even when the flush failed.
    if ((ownsFile_ ? std::fclose(file_) : std::fflush(file_)) != 0) ok = false;
    file_ = nullptr;
  }
  reserve_ = false;
  written_ = reserved_ = 0;
  KeepRecentLines(pending_);
  // The failure belongs to the file just closed and is already in ok; the next file starts without
  // it.
  failed_ = false;
  return ok;
}

// ---- Host -------------------------------------------------------------------------------------

void RunRecord::Add(const MissionEvent& e) {
  switch (e.kind) {
    case MissionEvent::Kind::Page:
      ++pages;
      // The set of distinct keys stops growing at MaxKeys, while the counter above goes on.
      if (pagesShown.size() < MaxKeys) pagesShown.insert(e.key);
      return;
    case MissionEvent::Kind::Message:
      ++messages;
      if (messagesShown.size() < MaxKeys) messagesShown.insert(e.key);
      return;
    case MissionEvent::Kind::Victory:
    case MissionEvent::Kind::Defeat:
      break;
  }
  (e.kind == MissionEvent::Kind::Victory ? victories : defeats) += 1;
  if (!firstOutcome) {
    firstOutcome = e;
    return;
  }
  // The tick of the second outcome, whichever kind it is. With victories at 50 and 60 and a defeat
  // at 70, againTick is 60 and firstOtherOutcome is the defeat at 70.
  if (againTick == 0) againTick = e.tick;
  if (e.kind != firstOutcome->kind && !firstOtherOutcome) firstOtherOutcome = e;
}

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

void Host::Record(MissionEvent::Kind kind, std::string key) {
  MissionEvent e{kind, currentTick, world.time(), std::move(key)};
  // The record is updated before the callback, so a listener that asks HasOutcome already gets the
  // new answer. The move into events comes last, as it empties e.
  record.Add(e);
  if (onEvent) onEvent(e);
  if (keepEvents) events.push_back(std::move(e));
}

// Numbers outside the table are ignored, since the module may pass any value and set() throws on a
// bad index.
void Host::NoteTriggerRead(std::int32_t trigger) {
  if (trigger >= 0 && trigger < static_cast<std::int32_t>(triggersRead.size()))
    triggersRead.set(static_cast<std::size_t>(trigger));
}

void Host::NoteTriggerSet(std::int32_t trigger, std::int32_t value) {
  // Setting a trigger to 0 does not count as setting it.
  if (value != 0 && trigger >= 0 && trigger < static_cast<std::int32_t>(triggersSetByModule.size()))
    triggersSetByModule.set(static_cast<std::size_t>(trigger));
}

void Host::NoteUnfilled() const {
  if (!callName) return;
  for (const UnfilledUse& u : unfilled)
    if (std::strcmp(u.call, callName) == 0) return;
  // One entry per call name, with the tick of its first use. The name's pointer is stored, not its
  // text, so the name must live as long as the list.
  unfilled.push_back({callName, currentTick});
}

// Each text is reported once. It is remembered even when no handler is set, so a handler added
// later does not hear of it.
void Host::Warn(const std::string& text) {
  if (std::find(warned_.begin(), warned_.end(), text) != warned_.end()) return;
  warned_.push_back(text);
  if (onWarning) onWarning(text);
}

namespace {
const char* KindWord(RefKind kind) {
  switch (kind) {
    case RefKind::Group:
      return "group";
    case RefKind::Zone:
      return "zone";
    case RefKind::UnitType:
      return "unit type";
    case RefKind::Upgrade:
      return "upgrade";
    case RefKind::Formation:
      return "formation";
    default:
      return "object";
  }
}
}  // namespace

void Host::Fill(HostObjectRef* ref, RefKind kind, std::uint32_t index) {
  FillRef(ref, kind, index);
  // A module may register the same variable again: the ref is overwritten, but its address is
  // listed once.
  if (std::find(filledRefs.begin(), filledRefs.end(), ref) == filledRefs.end())
    filledRefs.push_back(ref);
}

void Host::FillMissing(HostObjectRef* ref, RefKind wanted, const std::string& name) {
  std::uint32_t index = 0;
  // One entry for each pair of kind and name: a group "A" and a zone "A" that are both lacking get
  // two, while registering the group twice reuses the first.
  while (index < missing.size() &&
         !(missing[index].wanted == wanted && missing[index].name == name))
    ++index;
  if (index == missing.size()) missing.push_back({wanted, name});
  Fill(ref, RefKind::Missing, index);
  const char* source = wanted == RefKind::UnitType || wanted == RefKind::Upgrade
                           ? "the scenario's game data"
                           : "the scenario's map";
  Warn(std::string("the module registers ") + KindWord(wanted) + " " + Quoted(name) + ", which " +
       source + " lacks");
}

// A negative result means that the world has no such name, and RegisterByName then fills the ref
// as missing. A formation is added instead of looked up.
int Host::IndexNamed(RefKind kind, const std::string& name) {
  switch (kind) {
    case RefKind::Group:
      return world.FindGroup(name);
    case RefKind::Zone:
      return world.FindZone(name);
    case RefKind::UnitType:
      return world.UnitTypeNamed(name);
    case RefKind::Upgrade:
      return world.UpgradeNamed(name);
    case RefKind::Formation:
      return world.AddFormation(name);  // formations are game data the stand-in does not list
    default:
      return -1;
  }
}

// A point ref carries its own circle; a zone ref takes it from the world. Any other ref gives no
// value, which callers have to check for.
std::optional<Circle> Host::CircleOf(const HostObjectRef* ref) const {
  const RefValue v = ReadRef(ref);
  if (v.kind == RefKind::Point) return Circle{v.x, v.y, v.radius, -1};
  const int z = IndexOf(v, RefKind::Zone, world.zones().size());
  if (z < 0) return std::nullopt;
  return world.ZoneCircle(z);
}

int Host::GroupOf(const HostObjectRef* ref) const {
  return IndexOf(ReadRef(ref), RefKind::Group, world.groups().size());
}

int Host::ZoneOf(const HostObjectRef* ref) const {
  return IndexOf(ReadRef(ref), RefKind::Zone, world.zones().size());
}

int Host::UnitTypeOf(const HostObjectRef* ref) const {
  return IndexOf(ReadRef(ref), RefKind::UnitType, world.unitTypes().size());
}

int Host::UpgradeOf(const HostObjectRef* ref) const {
  return IndexOf(ReadRef(ref), RefKind::Upgrade, world.upgrades().size());
}

namespace {
// How a byte is written in a printable line: a newline, a tab, a carriage return, a backslash
// (and in quotes a '"') by its escape, every other byte outside printable ASCII as \xhh. Writes
// the escape to at and returns its length, or 0 for a byte that stands for itself.
std::size_t EscapeByte(unsigned char c, bool quote, char* at) {
  if (c == '\\' || (quote && c == '"')) {
    at[0] = '\\';
    at[1] = static_cast<char>(c);
    return 2;
  }
  const char named = c == '\n' ? 'n' : c == '\t' ? 't' : c == '\r' ? 'r' : 0;
  if (named) {
    at[0] = '\\';
    at[1] = named;
    return 2;
  }
  // Zero tells the caller to copy the byte itself. A byte such as 0xE9 falls through and becomes
  // the four characters \xe9, the longest form, so at needs room for four.
  if (c >= 0x20 && c < 0x7F) return 0;
  static const char hex[] = "0123456789abcdef";
  at[0] = '\\';
  at[1] = 'x';
  at[2] = hex[c >> 4];
  at[3] = hex[c & 15];
  return 4;
}

std::string EscapedText(std::string_view text, bool quote) {
  std::string out;
  // Room for the usual case of nothing to escape; the string grows by itself when there is more.
  out.reserve(text.size());
  char escape[4];
  for (char ch : text) {
    const std::size_t n = EscapeByte(static_cast<unsigned char>(ch), quote, escape);
    if (n)
      out.append(escape, n);
    else
      out += ch;
  }
  return out;
}
}  // namespace

void AppendQuoted(TextBuffer& out, const char* s) {
  if (!s) {
    // Written without quotes, so a null pointer can be told from the string "null".
    out.Append("null");
    return;
  }
  out.Append('"');
  // Plain runs are copied whole; names and keys rarely hold anything to escape.
  char escape[4];
  for (;;) {
    // The run also ends at the terminator and at bytes above ASCII, which are negative where char
    // is signed. For a"b the rounds append a, then \", then b.
    const char* run = s;
    while (*s >= 0x20 && *s < 0x7F && *s != '"' && *s != '\\') ++s;
    out.Append(run, static_cast<std::size_t>(s - run));
    if (!*s) break;
    out.Append(escape, EscapeByte(static_cast<unsigned char>(*s++), true, escape));
  }
  out.Append('"');
}

std::string Escaped(std::string_view text) {
  return EscapedText(text, false);
}

std::string Quoted(std::string_view text) {
  return '"' + EscapedText(text, true) + '"';
}

std::string QuoteString(const char* s) {
  TextBuffer out;
  AppendQuoted(out, s);
  return std::string(out.view());
}

void Host::AppendNamed(TextBuffer& out, int cache, RefKind kind, std::uint32_t index,
                       const std::string& name) const {
  std::vector<NamedDescription>& kept = named_[cache];
  // The cache grows to the highest index asked for, so entries in between stay blank until their
  // object is described.
  if (index >= kept.size()) kept.resize(index + 1);
  NamedDescription& d = kept[index];
  TextBuffer text;
  text.Append(kind == RefKind::Group      ? "group "
              : kind == RefKind::Zone     ? "zone "
              : kind == RefKind::UnitType ? "type "
                                          : "upgrade ");
  AppendQuoted(text, name.c_str());
  d.name = name;
  d.text = std::string(text.view());
  // Short descriptions are also kept in a fixed array; one longer than Room stays in the string
  // only.
  if (d.text.size() <= NamedDescription::Room) std::memcpy(d.fixed, d.text.data(), d.text.size());
  out.Append(d.text);
}

void Host::AppendDescription(TextBuffer& out, const HostObjectRef* ref) const {
  // The quick way: an object whose text is already kept needs none of the work below.
  if (AppendKept(out, ref)) return;
  const RefValue v = ReadRef(ref);
  // A named object: groups, zones, unit types, upgrades, each kind with its cache.
  const std::string* name = nullptr;
  int cache = 0;
  switch (v.kind) {
    case RefKind::Group: {
      // An index beyond the list leaves name null, and the ref is then written as "ref ?". The
      // other kinds with a list do the same.
      if (v.index >= world.groups().size()) break;
      const Group& g = world.groups()[v.index];
      if (!g.dynamic) {
        name = &g.name;
        break;
      }
      // Groups made during play are numbered among themselves. If groups 1 and 3 of the list are
      // dynamic, group 3 is "dyn #1". The number is counted afresh each time and not cached.
      int ordinal = 0;
      for (std::uint32_t i = 0; i < v.index; ++i) ordinal += world.groups()[i].dynamic;
      out.Append("dyn #");
      out.AppendInt(ordinal);
      return;
    }
    case RefKind::Zone:
      if (v.index < world.zones().size()) name = &world.zones()[v.index].name;
      cache = 1;
      break;
    case RefKind::UnitType:
      if (v.index < world.unitTypes().size()) name = &world.unitTypes()[v.index];
      cache = 2;
      break;
    case RefKind::Upgrade:
      if (v.index < world.upgrades().size()) name = &world.upgrades()[v.index];
      cache = 3;
      break;
    case RefKind::Formation:
      out.Append("formation #");
      out.AppendInt(v.index);
      return;
    case RefKind::Missing:
      if (v.index >= missing.size()) break;
      out.Append("missing ");
      out.Append(KindWord(missing[v.index].wanted));
      out.Append(' ');
      AppendQuoted(out, missing[v.index].name.c_str());
      return;
    case RefKind::Point:
      out.Append("point (");
      out.AppendInt(v.x);
      out.Append(',');
      out.AppendInt(v.y);
      out.Append(") r");
      out.AppendInt(v.radius);
      return;
    case RefKind::None:
      break;
  }
  if (!name) return out.Append("ref ?", 5);
  AppendNamed(out, cache, v.kind, v.index, *name);
}

// Addresses get numbers from 1 in the order in which they are first seen, so the text does not
// depend on where the module was loaded. Merely describing an address gives it a number, so an
// extra call shifts the later ones.
void Host::AppendAddress(TextBuffer& out, const void* address) {
  auto it = ordinals_.find(address);
  if (it == ordinals_.end())
    it = ordinals_.emplace(address, static_cast<int>(ordinals_.size()) + 1).first;
  out.Append('@');
  out.AppendInt(it->second);
}

// A registered variable is named by its place in the list, from 0; any other address falls back to
// its ordinal.
void Host::AppendVar(TextBuffer& out, const void* address) {
  for (std::size_t i = 0; i < vars.size(); ++i)
    if (vars[i].address == address) {
      out.Append("var #");
      out.AppendInt(static_cast<std::int64_t>(i));
      return;
    }
  AppendAddress(out, address);
}

std::string Host::Describe(const HostObjectRef* ref) const {
  TextBuffer out;
  AppendDescription(out, ref);
  return std::string(out.view());
}

std::string Host::DescribeAddress(const void* address) {
  TextBuffer out;
  AppendAddress(out, address);
  return std::string(out.view());
}

std::string Host::DescribeVar(const void* address) {
  TextBuffer out;
  AppendVar(out, address);
  return std::string(out.view());
}

bool Host::HasOutcome() const {
  return record.outcomes() > 0;
}

void RegisterByName(const char* function, RefKind kind, HostObjectRef* ref, const char* name) {
  HostCall call(function, std::strlen(function));
  // The ref is traced as an address because it holds no object yet. Tracing comes before the null
  // check, so an ignored call still shows its arguments.
  call.NewRef(ref).Str(name);
  if (call.IgnoresNull(ref)) return;
  Host& h = call.host();
  const std::string wanted = SafeString(name);
  const int index = h.IndexNamed(kind, wanted);
  if (index < 0)
    h.FillMissing(ref, kind, wanted);
  else
    h.Fill(ref, kind, static_cast<std::uint32_t>(index));
}

// ---- HostCall ---------------------------------------------------------------------------------

void HostCall::FinishElsewhere() {
  // Only the text from start_ on belongs to this call; what stands before it in the buffer is left
  // alone.
  const std::string_view text = line().view().substr(start_);
  const std::size_t n = std::min(text.size(), RecentCall::MaxLine);
  std::memcpy(recent_->line, text.data(), n);
  recent_->line[n] = '\0';
  recent_->length = n;
  // The transcript gets the whole line, while the recent-call copy is cut at MaxLine. The
  // truncation has to come last, since text is a view into the same buffer.
  host_.transcript.Emit(text);
  line().Truncate(start_);
}

// Returns true when the caller must stop. The warning names the function, so repeated nulls to the
// same one are reported once.
bool HostCall::IgnoresNull(const void* address) {
  if (address) return false;
  host_.Warn(std::string("the module passes a null address to ") + name_ + "; the call is ignored");
  return true;
}

HostCall& HostCall::NewRef(const void* ref) {
  if (tracing_) {
    Sep();
    host_.AppendAddress(line(), ref);
  }
  return *this;
}

HostCall& HostCall::Var(const void* address) {
  if (tracing_) {
    Sep();
    host_.AppendVar(line(), address);
  }
  return *this;
}

HostCall& HostCall::Str(const char* s) {
  if (tracing_) {
    Sep();
    AppendQuoted(line(), s);
  }
  return *this;
}

// The text goes in as it is, without quotes or escapes, so the caller must pass something that
// keeps to one line.
HostCall& HostCall::Text(const std::string& s) {
  if (tracing_) {
    Sep();
    line().Append(s);
  }
  return *this;
}

void HostCall::ResultText(const std::string& text) {
  BeginResult();
  line().Append(text);
  FinishAt(line().Claim(1));
}

}  // namespace gamehost
