// The host as the exported scripting functions see it: the world, the references it handed out,
// the registered variables, what the mission showed and decided, and the transcript of calls.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "boundary/host_refs.h"
#include "boundary/ref_descriptions.h"
#include "boundary/text_buffer.h"
#include "boundary/transcript.h"
#include "host_api.h"
#include "world/world.h"

namespace gamehost {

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
constexpr std::int32_t MaxVariableSize = HOST_MAX_VARIABLE_SIZE;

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
  void AppendDescription(TextBuffer& out, const HostObjectRef* ref) const {
    descriptions_.AppendDescription(out, ref, world, missing);
  }
  // The common case of that, inline: a named object described before. False for any other.
  bool AppendKept(TextBuffer& out, const HostObjectRef* ref) const {
    return descriptions_.AppendKept(out, ref, world);
  }
  void AppendAddress(TextBuffer& out, const void* address) {  // "@N": N-th distinct address
    descriptions_.AppendAddress(out, address);
  }
  void AppendVar(TextBuffer& out, const void* address) {
    descriptions_.AppendVar(out, address, vars);
  }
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
  RefDescriptions descriptions_;
  std::vector<std::string> warned_;
};

}  // namespace gamehost
