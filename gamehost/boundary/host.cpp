#include "boundary/host.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace gamehost {

namespace {
Host* g_active = nullptr;
bool g_moduleRunning = false;
int g_hostDepth = 0;
RecentCall g_recent[RecentCallCount];
std::size_t g_recentNext = 0;
}  // namespace

const RecentCall* RecentCalls(std::size_t& next) {
  next = g_recentNext;
  return g_recent;
}

int HostCallDepth() {
  return *static_cast<volatile int*>(&g_hostDepth);
}

Host& ActiveHost() {
  if (!g_active) {
    // A module was loaded outside any host set-up: nothing sensible can be answered.
    std::fputs("gamehost: a module called the host before a host was set up\n", stderr);
    std::abort();
  }
  return *g_active;
}

void SetActiveHost(Host* host) {
  g_active = host;
}

bool ModuleCodeRunning() {
  return g_moduleRunning && g_hostDepth == 0;
}
void SetModuleRunning(bool running) {
  g_moduleRunning = running;
}

// ---- Transcript -------------------------------------------------------------------------------

Transcript::~Transcript() {
  Close();
}

void Transcript::Off() {
  Close();
  mode_ = Mode::Off;
}

void Transcript::ToMemory() {
  Close();
  mode_ = Mode::Memory;
}

void Transcript::ToFile(std::FILE* file) {
  Close();
  file_ = file;
  // The transcript hands over whole blocks: a buffer of the C library's would only copy them.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  mode_ = Mode::File;
  ownsFile_ = true;
  failed_ = false;
}

void Transcript::ToStream(std::FILE* stream) {
  Close();
  file_ = stream;
  mode_ = Mode::File;
  ownsFile_ = false;
  failed_ = false;
}

