// The stand-in host's world: units, groups, zones, triggers and game time, stepped tick by tick.
//
// Every rule is deterministic and uses integer arithmetic only, so that a Linux and a Windows
// build of the host play a scenario identically.
//
// Rules of one step (World::Step):
//  - movement: a unit with an order moves up to `speed` map units straight toward its order
//    point, and drops the order on arrival; a unit that is engaged in combat does not move.
//  - combat, every `combatPeriod` ticks: each living unit picks the nearest living unit of
//    another nation within `combatRange` (ties: the lower id) and deals it `attack`; all damage
//    of a round lands at once, and a unit whose strength falls to 0 or below dies and leaves
//    every group. A unit that found a target is engaged until the next round.
//  - time: the game time grows by `timePerTick`.
//  - scripts, before combat: every `scriptPeriod` ticks a scripted group heads for the centre of
//    the enemy units left in its step's zone (or of the group it hunts); when none is left, it
//    goes on to its next step.
//  - buildings: a unit sent into a building goes in on arrival if the building has room; a unit
//    sent to repair one gives back `repairPerTick` strength each tick within `reach` of it.
//  - production: a producer group makes a unit at most once per production period.
//
// Rules of the mission, one home each (the host functions only translate to them):
//  - an order (World::Order): a unit walks to the point, held to the map; it drops a building
//    it was walking to enter or to repair. Buildings and the units inside them take no order.
//  - a produced or created unit (World::MakeUnit) has the rules' produced strength, attack and
//    speed, and stands on the map; production places it beside its producer (PlaceBeside).
//  - the centre of a group (World::Centre) is the mean of its units' positions, rounded toward
//    zero; a group without units has none.
//  - a circle is a zone of the map or a point and radius that a module made; a unit is inside
//    when its distance to the centre is at most the radius.
//  - game-data codes: any code is a unit type or an upgrade, unless the scenario lists its game
//    data (World::UnitTypeNamed, World::UpgradeNamed).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host_ai.h"
#include "world/battlefield.h"
#include "world/top_zones.h"
#include "world/unit.h"

namespace gamehost {

// Map coordinates run from 0 to MaxCoordinate: the modules' point records hold 16 bits.
constexpr std::int32_t MaxCoordinate = std::numeric_limits<decltype(HostPointRef::x)>::max();

// In a nation argument: units of every nation.
constexpr std::int32_t AnyNation = -1;

struct Point {
  std::int32_t x = 0, y = 0;
};

// A circle of the map: one of the map's zones (zone its index), or a point and radius that a
// module made (zone -1).
struct Circle {
  std::int32_t x = 0, y = 0, radius = 0;
  int zone = -1;
};

struct Zone {
  std::string name;
  std::int32_t x = 0, y = 0, radius = 0;
};

struct Group {
  std::string name;  // empty for a dynamic group
  bool dynamic = false;
  std::int32_t nation = -1;   // of the units a scenario places in it; -1 for a dynamic group
  std::vector<UnitId> units;  // living units, in the order they joined
  // Production: a group that holds a living unit makes one unit per period (0: the rules').
  std::int32_t productionPeriod = 0;
  std::int32_t nextProduction = 0;  // game time from which the group may produce again
  std::int32_t produced = 0;        // units made so far, which spreads them around the producer
};

// A host timer runs out `period` time units after it was started.
struct HostTimer {
  bool running = false;
  bool reported = false;  // its run-out was reported once by TimerDoneFirst
  std::int32_t end = 0;
};

// An upgrade that a nation starts with, at a level (HOST_FULL_UPGRADE_LEVEL: its full level).
struct GrantedUpgrade {
  std::int32_t nation = 0;
  std::int32_t upgrade = -1;  // index into the world's upgrades
  std::int32_t level = 0;
};

// A scripted group works through its steps: it clears a zone of enemy units, or hunts a group
// down, then goes on to the next step.
struct ScriptStep {
  int zone = -1;  // clear this zone, or
  int hunt = -1;  // hunt this group until it is empty
};

struct PlayerScript {
  int group = -1;
  std::vector<ScriptStep> steps;
  std::size_t current = 0;
  std::int64_t nextOrder = 0;  // tick of the next order
};

constexpr int CachedNations = 8;

struct Rules {
  std::int32_t timePerTick = 1;
  std::int32_t combatPeriod = 10;
  std::int32_t combatRange = 200;
  // Mission rules.
  std::int32_t productionPeriod = 100;  // time units between two units of one producer group
  std::int32_t producedStrength = 100, producedAttack = 10, producedSpeed = 2;
  std::int32_t topZoneSize = 1024;  // side of one top zone (a cell of the coarse path grid)
  std::int32_t mapWidth = 16384, mapHeight = 16384;
  std::int32_t repairPerTick = 1;  // strength one repairing unit gives back each tick
  std::int32_t scriptPeriod = 50;  // ticks between two orders of a scripted group
  std::int32_t reach = 40;         // how near a unit must come to a building to enter or repair
};

inline TopZoneGrid TopZonesOf(const Rules& rules) {
  return {rules.topZoneSize, rules.mapWidth, rules.mapHeight};
}

constexpr std::int32_t MaxTopZones = HOST_MAX_TOP_ZONES;
constexpr std::int32_t MaxProducedAtOnce = HOST_MAX_PRODUCED;

// Everything the world plays from, as a scenario sets it up and a saved game holds it. The world
// keeps its own copy private, so that its caches hold; World::Restore takes a whole one.
struct WorldState {
  Rules rules;
  std::int64_t tick = 0;  // ticks completed
  std::int32_t time = 0;  // game time the module sees
  std::int32_t localNation = 0;
  std::int32_t difficulty = 0;
  std::array<std::uint8_t, 256> triggers{};

