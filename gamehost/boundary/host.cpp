#include "boundary/host.h"

#include <algorithm>
#include <cstdio>

namespace gamehost {

namespace {
Host* g_active = nullptr;
bool g_moduleRunning = false;
int g_hostDepth = 0;
}  // namespace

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

bool Transcript::ToFile(const std::string& path) {
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  mode_ = Mode::File;
  failed_ = false;
  return true;
}

void Transcript::Emit(const std::string& line) {
  if (mode_ == Mode::Memory) {
    lines_.push_back(line);
  } else if (mode_ == Mode::File) {
    if (std::fputs(line.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF) failed_ = true;
  }
}

bool Transcript::Close() {
  bool ok = !failed_;
  if (file_) {
    if (std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
  }
  failed_ = false;
  return ok;
}

// ---- Host -------------------------------------------------------------------------------------

void Host::Record(MissionEvent::Kind kind, std::string key) {
  events.push_back({kind, currentTick, world.time, std::move(key)});
  if (onEvent) onEvent(events.back());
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

void Host::FillMissing(HostObjectRef* ref, RefKind wanted, const std::string& name) {
  std::uint32_t index = 0;
  while (index < missing.size() &&
         !(missing[index].wanted == wanted && missing[index].name == name))
    ++index;
  if (index == missing.size()) missing.push_back({wanted, name});
  FillRef(ref, RefKind::Missing, index);
  const char* source = wanted == RefKind::UnitType || wanted == RefKind::Upgrade
                           ? "the scenario's game data"
                           : "the scenario's map";
  Warn(std::string("the module registers ") + KindWord(wanted) + " \"" + name + "\", which " +
       source + " lacks");
}

int Host::GroupOf(const HostObjectRef* ref) const {
  RefValue v = ReadRef(ref);
  return v.kind == RefKind::Group && v.index < world.groups.size() ? static_cast<int>(v.index) : -1;
}

int Host::ZoneOf(const HostObjectRef* ref) const {
  RefValue v = ReadRef(ref);
  return v.kind == RefKind::Zone && v.index < world.zones.size() ? static_cast<int>(v.index) : -1;
}

int Host::UnitTypeOf(const HostObjectRef* ref) const {
  RefValue v = ReadRef(ref);
  return v.kind == RefKind::UnitType && v.index < world.unitTypes.size() ? static_cast<int>(v.index)
                                                                         : -1;
}

int Host::UpgradeOf(const HostObjectRef* ref) const {
  RefValue v = ReadRef(ref);
  return v.kind == RefKind::Upgrade && v.index < world.upgrades.size() ? static_cast<int>(v.index)
                                                                       : -1;
}

std::string QuoteString(const char* s) {
  if (!s) return "null";
  std::string out = "\"";
  for (; *s; ++s) {
    unsigned char c = static_cast<unsigned char>(*s);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Host::Describe(const HostObjectRef* ref) const {
  RefValue v = ReadRef(ref);
  switch (v.kind) {
    case RefKind::Group: {
      if (v.index >= world.groups.size()) break;
      const Group& g = world.groups[v.index];
      if (!g.dynamic) return "group " + QuoteString(g.name.c_str());
      int ordinal = 0;
      for (std::uint32_t i = 0; i < v.index; ++i) ordinal += world.groups[i].dynamic;
      return "dyn #" + std::to_string(ordinal);
    }
    case RefKind::Zone:
      if (v.index < world.zones.size())
        return "zone " + QuoteString(world.zones[v.index].name.c_str());
      break;
    case RefKind::UnitType:
      if (v.index < world.unitTypes.size())
        return "type " + QuoteString(world.unitTypes[v.index].c_str());
      break;
    case RefKind::Upgrade:
      if (v.index < world.upgrades.size())
        return "upgrade " + QuoteString(world.upgrades[v.index].c_str());
      break;
    case RefKind::Formation:
      return "formation #" + std::to_string(v.index);
    case RefKind::Missing:
      if (v.index < missing.size())
        return std::string("missing ") + KindWord(missing[v.index].wanted) + " " +
               QuoteString(missing[v.index].name.c_str());
      break;
    case RefKind::Point:
      return "point (" + std::to_string(v.x) + "," + std::to_string(v.y) + ") r" +
             std::to_string(v.radius);
    case RefKind::None:
      break;
  }
  return "ref ?";
}

std::string Host::DescribeAddress(const void* address) {
  auto it = ordinals_.find(address);
  if (it == ordinals_.end())
    it = ordinals_.emplace(address, static_cast<int>(ordinals_.size()) + 1).first;
  return "@" + std::to_string(it->second);
}

std::string Host::DescribeVar(const void* address) {
  for (std::size_t i = 0; i < vars.size(); ++i)
    if (vars[i].address == address) return "var #" + std::to_string(i);
  return DescribeAddress(address);
}

bool Host::HasOutcome() const {
  for (const MissionEvent& e : events)
    if (e.kind == MissionEvent::Kind::Victory || e.kind == MissionEvent::Kind::Defeat) return true;
  return false;
}

// ---- HostCall ---------------------------------------------------------------------------------

HostCall::HostCall(const char* name)
    : name_(name), host_(ActiveHost()), tracing_(host_.transcript.on()) {
  ++g_hostDepth;
  if (tracing_) {
    line_ = host_.currentTick == 0 ? "load " : std::to_string(host_.currentTick) + " ";
    line_ += name;
    line_ += '(';
  }
}

HostCall::~HostCall() {
  if (tracing_) {
    if (!line_.empty()) host_.transcript.Emit(line_ + ")");
  }
  --g_hostDepth;
}

bool HostCall::IgnoresNull(const void* address) {
  if (address) return false;
  host_.Warn(std::string("the module passes a null address to ") + name_ + "; the call is ignored");
  return true;
}

void HostCall::Sep() {
  if (!first_) line_ += ", ";
  first_ = false;
}

HostCall& HostCall::Ref(const HostObjectRef* ref) {
  if (tracing_) {
    Sep();
    line_ += host_.Describe(ref);
  }
  return *this;
}

HostCall& HostCall::NewRef(const void* ref) {
  if (tracing_) {
    Sep();
    line_ += host_.DescribeAddress(ref);
  }
  return *this;
}

HostCall& HostCall::Var(const void* address) {
  if (tracing_) {
    Sep();
    line_ += host_.DescribeVar(address);
  }
  return *this;
}

HostCall& HostCall::Int(std::int64_t v) {
  if (tracing_) {
    Sep();
    line_ += std::to_string(v);
  }
  return *this;
}

HostCall& HostCall::Str(const char* s) {
  if (tracing_) {
    Sep();
    line_ += QuoteString(s);
  }
  return *this;
}

HostCall& HostCall::Text(const std::string& s) {
  if (tracing_) {
    Sep();
    line_ += s;
  }
  return *this;
}

void HostCall::ResultText(const std::string& text) {
  host_.transcript.Emit(line_ + ") = " + text);
  line_.clear();
}

}  // namespace gamehost