void TextBuffer::Grow(std::size_t n) {
  std::size_t capacity = std::max<std::size_t>(capacity_ * 2, 256);
  while (capacity < size_ + n) capacity *= 2;
  std::unique_ptr<char[]> data(new char[capacity]);
  if (size_) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

void TextBuffer::AppendInt(std::int64_t v) {
  if (v >= 0 && v < 10) return Append(static_cast<char>('0' + v));  // most nations and answers
  Reserve(24);
  size_ = static_cast<std::size_t>(
      std::to_chars(data_.get() + size_, data_.get() + capacity_, v).ptr - data_.get());
}

void Transcript::MakeTickPrefix(std::int64_t tick) {
  prefix_.Truncate(0);
  if (tick == 0) {
    prefix_.Append("load ");
  } else {
    prefix_.AppendInt(tick);
    prefix_.Append(' ');
  }
  prefixTick_ = tick;
}

void TextBuffer::Insert(std::size_t at, std::string_view text) {
  Reserve(text.size());
  std::memmove(data_.get() + at + text.size(), data_.get() + at, size_ - at);
  std::memcpy(data_.get() + at, text.data(), text.size());
  size_ += text.size();
}

void Transcript::Emit(std::string_view line) {
  if (tap_) tap_(line);
  if (mode_ == Mode::Memory) {
    lines_.emplace_back(line);
  } else if (mode_ == Mode::File) {
    if (lineOpen_) {
      // A call made inside another ends first: its line goes before the one still being built.
      pending_.Insert(openStart_, line);
      pending_.Insert(openStart_ + line.size(), "\n");
      openStart_ += line.size() + 1;
      return;
    }
    pending_.Append(line);
    pending_.Append('\n');
    if (pending_.size() >= Block) Flush();
  }
}

bool Transcript::Flush() {
  // A line still being built stays behind, at the start of the block.
  const std::size_t whole = lineOpen_ ? openStart_ : pending_.size();
  if (file_ && whole) {
    if (std::fwrite(pending_.view().data(), 1, whole, file_) != whole) failed_ = true;
    const std::string_view open = pending_.view().substr(whole);
    std::string partial(open);
    pending_.Truncate(0);
    pending_.Append(partial);
    openStart_ = 0;
  }
  if (file_ && std::fflush(file_) != 0) failed_ = true;
  return !failed_;
}

bool Transcript::Close() {
  bool ok = Flush();
  if (file_) {
    if ((ownsFile_ ? std::fclose(file_) : std::fflush(file_)) != 0) ok = false;
    file_ = nullptr;
  }
  failed_ = false;
  return ok;
}

// ---- Host -------------------------------------------------------------------------------------

void RunRecord::Add(const MissionEvent& e) {
  switch (e.kind) {
    case MissionEvent::Kind::Page:
      ++pages;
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
  MissionEvent e{kind, currentTick, world.time, std::move(key)};
  record.Add(e);
  if (onEvent) onEvent(e);
  if (keepEvents) events.push_back(std::move(e));
}

void Host::NoteTriggerRead(std::int32_t trigger) {
  if (trigger >= 0 && trigger < static_cast<std::int32_t>(triggersRead.size()))
    triggersRead.set(static_cast<std::size_t>(trigger));
}

void Host::NoteTriggerSet(std::int32_t trigger, std::int32_t value) {
  if (value != 0 && trigger >= 0 && trigger < static_cast<std::int32_t>(triggersSetByModule.size()))
    triggersSetByModule.set(static_cast<std::size_t>(trigger));
}

void Host::NoteIfUnfilled(const HostObjectRef* ref) const {
  if (ReadRef(ref).kind != RefKind::None || !callName) return;
  for (const UnfilledUse& u : unfilled)
    if (std::strcmp(u.call, callName) == 0) return;
  unfilled.push_back({callName, currentTick});
}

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
  if (std::find(filledRefs.begin(), filledRefs.end(), ref) == filledRefs.end())
    filledRefs.push_back(ref);
}

void Host::FillMissing(HostObjectRef* ref, RefKind wanted, const std::string& name) {
  std::uint32_t index = 0;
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

std::optional<Circle> Host::CircleOf(const HostObjectRef* ref) const {
  RefValue v = ReadRef(ref);
  if (v.kind == RefKind::Point) return Circle{v.x, v.y, v.radius, -1};
  int z = ZoneOf(ref);
  if (z < 0) return std::nullopt;
  return world.ZoneCircle(z);
}

int Host::GroupOf(const HostObjectRef* ref) const {
  NoteIfUnfilled(ref);
  RefValue v = ReadRef(ref);
  return v.kind == RefKind::Group && v.index < world.groups.size() ? static_cast<int>(v.index) : -1;
}

int Host::ZoneOf(const HostObjectRef* ref) const {
  NoteIfUnfilled(ref);
  RefValue v = ReadRef(ref);
  return v.kind == RefKind::Zone && v.index < world.zones.size() ? static_cast<int>(v.index) : -1;
}

int Host::UnitTypeOf(const HostObjectRef* ref) const {
  NoteIfUnfilled(ref);
  RefValue v = ReadRef(ref);
  return v.kind == RefKind::UnitType && v.index < world.unitTypes.size() ? static_cast<int>(v.index)
                                                                         : -1;
}

int Host::UpgradeOf(const HostObjectRef* ref) const {
  NoteIfUnfilled(ref);
  RefValue v = ReadRef(ref);
  return v.kind == RefKind::Upgrade && v.index < world.upgrades.size() ? static_cast<int>(v.index)
                                                                       : -1;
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
    out.Append("null");
    return;
  }
  out.Append('"');
  // Plain runs are copied whole; names and keys rarely hold anything to escape.
  char escape[4];
  for (;;) {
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

namespace {
// Which of Host::named_ caches a kind's descriptions.
int NamedKind(RefKind kind) {
  switch (kind) {
    case RefKind::Group:
      return 0;
    case RefKind::Zone:
      return 1;
    case RefKind::UnitType:
      return 2;
    case RefKind::Upgrade:
      return 3;
    default:
      return -1;
  }
}
}  // namespace

void Host::AppendNamed(TextBuffer& out, RefKind kind, std::uint32_t index,
                       const std::string& name) const {
  // A traced game describes the same few objects on every tick: each description is made once
  // and kept beside the name it was made from, which the cache checks, so a world replaced by a
  // saved game is described afresh.
  std::vector<NamedDescription>& cache = named_[NamedKind(kind)];
  if (index >= cache.size()) cache.resize(index + 1);
  NamedDescription& d = cache[index];
  if (d.text.empty() || d.name != name) {
    TextBuffer text;
    text.Append(kind == RefKind::Group      ? "group "
                : kind == RefKind::Zone     ? "zone "
                : kind == RefKind::UnitType ? "type "
                                            : "upgrade ");
    AppendQuoted(text, name.c_str());
    d.name = name;
    d.text = std::string(text.view());
  }
  out.Append(d.text);
}

void Host::AppendDescription(TextBuffer& out, const HostObjectRef* ref) const {
  RefValue v = ReadRef(ref);
  switch (v.kind) {
    case RefKind::Group: {
      if (v.index >= world.groups.size()) break;
      const Group& g = world.groups[v.index];
      if (!g.dynamic) return AppendNamed(out, v.kind, v.index, g.name);
      int ordinal = 0;
      for (std::uint32_t i = 0; i < v.index; ++i) ordinal += world.groups[i].dynamic;
      out.Append("dyn #");
      out.AppendInt(ordinal);
      return;
    }
    case RefKind::Zone:
      if (v.index >= world.zones.size()) break;
      return AppendNamed(out, v.kind, v.index, world.zones[v.index].name);
    case RefKind::UnitType:
      if (v.index >= world.unitTypes.size()) break;
      return AppendNamed(out, v.kind, v.index, world.unitTypes[v.index]);
    case RefKind::Upgrade:
      if (v.index >= world.upgrades.size()) break;
      return AppendNamed(out, v.kind, v.index, world.upgrades[v.index]);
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
  out.Append("ref ?");
}

void Host::AppendAddress(TextBuffer& out, const void* address) {
  auto it = ordinals_.find(address);
  if (it == ordinals_.end())
    it = ordinals_.emplace(address, static_cast<int>(ordinals_.size()) + 1).first;
  out.Append('@');
  out.AppendInt(it->second);
}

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
  HostCall call(function);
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

HostCall::HostCall(const char* name)
    : name_(name),
      recent_(&g_recent[g_recentNext]),
      host_(ActiveHost()),
      tracing_(host_.transcript.on()) {
  ++g_hostDepth;
  if (++g_recentNext == RecentCallCount) g_recentNext = 0;
  recent_->name = name;
  recent_->tick = host_.currentTick;
  recent_->line[0] = '\0';
  host_.callName = name;
  ++host_.calls;
  if (tracing_) {
    line_ = &host_.transcript.BeginLine(start_, direct_);
    TextBuffer& l = line();
    l.Append(host_.transcript.TickPrefix(host_.currentTick));
    l.Append(name);
    l.Append('(');
  }
}

HostCall::~HostCall() {
  if (tracing_ && !done_) {
    line().Append(')');
    Finish();
  }
  --g_hostDepth;
}

void HostCall::Finish() {
  Transcript& t = host_.transcript;
  const std::string_view text = direct_ ? t.EndDirectLine() : line().view().substr(start_);
  const std::size_t n = std::min(text.size(), sizeof recent_->line - 1);
  std::memcpy(recent_->line, text.data(), n);
  recent_->line[n] = '\0';
  if (direct_) {
    t.CloseDirectLine();
  } else {
    t.Emit(text);
    line().Truncate(start_);
  }
  done_ = true;
}

bool HostCall::IgnoresNull(const void* address) {
  if (address) return false;
  host_.Warn(std::string("the module passes a null address to ") + name_ + "; the call is ignored");
  return true;
}

HostCall& HostCall::Ref(const HostObjectRef* ref) {
  if (tracing_) {
    Sep();
    host_.AppendDescription(line(), ref);
  }
  return *this;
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

HostCall& HostCall::Int(std::int64_t v) {
  if (tracing_) {
    Sep();
    line().AppendInt(v);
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
  Finish();
}

}  // namespace gamehost