  std::vector<Unit> units;  // index id - 1; the dead stay, with alive false
  std::vector<Zone> zones;
  std::vector<Group> groups;  // the map's groups, then dynamic ones in registration order

  // Game data. When the scenario lists codes, a code outside the list is reported as missing.
  std::vector<std::string> unitTypes;
  std::vector<std::string> upgrades;
  bool dataListed = false;
  std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> typeEnabled;  // (nation, type)
  std::set<std::pair<std::int32_t, std::int32_t>> upgradeDisabled;            // (nation, upgrade)
  std::vector<std::pair<std::string, std::string>> initialUpgrades;           // (group, upgrade)

  // Mission state of the host.
  std::array<HostTimer, 256> timers{};
  std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> resources;  // (nation, kind)
  std::map<std::int32_t, int> buildingCollectors;  // nation -> group of the others' buildings
  std::vector<PlayerScript> scripts;
  // Formations by name, upgrades granted per nation, and each nation's selection: its living
  // units in the order they were selected (a unit that dies leaves every selection).
  std::vector<std::string> formations;
  std::vector<GrantedUpgrade> grantedUpgrades;
  std::map<std::int32_t, std::vector<UnitId>> selections;
};

// The world's state is read through the accessors and changed only through the members below,
// each of which keeps the counts, the movers and the battlefield true.
class World {
 public:
  const WorldState& state() const { return s_; }
  const Rules& rules() const { return s_.rules; }
  std::int64_t tick() const { return s_.tick; }
  std::int32_t time() const { return s_.time; }
  std::int32_t localNation() const { return s_.localNation; }
  std::int32_t difficulty() const { return s_.difficulty; }
  const std::array<std::uint8_t, 256>& triggers() const { return s_.triggers; }
  const std::vector<Unit>& units() const { return s_.units; }
  const std::vector<Zone>& zones() const { return s_.zones; }
  const std::vector<Group>& groups() const { return s_.groups; }
  const std::vector<std::string>& unitTypes() const { return s_.unitTypes; }
  const std::vector<std::string>& upgrades() const { return s_.upgrades; }
  bool dataListed() const { return s_.dataListed; }
  const auto& typeEnabled() const { return s_.typeEnabled; }
  const auto& upgradeDisabled() const { return s_.upgradeDisabled; }
  const auto& initialUpgrades() const { return s_.initialUpgrades; }
  const std::array<HostTimer, 256>& timers() const { return s_.timers; }
  const auto& resources() const { return s_.resources; }
  const auto& buildingCollectors() const { return s_.buildingCollectors; }
  const std::vector<PlayerScript>& scripts() const { return s_.scripts; }
  const std::vector<std::string>& formations() const { return s_.formations; }
  const std::vector<GrantedUpgrade>& grantedUpgrades() const { return s_.grantedUpgrades; }
  const auto& selections() const { return s_.selections; }
  // The nation's selection; empty when it has none.
  const std::vector<UnitId>& Selection(std::int32_t nation) const;

