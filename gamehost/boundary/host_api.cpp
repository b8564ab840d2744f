// The scripting functions that the battle modules use, over the world of world.h.
#include <cstring>

#include "boundary/host.h"

using gamehost::ActiveHost;
using gamehost::FillRef;
using gamehost::Host;
using gamehost::HostCall;
using gamehost::MissionEvent;
using gamehost::RefKind;
using gamehost::SafeString;

namespace {

// Unit types and upgrades are accepted under any code unless the scenario lists its game data.
int GameDataIndex(Host& h, RefKind kind, const std::string& code) {
  auto& world = h.world;
  if (kind == RefKind::UnitType) {
    int i = world.FindUnitType(code);
    return i >= 0 || world.dataListed ? i : world.AddUnitType(code);
  }
  int i = world.FindUpgrade(code);
  return i >= 0 || world.dataListed ? i : world.AddUpgrade(code);
}

// A registration has nowhere to write without a reference: it is the module's fault, told once.
void RegisterGameData(const char* fn, RefKind kind, HostObjectRef* ref, const char* code) {
  HostCall call(fn);
  call.NewRef(ref).Str(code);
  Host& h = call.host();
  if (call.IgnoresNull(ref)) return;
  std::string name = SafeString(code);
  int i = GameDataIndex(h, kind, name);
  if (i < 0)
    h.FillMissing(ref, kind, name);
  else
    FillRef(ref, kind, static_cast<std::uint32_t>(i));
}

std::int32_t CountInZoneRef(Host& h, const HostObjectRef* zone, std::int32_t nation) {
  gamehost::RefValue v = gamehost::ReadRef(zone);
  if (v.kind == RefKind::Point) return h.world.CountInCircle(v.x, v.y, v.radius, nation);
  int z = h.ZoneOf(zone);
  return z < 0 ? 0 : h.world.CountInZone(z, nation);
}

}  // namespace

