// The tick of mission7: one call per game tick, driving the opponent through the host's timers.
//
// Waiting until the host sets trigger 99; then the start step sets the player's resources by
// difficulty and starts the timers. Timer 30's first run-out shows the opening; from then on,
// while trigger 100 is set, every tick runs the timers' actions and checks the three outcomes,
// each of which clears trigger 100. The player's selection is put back at the end of each such
// tick, since building the target group selects the player's units.
#include "ai_routines.h"
#include "module_frame.h"

namespace {

constexpr uint8_t Player = 0, Opponent = 1;
constexpr int32_t StartTrigger = 99, RunningTrigger = 100, LeaderTrigger = 1;
constexpr int32_t OpeningTimer = 30, MarchTimer = 5;
constexpr int32_t PoolLow = 15;  // below this the zone armies join the garrison pool
constexpr int32_t DangerRings = 10;

// The player starts with base - perLevel * Difficulty of each of the host's resource kinds, set
// in this order; kind 3 starts with more than the others.
constexpr int32_t ResourceKinds = HOST_RESOURCE_KINDS;
struct ResourceStart {
  int32_t kind, base, perLevel;
};
constexpr ResourceStart PlayerResources[] = {
    {0, 9000, 2000}, {3, 20000, 4000}, {2, 9000, 2000},
    {1, 9000, 2000}, {5, 9000, 2000},  {4, 9000, 2000},
};
constexpr bool EachKindSetOnce() {
  for (int32_t kind = 0; kind < ResourceKinds; ++kind) {
    int times = 0;
    for (const ResourceStart& r : PlayerResources) times += r.kind == kind;
    if (times != 1) return false;
  }
  return sizeof PlayerResources / sizeof PlayerResources[0] == ResourceKinds;
}
static_assert(EachKindSetOnce(), "every resource kind is set once");

void RefreshDangerMap() {
  int32_t zones = GetNZones();
  CreateDangerMap(Opponent, DangerMap, zones, DangerTable, DangerRings);
}

// ---- Timer actions ----------------------------------------------------------------------------

void Garrison() {
  GarrisonBuildings(&BuildingCollector0, 5 * Difficulty + 1, &GarrisonPool);
}

// Production runs in the normal mode (2) in zones where the leader is not, and in mode 0 where
// it is.
void Produce() {
  for (int i = 0; i < MissionZones; ++i) {
    uint8_t flag = GetUnitsAmount1(&Zones[i], &LeaderGroup) != 0 ? 0 : 2;
    ProduceInZone(20 * Difficulty + 5, &ProducerGroups[i], &ZoneArmies[i], flag);
  }
}

// The player's units of the two types become the target group, which every attack group aims at.
void Attack() {
  RosterUS.engKri.Select(Player, 0);
  RosterUS.usaM18.Select(Player, 1);
  SaveSelectedUnits(Player, &TargetGroup, 0);
  for (int i = 0; i < MissionZones; ++i) AttackTarget(&AttackGroups[i], &TargetGroup, Opponent);
}

// Once: every zone army attacks, and the leader's march waits longer than usual.
void GeneralAttack() {
  for (int i = 0; i < MissionZones; ++i) RemoveGroup(&ZoneArmies[i], &AttackGroups[i]);
  RunTimer(MarchTimer, 1000 * Difficulty + 1000);
}

void March() {
  RefreshDangerMap();
  if (MarchToZone(&LeaderGroup, TargetZone) == 0) TargetZone = PickTargetZone();
}

void Retarget() {
  TargetZone = PickTargetZone();
}

void HandOver() {
  for (uint8_t i = 0; i < MissionZones; ++i) HandOverZoneArmy(i);
}

void ProductionVictory() {
  int32_t left = 0;
  for (int i = 0; i < MissionZones; ++i) left += GetUnitsByNation(&ProducerGroups[i], Opponent);
  if (left != 0) return;
  ShowPage("#PAGE3");
  ShowVictory();
  SetTrigg(RunningTrigger, 0);
}

// The timers in the order they are tested each active tick. The first period is
// first - perLevel * Difficulty; once its action has run, a timer starts again with the re-arm
// period (0: it is not started again).
struct TimerRule {
  int32_t timer;
  int32_t first, perLevel;
  void (*action)();
  int32_t rearm;
};
constexpr TimerRule Timers[] = {
    {1, 500, 0, Garrison, 800},
    {2, 50, 0, Produce, 10},
    {3, 1000, 0, Attack, 11},
    {4, 31000, 4000, GeneralAttack, 0},  // 15000 + (4 - d) * 4000
    {5, 500, 0, March, 100},
    {6, 100, 0, Retarget, 6000},
    {7, 1000, 0, HandOver, 300},
    {29, 2000, 0, ProductionVictory, 100},
    {OpeningTimer, 50, 0, nullptr, 0},  // its first run-out is the opening, then it opens the gate
};

// ---- Steps of the tick ------------------------------------------------------------------------

void Start() {
  Difficulty = GetDiff(0);
  for (const ResourceStart& r : PlayerResources)
    SetResource(Player, r.kind, r.base - r.perLevel * Difficulty);
  AttackPoint.x = 500;
  AttackPoint.y = 500;
  AttackPoint.radiusWord = AttackRadiusWord;
  SetEnemyBuildingsCollector(Player, &BuildingCollector0);
  SetEnemyBuildingsCollector(Opponent, &BuildingCollector1);
  for (const TimerRule& t : Timers) RunTimer(t.timer, t.first - t.perLevel * Difficulty);
  SetTrigg(StartTrigger, 0);
}

void RefillPool() {
  if (GetTotalAmount0(&GarrisonPool) >= PoolLow) return;
  for (int i = 0; i < MissionZones; ++i) RemoveGroup(&ZoneArmies[i], &GarrisonPool);
}

void RunTimers() {
  for (const TimerRule& t : Timers) {
    if (!(TimerDoneFirst(t.timer) & 0xFF)) continue;
    if (t.action) t.action();
    if (t.rearm) RunTimer(t.timer, t.rearm);
  }
}

void CheckLeaderVictory() {
  if (!(Trigg(LeaderTrigger) & 0xFF) || GetTotalAmount0(&LeaderGroup) != 0) return;
  ShowPage("#PAGE1");
  ShowVictory();
  SetTrigg(RunningTrigger, 0);
  SetTrigg(LeaderTrigger, 0);
}

void CheckDefeat() {
  if (!(NationIsErased(Player) & 0xFF)) return;
  ShowPage("#PAGE2");
  LooseGame();
  SetTrigg(RunningTrigger, 0);
}

}  // namespace

extern "C" void HOSTCALL ProcessScenary(void) {
  if (Trigg(StartTrigger) & 0xFF) Start();
  if (TimerDoneFirst(OpeningTimer) & 0xFF) {
    ShowPage("#PAGE0");
    RefreshDangerMap();
  }
  if (!(Trigg(RunningTrigger) & 0xFF)) return;
  if (!(TimerDone(OpeningTimer) & 0xFF)) return;
  SaveSelectedUnits(Player, &SavedSelection, 0);
  RefillPool();
  RunTimers();
  CheckLeaderVictory();
  CheckDefeat();
  ClearSelection(Player);
  SelectUnits(&SavedSelection, 0);
}