  // Replaces the whole state (a saved game being loaded): every cache is made afresh once, on
  // its next use.
  void Restore(WorldState state);

  // Set-up, by a scenario or a test. Rules changed between steps hold from the next one.
  void SetRules(const Rules& rules);
  void SetRule(std::int32_t Rules::*rule, std::int32_t value) {
    Rules r = s_.rules;
    r.*rule = value;
    SetRules(r);
  }
  void SetTime(std::int32_t time) { s_.time = time; }
  void SetLocalNation(std::int32_t nation) { s_.localNation = nation; }
  void SetDifficulty(std::int32_t difficulty) { s_.difficulty = difficulty; }
  void SetTrigger(std::size_t trigger, std::uint8_t value) { s_.triggers.at(trigger) = value; }
  void ClearTriggers() { s_.triggers.fill(0); }
  void ListGameData() { s_.dataListed = true; }  // codes outside the lists are missing from now
  int AddZone(Zone zone);                        // its index
  int AddMapGroup(Group g);                      // its index; units it names must exist
  void AddScript(PlayerScript script) { s_.scripts.push_back(std::move(script)); }
  void SetResource(std::int32_t nation, std::int32_t kind, std::int32_t amount) {
    s_.resources[{nation, kind}] = amount;
  }
  // An upgrade that the module grants to a map group by name, or to a nation at a level.
  void AddInitialUpgrade(std::string group, std::string upgrade) {
    s_.initialUpgrades.emplace_back(std::move(group), std::move(upgrade));
  }
  void GrantUpgrade(std::int32_t nation, int upgrade, std::int32_t level) {
    s_.grantedUpgrades.push_back({nation, upgrade, level});
  }
  void SetProductionPeriod(int group, std::int32_t period) {
    s_.groups.at(static_cast<std::size_t>(group)).productionPeriod = period;
  }
  // A unit's strength set from outside the rules (a test's damage), at most its full strength.
  void SetStrength(UnitId id, std::int32_t strength);
  // Puts a unit somewhere else at once (a test's set-up); it keeps its order.
  void Teleport(UnitId id, std::int32_t x, std::int32_t y);
  // A unit already in the world joins the group's end (a group may hold it once).
  void JoinGroup(int group, UnitId id);
  // Every unit leaves the group; the units stay in the world and in their other groups.
  void ClearGroup(int group) { s_.groups.at(static_cast<std::size_t>(group)).units.clear(); }

  int FindGroup(const std::string& name) const;
  int FindZone(const std::string& name) const;
  int FindUnitType(const std::string& code) const;
  int FindUpgrade(const std::string& code) const;
  int AddUnitType(const std::string& code);  // the index of the code, added if new
  int AddUpgrade(const std::string& code);
  int AddDynamicGroup();
  // The index of a game-data code: found, or added while the scenario lists no game data; -1
  // for a code that the listed data lacks.
  int UnitTypeNamed(const std::string& code);
  int UpgradeNamed(const std::string& code);
  void EnableUnitType(std::int32_t nation, int type, bool enabled);
  void EnableUpgrade(std::int32_t nation, int upgrade, bool enabled);

  UnitId AddUnit(Unit unit, int group);  // group -1: in no group
  // A unit that production or a module makes: the rules' produced strength, attack and speed,
  // at (x, y) held to the map.
  UnitId MakeUnit(std::int32_t nation, int type, std::int64_t x, std::int64_t y, int group);
  void Kill(UnitId id);
  const Unit* FindUnit(UnitId id) const;
  // The unit at that position of the group; null past its end.
  const Unit* UnitAt(int group, std::int32_t position) const;

  // Orders. The one rule of an order is Order; the others choose units and points for it.
  void Order(UnitId unit, std::int64_t x, std::int64_t y);
  // Every unit of the group (of the nation only, unless AnyNation) to the point.
  void OrderGroup(int group, std::int64_t x, std::int64_t y, std::int32_t nation = AnyNation);
  // Every unit of the group (of the nation) by the same step: the group keeps its shape.
  void ShiftGroup(int group, std::int64_t dx, std::int64_t dy, std::int32_t nation = AnyNation);
  // The group's units of the nation step together toward the point, at most `stride` far.
  void StepGroupToward(int group, std::int32_t nation, std::int64_t x, std::int64_t y,
                       std::int32_t stride);
  // The group's units of the nation attack the units of other nations inside the circle: true
  // when they have any there to attack. outnumbered: the enemy there outnumbers them.
  bool Attack(int group, const Circle& target, std::int32_t nation, bool& outnumbered);

