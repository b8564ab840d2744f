// One active tick of the real mission7 module against a null host, beside the same host calls
// made by a plain loop. The ratio of the two is what the module's own code costs per tick on top
// of the host calls it must make (goal: at most 1.10).
//
// Two ticks are measured:
//  - "gate": the tick of nearly every game tick: the mission runs (trigger 100 set, timer 30 out)
//    and no timer has run out; steps 4 to 9 only.
//  - "every timer": each of the nine timers reports a run-out, so every action of the tick runs
//    (garrison over 20 buildings, production, six attacks, the general attack, the march, two
//    picks of the target zone, the hand-over, the production check).
//
// The null host's answers come from a plain global, so that no compiler can fold them into the
// loop. Each function folds its name and integer arguments into one running value, so that the
// module's tick and the plain loop are checked to make the very same calls before anything is
// timed. BM_Mission7TickToPlainLoop times both in turns within each iteration, so that a shared,
// noisy machine disturbs both alike; its counter "ratio" is the figure to report.
#include <cstdint>
#include <cstdlib>
#include <cstring>

// This executable is the host: it defines and exports the functions that the module imports.
#define ADDON_HOST
#include "host_ai.h"
#include "null_host.h"

namespace {

using null_host::Note;

// What the null host answers; set before a benchmark runs, never by a host function.
struct Answers {
  bool everyTimer = false;  // TimerDoneFirst reports yes for every timer
  std::int32_t groupSize = 20;
  std::int32_t nation1InGroup = 1;
  std::int32_t centreX = 1000, centreY = 1000;
  std::int32_t zoneX = 2000, zoneY = 2000;
  std::int32_t topZones = 256;
} g_answers;

}  // namespace

