// The unit catalogue: a unit type registered with the host together with the upgrades that
// belong to it, and the nation rosters made of such entries.
//
// Every object is byte-packed, so a HostObjectRef inside one may sit at any address, also an
// odd one. Nothing is allocated and nothing is freed: members are embedded, every pointer points
// into the same object, and no type has a destructor or a virtual function. Each operation is one
// forwarding call (or a loop of them) and returns what the host returned.
//
// Construction of an entry makes no host call; Init (or a roster's constructor) registers.
#pragma once

#include <stdint.h>

#include "host_ai.h"
#include "host_api.h"

#pragma pack(push, 1)

struct UpgradeRef {
  HostObjectRef ref;  // zero in static storage until Register fills it

  void Register(const char* code);
  // The same registration, for use inside an expression.
  UpgradeRef& Registered(const char* code);
  void Disable(HostNation nation);
  void SetEnableStatus(HostNation nation, int32_t state);
  // level reaches the host cut to 16 bits.
  void GrantInitial(HostNation nation, int32_t level);
  void GrantInitial(HostNation nation);  // the upgrade's full level
};

constexpr int MaxEntryUpgrades = 40;

struct UnitEntry {
  uint8_t count;  // valid upgrades; only the first count pointers are set
  UpgradeRef* upgrades[MaxEntryUpgrades];
  HostObjectRef type;

  UnitEntry() { count = 0; }

  void RegisterType(const char* code);
  void Enable(HostNation nation);  // leaves the upgrades as they are
  void Disable(HostNation nation);
  void DisableUpgrades(HostNation nation);
  void SetEnableState(HostNation nation, int32_t state);
  int32_t Produce(int32_t building, int32_t amount);
  HostBool ProduceFast(HostObjectRef* producers, HostObjectRef* destination, uint8_t flag);
  int32_t Create(int32_t x, int32_t y, uint8_t nation, int32_t direction, uint8_t ready);
  int32_t Count(HostNation nation);
  int32_t CountInZone(HostObjectRef* zone, HostNation nation);
  int32_t Select(HostNation nation, uint8_t add);
  int32_t SelectInZone(HostObjectRef* zone, HostNation nation, uint8_t add);
  // Selects the nation's units of the type alone, then saves them into the group.
  int32_t SelectInto(HostNation nation, HostObjectRef* group, uint8_t flag);
};

// The entry forms: a UnitEntry followed by the upgrades that its Init registers and lists.

struct UnitEntry0 : UnitEntry {
  void Init(const char* typeCode);
};

struct UnitEntry1 : UnitEntry {
  UpgradeRef ownUpgrades[1];
  void Init(const char* typeCode, const char* upgrade);
};

struct UnitEntry2 : UnitEntry {
  UpgradeRef ownUpgrades[2];
  void Init(const char* typeCode, const char* upgrade0, const char* upgrade1);
};

// The twelve attack and shield levels of a soldier type; the codes are the type code followed by
// each suffix of StrengthUpgradeSuffixes (catalogue.cpp).
struct UnitEntry12 : UnitEntry {
  UpgradeRef ownUpgrades[12];
  void Init(const char* typeCode, const char* const (&upgrades)[12]);
};

// A centre building with its thirteen fixed research codes.
struct UnitEntry13 : UnitEntry {
  UpgradeRef ownUpgrades[13];
  void Init(const char* typeCode);
};

constexpr int MaxListedEntries = 20;

struct UnitList {
  uint8_t count;
  UnitEntry* entries[MaxListedEntries];

  UnitList() { count = 0; }

  void DisableAll(HostNation nation);
  void EnableAll(HostNation nation);
};

// A building and the entries whose units it produces.
struct ProducerEntry {
  UnitEntry building;
  UnitList products;
};

// A building and the unit it trains; the two are not linked (the building lists nothing).
struct UnitPair {
  UnitEntry building;
  UnitEntry0 unit;
  void Init(const char* buildingCode, const char* unitCode);
};

// ---- Nation rosters: members in registration order -------------------------------------------
// A roster's constructor first constructs all members (no host calls), then registers them.

struct NationRosterUS {
  UnitEntry engKri;
  UnitEntry12 usaM18;
  UnitEntry engTap;
  NationRosterUS();
};

struct NationRosterHU {
  UnitEntry pueVsd, iroTam, hurS15, delKri;
  NationRosterHU();
};

struct NationRosterDE {
  UnitEntry pueVsd, delKri, delLut, delS15, delPik;
  NationRosterDE();
};

struct NationRosterEN {
  UnitEntry engKri, engM18, engTap, engD18, artPus;
  NationRosterEN();
};

struct NationRosterIR {
  UnitEntry pueVsd, iroLut, iroStr, delKri, iroTam, iroSha, iroVog;
  NationRosterIR();
};

struct NationRosterMA {
  UnitEntry mayPik, mayLut, maySha, mayVog, mayVoi, mayKri;
  NationRosterMA();
};

struct NationRosterAC {
  UnitEntry mayKri, atcMet, atcLut, atcVog, atcSha;
  NationRosterAC();
};

struct NationRosterSI {
  UnitEntry siuLut, siuKPik, siuKLut, siuKStr, siuKri;
  UpgradeRef centreConstruction;  // belongs to no list
  NationRosterSI();
};

struct NationRosterFR {
  UnitEntry frnKri;
  UnitEntry12 frnM18, frnS17;
  NationRosterFR();
};

// The barracks of RosterSP with the six soldier entries it produces; it registers itself while
// it is constructed.
struct SpProducer : ProducerEntry {
  UnitEntry12 spnAlb, spnS15, spnMus;
  UnitEntry1 spnB17, spnF17;
  UnitEntry2 spnOf17;
  UpgradeRef buildingUpgrade;
  SpProducer();
};

// Some codes stand twice; each occurrence is its own entry and registers again.
struct NationRosterSP {
  SpProducer producer;
  UnitPair spnDo1, spnDo2;
  UnitEntry spnCen;
  UnitEntry13 spnKuz;
  UnitPair spnHra;
  UnitEntry spnSkl, spnRud, spnIro, spnCoa, spnStn, spnCoa2, spnStn2, spnVer, spnMel, engBlg,
      engBlg2;
  UnitPair spnKre;
  NationRosterSP();
};

#pragma pack(pop)

static_assert(sizeof(UpgradeRef) == 8, "an upgrade is its reference alone");
static_assert(sizeof(UnitEntry) == 1 + MaxEntryUpgrades * sizeof(void*) + 8, "packed entry");
static_assert(sizeof(UnitEntry12) == sizeof(UnitEntry) + 12 * 8, "upgrades follow the entry");
static_assert(sizeof(UnitEntry13) == sizeof(UnitEntry) + 13 * 8, "upgrades follow the entry");
static_assert(sizeof(UnitList) == 1 + MaxListedEntries * sizeof(void*), "packed list");
static_assert(sizeof(ProducerEntry) == sizeof(UnitEntry) + sizeof(UnitList), "packed producer");
static_assert(sizeof(UnitPair) == 2 * sizeof(UnitEntry), "packed pair");
