// The host as the exported scripting functions see it: the world, the references it handed out,
// the registered variables, what the mission showed and decided, and the transcript of calls.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host_api.h"
#include "boundary/host_refs.h"
#include "world/world.h"

namespace gamehost {

// One line per host call, in a form that does not depend on addresses.
class Transcript {
 public:
  enum class Mode { Off, Memory, File };
  ~Transcript();
  void Off();
  void ToMemory();
  bool ToFile(const std::string& path);  // false when the file cannot be created
  bool on() const { return mode_ != Mode::Off; }
  void Emit(const std::string& line);
  const std::vector<std::string>& lines() const { return lines_; }
  void Clear() { lines_.clear(); }
  bool Close();  // flushes the file; false on a write error

 private:
  Mode mode_ = Mode::Off;
  std::vector<std::string> lines_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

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

struct RegisteredVariable {
  unsigned char* address;
  std::int32_t size;
};

class Host {
 public:
  World world;
  Transcript transcript;
  std::vector<MissingName> missing;
  std::vector<RegisteredVariable> vars;
  std::vector<MissionEvent> events;
  std::int64_t currentTick = 0;  // the tick being played; 0 while the module loads

  // Told of every page, message and outcome as it happens, and of every warning.
  std::function<void(const MissionEvent&)> onEvent;
  std::function<void(const std::string&)> onWarning;

  void Record(MissionEvent::Kind kind, std::string key = {});
  // Each distinct warning is passed on once.
  void Warn(const std::string& text);

  // Fills ref for a name the map or game data lacks, and warns once.
  void FillMissing(HostObjectRef* ref, RefKind wanted, const std::string& name);

  int GroupOf(const HostObjectRef* ref) const;
  int ZoneOf(const HostObjectRef* ref) const;
  int UnitTypeOf(const HostObjectRef* ref) const;
  int UpgradeOf(const HostObjectRef* ref) const;

  // Transcript forms.
  std::string Describe(const HostObjectRef* ref) const;
  std::string DescribeAddress(const void* address);  // "@N": N-th distinct address seen
  std::string DescribeVar(const void* address);

  bool HasOutcome() const;

 private:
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

// One host call: marks host code as running and builds the call's transcript line.
class HostCall {
 public:
  explicit HostCall(const char* name);
  ~HostCall();
  HostCall(const HostCall&) = delete;
  HostCall& operator=(const HostCall&) = delete;

  Host& host() { return host_; }
  bool tracing() const { return tracing_; }

  // A registration needs a place to fill: a null address is warned about, and the call ignored.
  bool IgnoresNull(const void* address);

  HostCall& Ref(const HostObjectRef* ref);
  HostCall& NewRef(const void* ref);  // a reference being registered, by its ordinal
  HostCall& Var(const void* address);
  HostCall& Int(std::int64_t v);
  HostCall& Str(const char* s);
  HostCall& Text(const std::string& s);  // already formatted

  template <class T>
  T Result(T v) {
    if (tracing_) ResultText(std::to_string(static_cast<std::int64_t>(v)));
    return v;
  }
  void ResultText(const std::string& text);

 private:
  void Sep();
  const char* name_;
  Host& host_;
  bool tracing_;
  bool first_ = true;
  std::string line_;
};

std::string QuoteString(const char* s);

// A string the module passed, or empty for none.
inline std::string SafeString(const char* s) {
  return s ? std::string(s) : std::string();
}

}  // namespace gamehost
