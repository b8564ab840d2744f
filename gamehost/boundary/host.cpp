#include "boundary/host.h"

#include <algorithm>
#include <cstring>

#include "boundary/escape.h"

namespace gamehost {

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
  MissionEvent e{kind, currentTick, world.time(), std::move(key)};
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

void Host::NoteUnfilled() const {
  if (!callName) return;
  for (const UnfilledUse& u : unfilled)
    if (std::strcmp(u.call, callName) == 0) return;
  unfilled.push_back({callName, currentTick});
}

void Host::Warn(const std::string& text) {
  if (std::find(warned_.begin(), warned_.end(), text) != warned_.end()) return;
  warned_.push_back(text);
  if (onWarning) onWarning(text);
}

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

}  // namespace gamehost
