/*
 * Answers each host call of a battle module with a fixed value, so that a tick costs little beyond
 * the module's own code. Every function first passes its number and integer arguments to Note,
 * then returns a field of g_battle or nothing. No function writes to g_battle, so repeated ticks
 * get the same answers, and the trace of a module's tick can be compared with that of a plain
 * loop.
 */
#include "null_battle_host.h"

namespace null_host {

BattleAnswers g_battle;

namespace {

// Numbering starts at 1 so that even a call without arguments changes a trace that is still 0. The
// values only have to differ from each other.
enum Fn : std::uint32_t {
  FnRegisterUnits = 1,
  FnRegisterVisibleZone,
  FnRegisterUnitType,
  FnRegisterUpgrade,
  FnEnableUnit,
  FnDisableUpgrade,
  FnInitialUpgrade,
  FnChangeFriends,
  FnGetTotalAmount0,
  FnGetUnitsAmount0,
  FnTrigg,
  FnSetTrigg,
  FnGetGlobalTime,
  FnGetMyNation,
  FnShowPage,
  FnShowCentralText,
  FnShowVictory,
  FnLooseGame,
  FnRegisterVar,
  FnGetTotalAmount1,
};

// A type's code is folded in too: clash1 registers the ship types it counts within its tick.
std::int64_t CodeHash(const char* code) {
  // Order counts: "AB" gives 65 * 131 + 66 = 8581, "BA" gives 8711. An empty code gives 0.
  std::int64_t h = 0;
  for (; *code; ++code) h = h * 131 + static_cast<unsigned char>(*code);
  return h;
}

}  // namespace
}  // namespace null_host

using namespace null_host;

extern "C" {
NULL_HOST_FN HOSTFN void HOSTCALL RegisterUnits(HostObjectRef*, const char*) {
  Note(FnRegisterUnits);
}
NULL_HOST_FN HOSTFN void HOSTCALL RegisterVisibleZone(HostObjectRef*, const char*) {
  Note(FnRegisterVisibleZone);
}
NULL_HOST_FN HOSTFN void HOSTCALL RegisterUnitType(HostObjectRef*, const char* code) {
  Note(FnRegisterUnitType, CodeHash(code));
}
NULL_HOST_FN HOSTFN void HOSTCALL RegisterUpgrade(HostObjectRef*, const char*) {
  Note(FnRegisterUpgrade);
}
NULL_HOST_FN HOSTFN void HOSTCALL EnableUnit(HostNation nation, HostObjectRef*, int32_t state) {
  Note(FnEnableUnit, nation, state);
}
NULL_HOST_FN HOSTFN void HOSTCALL DisableUpgrade(HostNation nation, HostObjectRef*) {
  Note(FnDisableUpgrade, nation);
}
NULL_HOST_FN HOSTFN void HOSTCALL InitialUpgrade(const char*, const char*) {
  Note(FnInitialUpgrade);
}
// Note weighs a by 31 and b by 1, so (0, 1) and (1, 0) leave different traces.
NULL_HOST_FN HOSTFN void HOSTCALL ChangeFriends(int32_t a, int32_t b) {
  Note(FnChangeFriends, a, b);
}
// The group itself is not folded in, so the trace cannot tell which side was counted.
NULL_HOST_FN HOSTFN int32_t HOSTCALL GetTotalAmount0(HostObjectRef*) {
  Note(FnGetTotalAmount0);
  return g_battle.army;
}
NULL_HOST_FN HOSTFN void HOSTCALL RegisterVar(void*, int32_t size) {
  Note(FnRegisterVar, size);
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL GetTotalAmount1(HostObjectRef*, HostNation nation) {
  Note(FnGetTotalAmount1, nation);
  return g_battle.ships;
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL GetUnitsAmount0(HostObjectRef*, HostNation nation) {
  Note(FnGetUnitsAmount0, nation);
  return g_battle.inZone;
}
NULL_HOST_FN HOSTFN HostBool HOSTCALL Trigg(int32_t trigger) {
  Note(FnTrigg, trigger);
  return g_battle.TriggerSet(trigger);
}
// Only recorded: Trigg keeps giving its fixed answer, so a trigger cleared in one tick is set
// again in the next.
NULL_HOST_FN HOSTFN void HOSTCALL SetTrigg(int32_t trigger, int32_t value) {
  Note(FnSetTrigg, trigger, value);
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL GetGlobalTime(void) {
  Note(FnGetGlobalTime);
  return g_battle.time;
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL GetMyNation(void) {
  Note(FnGetMyNation);
  return g_battle.localNation;
}
NULL_HOST_FN HOSTFN void HOSTCALL ShowPage(const char*) {
  Note(FnShowPage);
}
NULL_HOST_FN HOSTFN void HOSTCALL ShowCentralText(const char*, int32_t display) {
  Note(FnShowCentralText, display);
}
NULL_HOST_FN HOSTFN void HOSTCALL ShowVictory(void) {
  Note(FnShowVictory);
}
NULL_HOST_FN HOSTFN void HOSTCALL LooseGame(void) {
  Note(FnLooseGame);
}
}  // extern "C"