// The 58 host functions that mission7 imports.
extern "C" {
NULL_HOST_FN HOSTFN void HOSTCALL RegisterUnits(HostObjectRef*, const char*) {
  Note(1);
}
NULL_HOST_FN HOSTFN void HOSTCALL RegisterUnitType(HostObjectRef*, const char*) {
  Note(2);
}
NULL_HOST_FN HOSTFN void HOSTCALL RegisterUpgrade(HostObjectRef*, const char*) {
  Note(3);
}
NULL_HOST_FN HOSTFN void HOSTCALL RegisterVar(void*, int32_t size) {
  Note(4, size);
}
NULL_HOST_FN HOSTFN void HOSTCALL EnableUnit(HostNation nation, HostObjectRef*, int32_t state) {
  Note(5, nation, state);
}
NULL_HOST_FN HOSTFN void HOSTCALL DisableUpgrade(HostNation nation, HostObjectRef*) {
  Note(6, nation);
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL GetTotalAmount0(HostObjectRef*) {
  Note(7);
  return g_answers.groupSize;
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL GetTotalAmount1(HostObjectRef*, HostNation nation) {
  Note(8, nation);
  return 0;
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL GetUnitsAmount0(HostObjectRef*, HostNation nation) {
  Note(9, nation);
  return 0;
}
NULL_HOST_FN HOSTFN HostBool HOSTCALL Trigg(int32_t trigger) {
  Note(10, trigger);
  return trigger == 100;
}
NULL_HOST_FN HOSTFN void HOSTCALL SetTrigg(int32_t trigger, int32_t value) {
  Note(11, trigger, value);
}
NULL_HOST_FN HOSTFN void HOSTCALL ShowPage(const char*) {
  Note(12);
}
NULL_HOST_FN HOSTFN void HOSTCALL ShowVictory(void) {
  Note(13);
}
NULL_HOST_FN HOSTFN void HOSTCALL LooseGame(void) {
  Note(14);
}
NULL_HOST_FN HOSTFN void HOSTCALL RegisterDynGroup(HostObjectRef*) {
  Note(15);
}
NULL_HOST_FN HOSTFN void HOSTCALL RegisterZone(HostObjectRef*, const char*) {
  Note(16);
}
NULL_HOST_FN HOSTFN void HOSTCALL RegisterFormation(HostObjectRef*, const char*) {
  Note(17);
}
NULL_HOST_FN HOSTFN void HOSTCALL SetUnitEnableState(HostNation nation, HostObjectRef*,
                                                     int32_t state) {
  Note(18, nation, state);
}
NULL_HOST_FN HOSTFN void HOSTCALL SetUpgradeEnableStatus(HostNation nation, HostObjectRef*,
                                                         int32_t state) {
  Note(19, nation, state);
}
NULL_HOST_FN HOSTFN void HOSTCALL InitialUpgradeNew(HostNation nation, HostObjectRef*,
                                                    HostWord level) {
  Note(20, nation, level);
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL ProduceUnit(int32_t building, HostObjectRef*, int32_t amount) {
  Note(21, building, amount);
  return 0;
}
NULL_HOST_FN HOSTFN HostBool HOSTCALL ProduceUnitFast(HostObjectRef*, HostObjectRef*,
                                                      HostObjectRef*, uint8_t flag) {
  Note(22, flag);
  return 1;
}
NULL_HOST_FN HOSTFN HostBool HOSTCALL CheckProduction(HostObjectRef*) {
  Note(23);
  return 1;
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL CreateObject0(int32_t x, int32_t y, HostObjectRef*, HostNation,
                                                   int32_t, uint8_t) {
  Note(24, x, y);
  return 0;
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL GetUnitsAmount2(HostObjectRef*, HostObjectRef*,
                                                     HostNation nation) {
  Note(25, nation);
  return 0;
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL GetUnitsAmount1(HostObjectRef*, HostObjectRef*) {
  Note(26);
  return 0;
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL GetUnitsByNation(HostObjectRef*, HostNation nation) {
  Note(27, nation);
  return g_answers.nation1InGroup;
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL SelectUnitsType(HostObjectRef*, HostNation nation,
                                                     uint8_t add) {
  Note(28, nation, add);
  return 0;
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL SelectTypeOfUnitsInZone(HostObjectRef*, HostObjectRef*,
                                                             HostNation nation, uint8_t add) {
  Note(29, nation, add);
  return 0;
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL SaveSelectedUnits(HostNation nation, HostObjectRef*,
                                                       uint8_t flag) {
  Note(30, nation, flag);
  return 0;
}
NULL_HOST_FN HOSTFN void HOSTCALL SelectUnits(HostObjectRef*, int32_t add) {
  Note(31, add);
}
NULL_HOST_FN HOSTFN void HOSTCALL ClearSelection(HostNation nation) {
  Note(32, nation);
}
NULL_HOST_FN HOSTFN void HOSTCALL SelSendTo(HostNation nation, HostObjectRef*, int32_t direction,
                                            int32_t mode) {
  Note(33, nation, direction * 7 + mode);
}
NULL_HOST_FN HOSTFN void HOSTCALL CleanGroup(HostObjectRef*) {
  Note(34);
}
NULL_HOST_FN HOSTFN void HOSTCALL GetUnitInfo(HostObjectRef*, int32_t position, void* info) {
  Note(35, position);
  std::memset(info, 0, sizeof(HostUnitInfo));
}
NULL_HOST_FN HOSTFN void HOSTCALL GetUnitInfo2(HostWord unit, void* info) {
  Note(36, unit);
  std::memset(info, 0, sizeof(HostBuildingInfo));
}
NULL_HOST_FN HOSTFN void HOSTCALL RemoveUnitFromGroup(HostObjectRef*, int32_t position) {
  Note(37, position);
}
NULL_HOST_FN HOSTFN void HOSTCALL RemoveGroup(HostObjectRef*, HostObjectRef*) {
  Note(38);
}
NULL_HOST_FN HOSTFN void HOSTCALL InviteUnitIntoBuilding(HostWord building, int32_t unit,
                                                         int32_t mode) {
  Note(39, building, unit * 7 + mode);
}
NULL_HOST_FN HOSTFN void HOSTCALL GetGrpCenter(HostObjectRef*, int32_t* x, int32_t* y) {
  Note(40);
  *x = g_answers.centreX;
  *y = g_answers.centreY;
}
NULL_HOST_FN HOSTFN void HOSTCALL GetZoneCoor(HostObjectRef*, int32_t* x, int32_t* y) {
  Note(41);
  *x = g_answers.zoneX;
  *y = g_answers.zoneY;
}
NULL_HOST_FN HOSTFN HostBool HOSTCALL Attack3(HostObjectRef*, HostObjectRef*, HostNation nation,
                                              int32_t* flag) {
  Note(42, nation);
  *flag = 0;
  return 0;
}
NULL_HOST_FN HOSTFN void HOSTCALL SGP_MakeOneStepTo(HostNation nation, HostObjectRef*, int32_t x,
                                                    int32_t y, int32_t a, int32_t b) {
  Note(43, nation + x * 7 + a, y * 7 + b);
}
NULL_HOST_FN HOSTFN void HOSTCALL SGP_MoveToPoint(HostNation nation, HostObjectRef*, int32_t x,
                                                  int32_t y, int32_t a, int32_t b, int32_t c,
                                                  int32_t d) {
  Note(44, nation + x * 7 + a, y * 7 + b + c + d);
}
NULL_HOST_FN HOSTFN void HOSTCALL SGP_RepairBuilding(HostObjectRef*, int32_t mode,
                                                     int32_t building) {
  Note(45, mode, building);
}
NULL_HOST_FN HOSTFN void HOSTCALL SetLightSpot(HostObjectRef*, int32_t a, int32_t b) {
  Note(46, a, b);
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL GetTopZone(int32_t x, int32_t y) {
  Note(47, x, y);
  return 0;
}
NULL_HOST_FN HOSTFN void HOSTCALL GetTopZoneCoor(int32_t zone, int32_t* x, int32_t* y) {
  Note(48, zone);
  *x = 8;
  *y = 8;
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL GetNZones(void) {
  Note(49);
  return g_answers.topZones;
}
NULL_HOST_FN HOSTFN void HOSTCALL CreateDangerMap(HostNation nation, void*, int32_t zones,
                                                  const int32_t*, int32_t count) {
  Note(50, nation + zones * 7, count);
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL FindNextZoneOnTheSafeWay(int32_t from, int32_t to, void*,
                                                              int32_t* score, int32_t count) {
  Note(51, from * 7 + to, count);
  *score = 0;
  return 0;
}
NULL_HOST_FN HOSTFN int32_t HOSTCALL GetDiff(int32_t which) {
  Note(52, which);
  return 0;
}
NULL_HOST_FN HOSTFN void HOSTCALL SetResource(HostNation nation, int32_t kind, int32_t amount) {
  Note(53, nation + kind * 7, amount);
}
NULL_HOST_FN HOSTFN void HOSTCALL SetEnemyBuildingsCollector(HostNation nation, HostObjectRef*) {
  Note(54, nation);
}
NULL_HOST_FN HOSTFN void HOSTCALL RunTimer(int32_t timer, int32_t period) {
  Note(55, timer, period);
}
NULL_HOST_FN HOSTFN HostBool HOSTCALL TimerDoneFirst(int32_t timer) {
  Note(56, timer);
  return g_answers.everyTimer;
}
NULL_HOST_FN HOSTFN HostBool HOSTCALL TimerDone(int32_t timer) {
  Note(57, timer);
  return 1;
}
NULL_HOST_FN HOSTFN HostBool HOSTCALL NationIsErased(HostNation nation) {
  Note(58, nation);
  return 0;
}
}  // extern "C"

namespace {

// The plain loop's own references: it hands the host addresses as the module does.
HostObjectRef SavedSelection, GarrisonPool, TargetGroup, LeaderGroup, BuildingCollector0;
HostObjectRef Types[2], ProducerGroups[6], Zones[6], ZoneArmies[6], AttackGroups[6];
HostObjectRef AttackPoint, MarchPoint;
unsigned char DangerMap[HOST_MAX_TOP_ZONES];
HostUnitInfo Record;
HostBuildingInfo Building;
std::int32_t DangerTable[256];
std::int32_t WayScore, AttackFlag;

// The calls of one tick as the null host answers them, written out flat. The opponent's
// difficulty is 0 (the start step never ran), and its leader always has a zone to march to.
void PlainTick() {
  const bool all = g_answers.everyTimer;
  Trigg(99);
  if (TimerDoneFirst(30)) {
    ShowPage("#PAGE0");
    CreateDangerMap(1, DangerMap, GetNZones(), DangerTable, 10);
  }
  Trigg(100);
  TimerDone(30);
  SaveSelectedUnits(0, &SavedSelection, 0);
  GetTotalAmount0(&GarrisonPool);  // 20: the pool is full enough
  if (TimerDoneFirst(1)) {
    CleanGroup(&BuildingCollector0);
    CleanGroup(&GarrisonPool);
    std::int32_t n = GetTotalAmount0(&BuildingCollector0);
    for (std::int32_t i = 0; i < n; ++i) {
      GetUnitInfo(&BuildingCollector0, i, &Record);
      GetUnitInfo2(0, &Building);  // no room: nothing is sent
    }
    RunTimer(1, 800);
  }
  if (TimerDoneFirst(2)) {
    for (int i = 0; i < 6; ++i) {
      GetUnitsAmount1(&Zones[i], &LeaderGroup);
      CleanGroup(&ProducerGroups[i]);
      GetTotalAmount0(&ZoneArmies[i]);  // 20: at the cap already
    }
    RunTimer(2, 10);
  }
  if (TimerDoneFirst(3)) {
    SelectUnitsType(&Types[0], 0, 0);
    SelectUnitsType(&Types[1], 0, 1);
    SaveSelectedUnits(0, &TargetGroup, 0);
    for (int i = 0; i < 6; ++i) {
      GetTotalAmount0(&AttackGroups[i]);
      GetTotalAmount0(&TargetGroup);
      std::int32_t x, y;
      GetGrpCenter(&TargetGroup, &x, &y);
      SetLightSpot(&AttackPoint, 8, 1);
      SelectUnits(&AttackGroups[i], 0);
      Attack3(&AttackGroups[i], &AttackPoint, 1, &AttackFlag);  // no: one step instead
      SGP_MakeOneStepTo(1, &AttackGroups[i], x, y, 512, 32);
    }
    RunTimer(3, 11);
  }
  if (TimerDoneFirst(4)) {
    for (int i = 0; i < 6; ++i) RemoveGroup(&ZoneArmies[i], &AttackGroups[i]);
    RunTimer(5, 1000);
  }
  if (TimerDoneFirst(5)) {
    CreateDangerMap(1, DangerMap, GetNZones(), DangerTable, 10);
    std::int32_t x, y, cx, cy;
    GetZoneCoor(&Zones[0], &x, &y);
    GetTotalAmount0(&LeaderGroup);
    GetUnitsAmount1(&MarchPoint, &LeaderGroup);
    GetGrpCenter(&LeaderGroup, &cx, &cy);
    std::int32_t from = GetTopZone(cx, cy);
    std::int32_t to = GetTopZone(x, y);
    std::int32_t next = FindNextZoneOnTheSafeWay(from, to, DangerMap, &WayScore, 10);
    GetTopZoneCoor(next, &x, &y);
    // The way is safe: on.
    SGP_MoveToPoint(1, &LeaderGroup, x * HOST_TOP_ZONE_UNIT, y * HOST_TOP_ZONE_UNIT, 512, 0, 0, 0);
    RunTimer(5, 100);
  }
  if (TimerDoneFirst(6)) {
    for (int i = 0; i < 6; ++i) {
      GetUnitsByNation(&ProducerGroups[i], 1);
      GetUnitsAmount0(&Zones[i], 0);
      (void)rand();
    }
    RunTimer(6, 6000);
  }
  if (TimerDoneFirst(7)) {
    for (int i = 0; i < 6; ++i) GetUnitsAmount0(&Zones[i], 0);
    RunTimer(7, 300);
  }
  if (TimerDoneFirst(29)) {
    for (int i = 0; i < 6; ++i) GetUnitsByNation(&ProducerGroups[i], 1);
    RunTimer(29, 100);
  }
  TimerDoneFirst(30);
  Trigg(1);
  NationIsErased(0);
  ClearSelection(0);
  SelectUnits(&SavedSelection, 0);
  (void)all;
}

void Setup(benchmark::State& state) {
  g_answers.everyTimer = state.range(0) != 0;
}

// The module plays a tick before the calls are compared, so that its leader has a zone to march
// to.
constexpr int FirstTicks = 1;

void BM_Mission7ModuleTick(benchmark::State& state) {
  Setup(state);
  null_host::Run<PlainTick>(state, null_host::ModuleTick(MODULE_FILE), true, FirstTicks);
}
void BM_Mission7PlainLoop(benchmark::State& state) {
  Setup(state);
  null_host::Run<PlainTick>(state, null_host::ModuleTick(MODULE_FILE), false, FirstTicks);
}
void BM_Mission7TickToPlainLoop(benchmark::State& state) {
  Setup(state);
  std::uint64_t calls =
      null_host::TickToPlainLoop<PlainTick>(state, null_host::ModuleTick(MODULE_FILE), FirstTicks);
  if (calls != 0) state.counters["host_calls_per_tick"] = static_cast<double>(calls);
}

BENCHMARK(BM_Mission7ModuleTick)->ArgName("every_timer")->Arg(0)->Arg(1);
BENCHMARK(BM_Mission7PlainLoop)->ArgName("every_timer")->Arg(0)->Arg(1);
BENCHMARK(BM_Mission7TickToPlainLoop)->ArgName("every_timer")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
