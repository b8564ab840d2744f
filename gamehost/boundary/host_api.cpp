// The scripting functions that the battle modules use, over the world of world.h.
#include <cstring>

#include "boundary/escape.h"
#include "boundary/host_call.h"

using gamehost::Host;
using gamehost::HostCall;
using gamehost::MissionEvent;
using gamehost::RefKind;
using gamehost::RegisterByName;
using gamehost::SafeString;

extern "C" {

// The wrapper opens no HostCall of its own: RegisterByName does that, and a second one would count
// the call twice.
HOSTFN void HOSTCALL RegisterUnits(HostObjectRef* group, const char* name) {
  RegisterByName("RegisterUnits", RefKind::Group, group, name);
}

HOSTFN void HOSTCALL RegisterVisibleZone(HostObjectRef* zone, const char* name) {
  RegisterByName("RegisterVisibleZone", RefKind::Zone, zone, name);
}

HOSTFN void HOSTCALL RegisterUnitType(HostObjectRef* type, const char* code) {
  RegisterByName("RegisterUnitType", RefKind::UnitType, type, code);
}

HOSTFN void HOSTCALL RegisterUpgrade(HostObjectRef* upgrade, const char* code) {
  RegisterByName("RegisterUpgrade", RefKind::Upgrade, upgrade, code);
}

// The host keeps the variable's address and size, not its value, so the variable must stay in
// place for as long as the entries in vars are used. Registering the same address twice adds two
// entries.
HOSTFN void HOSTCALL RegisterVar(void* address, int32_t size) {
  HostCall call("RegisterVar");
  Host& h = call.host();
  // An 8-byte variable that the host filled is a reference saved whole: name it by what it is.
  if (size == 8 && gamehost::ReadRef(static_cast<HostObjectRef*>(address)).kind != RefKind::None)
    call.Ref(static_cast<HostObjectRef*>(address));
  else
    call.NewRef(address);
  call.Int(size);
  // Tested after the arguments are written, so that an ignored call still shows them in the
  // transcript.
  if (call.IgnoresNull(address)) return;
  if (size <= 0 || size > gamehost::MaxVariableSize) {
    h.Warn("the module registers a variable of " + std::to_string(size) +
           " bytes; it is not saved");
    return;
  }
  h.vars.push_back({static_cast<unsigned char*>(address), size});
}

// The name is handed on because the shared function also serves SetUnitEnableState, and the
// transcript has to show which of the two was called.
HOSTFN void HOSTCALL EnableUnit(HostNation nation, HostObjectRef* type, int32_t state) {
  gamehost::EnableUnitType("EnableUnit", nation, type, state);
}

HOSTFN void HOSTCALL DisableUpgrade(HostNation nation, HostObjectRef* upgrade) {
  HostCall call("DisableUpgrade");
  call.Int(nation).Ref(upgrade);
  Host& h = call.host();
  int u = h.UpgradeOf(upgrade);
  if (u >= 0) h.world.EnableUpgrade(nation, u, false);
}

HOSTFN void HOSTCALL InitialUpgrade(const char* group, const char* upgrade) {
  HostCall call("InitialUpgrade");
  call.Str(group).Str(upgrade);
  Host& h = call.host();
  std::string g = SafeString(group), u = SafeString(upgrade);
  if (h.world.FindGroup(g) < 0)
    h.Warn("the module grants an upgrade to group " + gamehost::Quoted(g) +
           ", which the scenario's map lacks");
  if (h.world.UpgradeNamed(u) < 0)
    h.Warn("the module grants upgrade " + gamehost::Quoted(u) +
           ", which the scenario's game data lacks");
  // This comes last because the moves give up both strings, which the lookups and warnings above
  // still need. An unknown group or upgrade only brings a warning; the pair is added all the same.
  h.world.AddInitialUpgrade(std::move(g), std::move(u));
}

HOSTFN void HOSTCALL ChangeFriends(int32_t nation, int32_t friends) {
  HostCall call("ChangeFriends");
  call.Int(nation).Int(friends);
}

HOSTFN int32_t HOSTCALL GetTotalAmount0(HostObjectRef* group) {
  HostCall call("GetTotalAmount0");
  call.Ref(group);
  Host& h = call.host();
  int g = h.GroupOf(group);
  // A reference that resolves to no group counts as an empty one, so the module gets 0.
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
  // The optional is empty when the reference gives no circle, and the count is then 0.
  const std::optional<gamehost::Circle> c = call.host().CircleOf(zone);
  return call.Result(c ? call.host().world.CountInCircle(*c, nation) : 0);
}

HOSTFN HostBool HOSTCALL Trigg(int32_t trigger) {
  HostCall call("Trigg");
  call.Int(trigger);
  // Noted before the range check, so that reads of triggers outside the range are noted too.
  call.host().NoteTriggerRead(trigger);
  const auto& triggers = call.host().world.triggers();
  // With 10 triggers, numbers 0 to 9 are looked up, while -1 and 10 give 0 without touching the
  // list.
  bool inRange = trigger >= 0 && trigger < static_cast<int32_t>(triggers.size());
  return call.Result<HostBool>(inRange && triggers[trigger] ? 1 : 0);
}

HOSTFN void HOSTCALL SetTrigg(int32_t trigger, int32_t value) {
  HostCall call("SetTrigg");
  call.Int(trigger).Int(value);
  // The note gets the raw number and value, even for a trigger out of range. The world gets only a
  // flag: a value of 5 is noted as 5 but set as true.
  call.host().NoteTriggerSet(trigger, value);
  auto& world = call.host().world;
  if (trigger >= 0 && trigger < static_cast<int32_t>(world.triggers().size()))
    world.SetTrigger(static_cast<std::size_t>(trigger), value != 0);
}

HOSTFN int32_t HOSTCALL GetGlobalTime(void) {
  HostCall call("GetGlobalTime");
  return call.Result(call.host().world.time());
}

HOSTFN int32_t HOSTCALL GetMyNation(void) {
  HostCall call("GetMyNation");
  return call.Result(call.host().world.localNation());
}

HOSTFN void HOSTCALL ShowPage(const char* key) {
  HostCall call("ShowPage");
  call.Str(key);
  call.host().Record(MissionEvent::Kind::Page, SafeString(key));
}

// The display argument shows in the transcript alone; the recorded event carries just its kind and
// the key.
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

void gamehost::EnableUnitType(const char* function, HostNation nation, HostObjectRef* type,
                              std::int32_t state) {
  // The name comes as a pointer, so its length has to be measured here. The recent calls keep the
  // pointer itself, so the name must outlive the call, as a string literal does.
  HostCall call(function, std::strlen(function));
  call.Int(nation).Ref(type).Int(state);
  Host& h = call.host();
  int t = h.UnitTypeOf(type);
  if (t >= 0) h.world.EnableUnitType(nation, t, state != 0);
}