  std::optional<Point> Centre(int group, std::int32_t nation = AnyNation) const;
  Circle ZoneCircle(int zone) const;

  std::int32_t GroupCount(int group) const;
  std::int32_t GroupCountOf(int group, std::int32_t nation) const;
  std::int32_t GroupCountIn(int group, const Circle& circle) const;
  std::int32_t CountInZone(int zone, std::int32_t nation) const;
  // CountInZone's answer when the world has it at hand (counts kept since a module last asked
  // and a nation below CachedNations), or nothing. It never counts and keeps nothing up to date,
  // so that an onlooker leaves the world's own work as it was.
  std::optional<std::int32_t> KnownCountInZone(int zone, std::int32_t nation) const {
    if (!CountsFresh() || nation < 0 || nation >= CachedNations) return std::nullopt;
    return counts_
        .inZone[static_cast<std::size_t>(zone) * CachedNations + static_cast<std::size_t>(nation)];
  }
  std::int32_t CountInCircle(std::int32_t x, std::int32_t y, std::int32_t radius,
                             std::int32_t nation) const;
  std::int32_t CountInCircle(const Circle& circle, std::int32_t nation) const;
  std::int32_t CountOfType(int type, std::int32_t nation) const;
  std::int32_t CountOfType(int type, std::int32_t nation, const Circle& within) const;

  // Group membership. A unit is in a group once.
  void RemoveFromGroup(int group, std::int32_t position);
  // Every unit of `from` joins `to` (those already there keep their place) and leaves `from`.
  void MoveGroupInto(int from, int to);

  void Step();

  // Top zones (top_zones.h) of the rules' map.
  TopZoneGrid TopZones() const { return TopZonesOf(s_.rules); }
  std::int32_t TopZoneCount() const { return TopZones().Count(); }
  std::int32_t TopZoneAt(std::int32_t x, std::int32_t y) const { return TopZones().At(x, y); }
  bool TopZoneCentre(std::int32_t zone, std::int32_t& x, std::int32_t& y) const {
    return TopZones().Centre(zone, x, y);
  }
  void FillDangerMap(std::int32_t nation, std::uint8_t* map, std::int32_t n,
                     const std::int32_t* table, std::int32_t rings) const {
    TopZones().FillDangerMap(s_.units, nation, map, n, table, rings);
  }
  std::int32_t NextOnSafeWay(std::int32_t from, std::int32_t to, const std::uint8_t* danger,
                             std::int32_t step, std::int32_t& wayDanger) const {
    return TopZones().NextOnSafeWay(from, to, danger, step, wayDanger);
  }

  bool CanProduce(int group) const;
  // One unit of the type, of the producer's nation, beside the group's first unit, into the
  // destination group; starts the producer's next period. 0 when the group cannot produce now.
  UnitId Produce(int producers, int type, int destination);
  // Up to MaxProducedAtOnce units of the type, of the building's nation, beside it and in no
  // group; the number made (0 when the building is gone).
  std::int32_t ProduceAt(UnitId building, int type, std::int32_t amount);
  // Where the k-th unit made by a producer stands: a 4 x 4 square beside it, filled row by row
  // and then again, held to the map.
  Point PlaceBeside(const Unit& producer, std::int32_t k) const;

  // Host timers. A timer runs out `period` after it is started; past the largest game time it
  // never does.
  void RunTimer(std::int32_t timer, std::int32_t period);
  bool TimerRunOut(std::int32_t timer) const;
  // True once for each run-out.
  bool TimerRunOutFirst(std::int32_t timer);

  // The collector of a nation holds the living buildings of every other nation.
  void SetBuildingCollector(std::int32_t nation, int group);
  void InviteIntoBuilding(UnitId building, UnitId unit);
  void OrderRepair(int crew, UnitId building);
  // A nation is erased when none of its units lives.
  bool NationErased(std::int32_t nation) const;
  // Drops members that died or went into a building.
  void CleanGroup(int group);