extern "C" {

HOSTFN void HOSTCALL RegisterUnits(HostObjectRef* group, const char* name) {
  HostCall call("RegisterUnits");
  call.NewRef(group).Str(name);
  Host& h = call.host();
  if (call.IgnoresNull(group)) return;
  int g = h.world.FindGroup(SafeString(name));
  if (g < 0)
    h.FillMissing(group, RefKind::Group, SafeString(name));
  else
    FillRef(group, RefKind::Group, static_cast<std::uint32_t>(g));
}

HOSTFN void HOSTCALL RegisterVisibleZone(HostObjectRef* zone, const char* name) {
  HostCall call("RegisterVisibleZone");
  call.NewRef(zone).Str(name);
  Host& h = call.host();
  if (call.IgnoresNull(zone)) return;
  int z = h.world.FindZone(SafeString(name));
  if (z < 0)
    h.FillMissing(zone, RefKind::Zone, SafeString(name));
  else
    FillRef(zone, RefKind::Zone, static_cast<std::uint32_t>(z));
}

HOSTFN void HOSTCALL RegisterUnitType(HostObjectRef* type, const char* code) {
  RegisterGameData("RegisterUnitType", RefKind::UnitType, type, code);
}

HOSTFN void HOSTCALL RegisterUpgrade(HostObjectRef* upgrade, const char* code) {
  RegisterGameData("RegisterUpgrade", RefKind::Upgrade, upgrade, code);
}

HOSTFN void HOSTCALL RegisterVar(void* address, int32_t size) {
  HostCall call("RegisterVar");
  Host& h = call.host();
  // An 8-byte variable that the host filled is a reference saved whole: name it by what it is.
  if (size == 8 && gamehost::ReadRef(static_cast<HostObjectRef*>(address)).kind != RefKind::None)
    call.Ref(static_cast<HostObjectRef*>(address));
  else
    call.NewRef(address);
  call.Int(size);
  if (call.IgnoresNull(address)) return;
  if (size <= 0 || size > 4096) {
    h.Warn("the module registers a variable of " + std::to_string(size) +
           " bytes; it is not saved");
    return;
  }
  h.vars.push_back({static_cast<unsigned char*>(address), size});
}

HOSTFN void HOSTCALL EnableUnit(HostNation nation, HostObjectRef* type, int32_t state) {
  HostCall call("EnableUnit");
  call.Int(nation).Ref(type).Int(state);
  Host& h = call.host();
  int t = h.UnitTypeOf(type);
  if (t >= 0) h.world.typeEnabled[{nation, t}] = state;
}

HOSTFN void HOSTCALL DisableUpgrade(HostNation nation, HostObjectRef* upgrade) {
  HostCall call("DisableUpgrade");
  call.Int(nation).Ref(upgrade);
  Host& h = call.host();
  int u = h.UpgradeOf(upgrade);
  if (u >= 0) h.world.upgradeDisabled.insert({nation, u});
}

HOSTFN void HOSTCALL InitialUpgrade(const char* group, const char* upgrade) {
  HostCall call("InitialUpgrade");
  call.Str(group).Str(upgrade);
  Host& h = call.host();
  std::string g = SafeString(group), u = SafeString(upgrade);
  if (h.world.FindGroup(g) < 0)
    h.Warn("the module grants an upgrade to group \"" + g + "\", which the scenario's map lacks");
  if (GameDataIndex(h, RefKind::Upgrade, u) < 0)
    h.Warn("the module grants upgrade \"" + u + "\", which the scenario's game data lacks");
  h.world.initialUpgrades.emplace_back(std::move(g), std::move(u));
}

HOSTFN void HOSTCALL ChangeFriends(int32_t a, int32_t b) {
  HostCall call("ChangeFriends");
  call.Int(a).Int(b);
}

HOSTFN int32_t HOSTCALL GetTotalAmount0(HostObjectRef* group) {
  HostCall call("GetTotalAmount0");
  call.Ref(group);
  Host& h = call.host();
  int g = h.GroupOf(group);
  return call.Result(g < 0 ? 0 : h.world.GroupCount(g));
}

HOSTFN int32_t HOSTCALL GetTotalAmount1(HostObjectRef* type, HostNation nation) {
  HostCall call("GetTotalAmount1");
  call.Ref(type).Int(nation);
  Host& h = call.host();
  int t = h.UnitTypeOf(type);
  return call.Result(t < 0 ? 0 : h.world.CountOfType(t, nation));
}

HOSTFN int32_t HOSTCALL GetUnitsAmount0(HostObjectRef* zone, HostNation nation) {
  HostCall call("GetUnitsAmount0");
  call.Ref(zone).Int(nation);
  return call.Result(CountInZoneRef(call.host(), zone, nation));
}

HOSTFN HostBool HOSTCALL Trigg(int32_t trigger) {
  HostCall call("Trigg");
  call.Int(trigger);
  const auto& triggers = call.host().world.triggers;
  bool inRange = trigger >= 0 && trigger < static_cast<int32_t>(triggers.size());
  return call.Result<HostBool>(inRange && triggers[trigger] ? 1 : 0);
}

HOSTFN void HOSTCALL SetTrigg(int32_t trigger, int32_t value) {
  HostCall call("SetTrigg");
  call.Int(trigger).Int(value);
  auto& triggers = call.host().world.triggers;
  if (trigger >= 0 && trigger < static_cast<int32_t>(triggers.size()))
    triggers[trigger] = value != 0;
}

HOSTFN int32_t HOSTCALL GetGlobalTime(void) {
  HostCall call("GetGlobalTime");
  return call.Result(call.host().world.time);
}

HOSTFN int32_t HOSTCALL GetMyNation(void) {
  HostCall call("GetMyNation");
  return call.Result(call.host().world.localNation);
}

HOSTFN void HOSTCALL ShowPage(const char* key) {
  HostCall call("ShowPage");
  call.Str(key);
  call.host().Record(MissionEvent::Kind::Page, SafeString(key));
}

HOSTFN void HOSTCALL ShowCentralText(const char* key, int32_t display) {
  HostCall call("ShowCentralText");
  call.Str(key).Int(display);
  call.host().Record(MissionEvent::Kind::Message, SafeString(key));
}

HOSTFN void HOSTCALL ShowVictory(void) {
  HostCall call("ShowVictory");
  call.host().Record(MissionEvent::Kind::Victory);
}

HOSTFN void HOSTCALL LooseGame(void) {
  HostCall call("LooseGame");
  call.host().Record(MissionEvent::Kind::Defeat);
}

}  // extern "C"