  int AddFormation(const std::string& name);  // the index of the name, added if new
  // Makes units the nation's selection (add false) or appends those not yet in it; the size of
  // the selection afterwards.
  std::int32_t Select(std::int32_t nation, const std::vector<UnitId>& units, bool add);
  // Each unit of the group joins its own nation's selection; without add, the selection of
  // every nation that has units in the group is emptied first.
  void SelectGroup(int group, bool add);
  // The nation's living units of the type outside buildings, inside the circle if one is given.
  std::vector<UnitId> UnitsOfType(int type, std::int32_t nation, const Circle* within) const;
  // The nation's selection becomes the group's units (add false) or joins them; the units stay
  // in their other groups. The size of the group afterwards.
  std::int32_t SaveSelection(std::int32_t nation, int group, bool add);
  void SendSelection(std::int32_t nation, std::int32_t x, std::int32_t y);

  // Grows whenever a unit appears, moves or dies; the caches below are told apart by it.
  std::uint64_t revision() const { return revision_; }

 private:
  Unit* EditUnit(UnitId id);  // null for no unit
  void Order(Unit& unit, std::int64_t x, std::int64_t y);
  WorldState s_;
  std::uint64_t revision_ = 0;
  // Counts kept up to date as units appear, move and die, so that a count costs no walk over
  // the units: per zone and nation (nations below CachedNations), and per unit type and nation.
  // They hold while counted_ == revision; anything else makes them anew on the next count.
  struct Counts {
    std::size_t zones = 0;             // how many zones the counts were made for
    std::vector<std::int32_t> inZone;  // [zone * CachedNations + nation]
    std::unordered_map<std::int64_t, std::int32_t> ofType;  // key: type * 2^32 + nation
    std::unordered_map<std::int32_t, std::int32_t> ofNation;
    // Zones by square cells of the map, so that a unit is tested only against those near it.
    // A cell keeps what the test needs of each zone, next to each other.
    struct NearZone {
      std::int64_t x, y, radius2;
      std::size_t count;  // the zone's first place in inZone
      bool Holds(std::int32_t px, std::int32_t py) const {
        const std::int64_t dx = px - x, dy = py - y;
        return dx * dx + dy * dy <= radius2;
      }
    };
    int shift = 0;  // cells of 2^shift map units
    std::int32_t originX = 0, originY = 0, columns = 0, rows = 0;
    std::vector<std::vector<NearZone>> zonesNear;  // [row * columns + column]
  };
  // Zone counts change with every step a unit takes, type and nation counts only as units
  // appear and die: each part has its own mark, so that reading one does not make every step
  // keep the other.
  void Recount() const;       // the zone counts
  void RecountTypes() const;  // the type and nation counts
  bool CountsFresh() const { return counted_ == revision_ && counts_.zones == s_.zones.size(); }
  bool TypesFresh() const { return typesCounted_ == revision_; }
  // Applies a unit's arrival (+1) or departure (-1) at (x, y) to fresh counts: its type and
  // its zones; CountInZones only the zones near (x, y), which ZonesAt gives (none:
  // null).
  void CountUnit(const Unit& u, std::int32_t x, std::int32_t y, int change) const;
  void CountInZones(const Unit& u, std::int32_t x, std::int32_t y, int change,
                    const std::vector<Counts::NearZone>* nearby) const;
  // A step from (fromX, fromY) to where u stands, applied to fresh zone counts.
  void CountStep(const Unit& u, std::int32_t fromX, std::int32_t fromY) const {
    const std::vector<Counts::NearZone>* before = ZonesAt(fromX, fromY);
    const std::vector<Counts::NearZone>* after = ZonesAt(u.x, u.y);
    // Most steps start and end far from every zone: two lookups and nothing to count.
    if (before || after) CountStepNear(u, fromX, fromY, before, after);
  }
  void CountStepNear(const Unit& u, std::int32_t fromX, std::int32_t fromY,
                     const std::vector<Counts::NearZone>* before,
                     const std::vector<Counts::NearZone>* after) const;
  const std::vector<Counts::NearZone>* ZonesAt(std::int32_t x, std::int32_t y) const {
    const Counts& c = counts_;
    const std::int64_t col = (std::int64_t{x} - c.originX) >> c.shift;
    const std::int64_t row = (std::int64_t{y} - c.originY) >> c.shift;
    if (col < 0 || row < 0 || col >= c.columns || row >= c.rows) return nullptr;
    const auto& nearby = c.zonesNear[static_cast<std::size_t>(row * c.columns + col)];
    return nearby.empty() ? nullptr : &nearby;
  }
  // Marks a change the world made itself: the counts stay fresh if they were.
  void Changed() {
    const bool fresh = CountsFresh(), listed = moversAt_ == revision_;
    const bool typed = TypesFresh();
    const bool remembered = foughtAt_ == revision_;
    ++revision_;
    if (fresh) counted_ = revision_;
    if (typed) typesCounted_ = revision_;
    if (listed) moversAt_ = revision_;
    if (remembered) foughtAt_ = revision_;
  }
  // The combat rounds' fighters by spot and their targets, told of every unit the world moves,
  // adds, kills or puts into or out of a building. It holds while foughtAt_ == revision, that
  // is, while only the world changed its units.
  Battlefield battlefield_;
  std::vector<UnitId> dead_;  // of the last round
  std::uint64_t foughtAt_ = ~std::uint64_t{0};
  // Units that may walk: those with an order that were not engaged when the list was made
  // (after each combat round, for engagement holds until the next), and every unit given an
  // order since. It holds while moversAt_ == revision (a saved game being loaded sets orders
  // itself) and is made afresh from every unit otherwise.
  void ListMover(const Unit& u);
  std::vector<UnitId> movers_;
  std::vector<bool> listed_;     // by unit id
  std::vector<UnitId> joining_;  // listed out of unit order, to be merged into movers_
  std::vector<UnitId> merged_;   // kept to spare the merge an allocation
  std::uint64_t moversAt_ = ~std::uint64_t{0};
  // Appends the units of from that to lacks, in their order.
  void AppendAbsent(std::vector<UnitId>& to, const std::vector<UnitId>& from);
  // Marks on unit ids that last one operation, so that membership tests cost no search: a unit
  // is marked while marks_[id] == mark_.
  void NewMarks();
  void Mark(UnitId id) { marks_[static_cast<std::size_t>(id)] = mark_; }
  bool Marked(UnitId id) const { return marks_[static_cast<std::size_t>(id)] == mark_; }
  std::vector<std::uint32_t> marks_;
  std::uint32_t mark_ = 0;
  // Kills every unit in ids (each once, living), then takes them out of every group and
  // selection in one pass.
  void KillAll(const std::vector<UnitId>& ids);
  void Die(Unit& u);  // what a death does to the unit itself and its building

  void Move();
  void Fight();
  void Enter(Unit& u);
  void Repair();
  void RunScripts();
  // The centre of the units of other nations than `nation` inside the circle.
  std::optional<Point> EnemyCentre(const Circle& circle, std::int32_t nation) const;
  bool repairsPending_ = true;  // false once a pass found no unit repairing, until an order
  mutable Counts counts_;
  mutable std::uint64_t counted_ = ~std::uint64_t{0};
  mutable std::uint64_t typesCounted_ = ~std::uint64_t{0};
  // Whether anything was counted since the last step: counts nobody reads each tick are let go
  // stale (and made anew when asked) rather than kept up to date at every move.
  mutable bool countsRead_ = false;
};

// In the header: the counts of circles test every unit with it.
inline bool InCircle(const Unit& u, std::int32_t x, std::int32_t y, std::int32_t radius) {
  const std::int64_t dx = u.x - x, dy = u.y - y;
  return dx * dx + dy * dy <= std::int64_t{radius} * radius;
}
inline bool InCircle(const Unit& u, const Circle& c) {
  return InCircle(u, c.x, c.y, c.radius);
}
// The floor of the square root; 0 for v <= 0. In the header: every walker takes one each step.
std::int32_t IntegerSqrtBeyondTheMap(std::int64_t v);
inline std::int32_t IntegerSqrt(std::int64_t v) {
  // Below 2^48 the correctly rounded root (IEEE asks that of every square root, in double or
  // extended precision) is never rounded up to the next whole number, so cutting it off is the
  // floor: the distances of a map.
  if (v >= 0 && v < (std::int64_t{1} << 48))
    return static_cast<std::int32_t>(std::sqrt(static_cast<double>(v)));
  return IntegerSqrtBeyondTheMap(v);
}

}  // namespace gamehost
