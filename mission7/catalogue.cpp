// The catalogue's operations and the rosters' registrations. Every operation is defined here,
// out of line, so that the module carries all of them whether the mission calls them or not.
#include "catalogue.h"

namespace {

// A soldier type's twelve strength upgrades: its code followed by each suffix, in this order.
#define STRENGTH_UPGRADES(type)                                                                    \
  {                                                                                                \
    type "ATTACK", type "ATTACK3", type "ATTACK4", type "ATTACK5", type "ATTACK6", type "ATTACK7", \
        type "SHIELD", type "SHIELD3", type "SHIELD4", type "SHIELD5", type "SHIELD6",             \
        type "SHIELD7"                                                                             \
  }

// Adjacent string literals join at compile time, so entry 0 is "UsaM18(US)ATTACK" and entry 6 is
// "UsaM18(US)SHIELD". Indexes 0 to 5 hold the attack codes and 6 to 11 the shield codes;
// UnitEntry12::Init keeps these positions in its own arrays.
constexpr const char* UsaM18Upgrades[12] = STRENGTH_UPGRADES("UsaM18(US)");
constexpr const char* FrnM18Upgrades[12] = STRENGTH_UPGRADES("FrnM18(FR)");
constexpr const char* FrnS17Upgrades[12] = STRENGTH_UPGRADES("FrnS17(FR)");
constexpr const char* SpnAlbUpgrades[12] = STRENGTH_UPGRADES("SpnAlb(SP)");
constexpr const char* SpnS15Upgrades[12] = STRENGTH_UPGRADES("SpnS15(SP)");
constexpr const char* SpnMusUpgrades[12] = STRENGTH_UPGRADES("SpnMus(SP)");

#undef STRENGTH_UPGRADES

// The research of the centre building of UnitEntry13; "CEN60SP" stands before "CEN57SP".
constexpr const char* CentreUpgrades[13] = {"CEN08SP", "KUZ20(SP)", "CEN26SP", "CEN27SP", "CEN28SP",
                                            "CEN33SP", "CEN34SP",   "CEN35SP", "CEN60SP", "CEN57SP",
                                            "CEN61SP", "CEN62SP",   "CEN63SP"};

}  // namespace

// ---- UpgradeRef ----------------------------------------------------------------------------

void UpgradeRef::Register(const char* code) {
  return ::RegisterUpgrade(&ref, code);
}

// Returns the object itself, so that a caller can register it and take its address in one
// expression, as SpProducer does for buildingUpgrade.
UpgradeRef& UpgradeRef::Registered(const char* code) {
  ::RegisterUpgrade(&ref, code);
  return *this;
}

void UpgradeRef::Disable(HostNation nation) {
  return ::DisableUpgrade(nation, &ref);
}

void UpgradeRef::SetEnableStatus(HostNation nation, int32_t state) {
  return ::SetUpgradeEnableStatus(nation, &ref, state);
}

void UpgradeRef::GrantInitial(HostNation nation, int32_t level) {
  // The cast keeps the low 16 bits: a level of 65537 arrives as 1, so a caller must stay within
  // the range of HostWord.
  return ::InitialUpgradeNew(nation, &ref, static_cast<HostWord>(level));
}

void UpgradeRef::GrantInitial(HostNation nation) {
  return ::InitialUpgradeNew(nation, &ref, HOST_FULL_UPGRADE_LEVEL);
}

// ---- UnitEntry -----------------------------------------------------------------------------

void UnitEntry::RegisterType(const char* code) {
  return ::RegisterUnitType(&type, code);
}

// Not the inverse of Disable: after Disable and then Enable the type is switched on again, but the
// listed upgrades stay as Disable left them.
void UnitEntry::Enable(HostNation nation) {
  return ::EnableUnit(nation, &type, 1);
}

void UnitEntry::Disable(HostNation nation) {
  ::EnableUnit(nation, &type, 0);
  DisableUpgrades(nation);
}

void UnitEntry::DisableUpgrades(HostNation nation) {
  // The constructor leaves the pointers from count onward unset, so the loop must stop at count.
  // An entry that only went through RegisterType has count 0 and makes no call here.
  for (int32_t i = 0; i < count; ++i) upgrades[i]->Disable(nation);
}

void UnitEntry::SetEnableState(HostNation nation, int32_t state) {
  return ::SetUnitEnableState(nation, &type, state);
}

int32_t UnitEntry::Produce(int32_t building, int32_t amount) {
  return ::ProduceUnit(building, &type, amount);
}

HostBool UnitEntry::ProduceFast(HostObjectRef* producers, HostObjectRef* destination,
                                uint8_t flag) {
  return ::ProduceUnitFast(producers, &type, destination, flag);
}

int32_t UnitEntry::Create(int32_t x, int32_t y, uint8_t nation, int32_t direction, uint8_t ready) {
  return ::CreateObject0(x, y, &type, nation, direction, ready);
}

int32_t UnitEntry::Count(HostNation nation) {
  return ::GetTotalAmount1(&type, nation);
}

int32_t UnitEntry::CountInZone(HostObjectRef* zone, HostNation nation) {
  return ::GetUnitsAmount2(zone, &type, nation);
}

int32_t UnitEntry::Select(HostNation nation, uint8_t add) {
  return ::SelectUnitsType(&type, nation, add);
}

int32_t UnitEntry::SelectInZone(HostObjectRef* zone, HostNation nation, uint8_t add) {
  return ::SelectTypeOfUnitsInZone(zone, &type, nation, add);
}

int32_t UnitEntry::SelectInto(HostNation nation, HostObjectRef* group, uint8_t flag) {
  // The 0 for add asks for a fresh selection, which replaces what the nation had selected. Saving
  // works on the current selection, so this must come first; its own result is dropped and the
  // caller gets the result of the save.
  Select(nation, 0);
  return ::SaveSelectedUnits(nation, group, flag);
}

// ---- Entry forms ---------------------------------------------------------------------------

void UnitEntry0::Init(const char* typeCode) {
  RegisterType(typeCode);
  count = 0;
}

void UnitEntry1::Init(const char* typeCode, const char* upgrade) {
  RegisterType(typeCode);
  ownUpgrades[0].Register(upgrade);
  // Points into this same object. A copied entry would still point at the upgrades of the entry it
  // was copied from, so entries have to be used where they were built.
  upgrades[0] = &ownUpgrades[0];
  count = 1;
}

void UnitEntry2::Init(const char* typeCode, const char* upgrade0, const char* upgrade1) {
  RegisterType(typeCode);
  ownUpgrades[0].Register(upgrade0);
  ownUpgrades[1].Register(upgrade1);
  for (int i = 0; i < 2; ++i) upgrades[i] = &ownUpgrades[i];
  count = 2;
}

// The parameter is a reference to an array of exactly twelve codes, so a list of another length
// does not compile. The type is registered first, then the codes in array order.
void UnitEntry12::Init(const char* typeCode, const char* const (&codes)[12]) {
  RegisterType(typeCode);
  for (int i = 0; i < 12; ++i) ownUpgrades[i].Register(codes[i]);
  for (int i = 0; i < 12; ++i) upgrades[i] = &ownUpgrades[i];
  count = 12;
}

void UnitEntry13::Init(const char* typeCode) {
  RegisterType(typeCode);
  // The codes do not depend on typeCode, so every entry of this form registers the same thirteen.
  // The array position becomes the position in upgrades: "CEN60SP" lands at 8 and "CEN57SP" at 9.
  for (int i = 0; i < 13; ++i) ownUpgrades[i].Register(CentreUpgrades[i]);
  count = 13;
  for (int i = 0; i < 13; ++i) upgrades[i] = &ownUpgrades[i];
}

// ---- Lists, producers, pairs ---------------------------------------------------------------

void UnitList::DisableAll(HostNation nation) {
  // Goes through UnitEntry::Disable and so reaches the upgrades of each entry as well; EnableAll
  // switches only the types back on.
  for (int32_t i = 0; i < count; ++i) entries[i]->Disable(nation);
}

void UnitList::EnableAll(HostNation nation) {
  for (int32_t i = 0; i < count; ++i) entries[i]->Enable(nation);
}

void UnitPair::Init(const char* buildingCode, const char* unitCode) {
  building.RegisterType(buildingCode);
  unit.Init(unitCode);
  // With no upgrades listed, disabling the building affects its type alone. The trained unit has
  // to be enabled or disabled through its own entry.
  building.count = 0;
}

// The host receives the building type, then each soldier type directly followed by its upgrades,
// and the building's own upgrade last: seven types and 3 * 12 + 1 + 1 + 2 + 1 = 41 upgrades.
// Moving a line changes that order.
SpProducer::SpProducer() {
  building.RegisterType("EngKre(SP)");
  spnAlb.Init("SpnAlb(SP)", SpnAlbUpgrades);
  spnS15.Init("SpnS15(SP)", SpnS15Upgrades);
  spnMus.Init("SpnMus(SP)", SpnMusUpgrades);
  spnB17.Init("SpnB17(SP)", "SpnB17(SP)SHIELD7");
  spnF17.Init("SpnF17(SP)", "SpnF17(SP)SHIELD7");
  spnOf17.Init("SpnOf17(SP)", "SpnOf17(SP)ATTACK7", "SpnOf17(SP)SHIELD7");
  // Pointers to the common base let the three entry forms share one loop. They lead to members of
  // this producer, so a copy of it would list the soldiers of the original.
  UnitEntry* soldiers[] = {&spnAlb, &spnS15, &spnMus, &spnB17, &spnF17, &spnOf17};
  for (int i = 0; i < 6; ++i) products.entries[i] = soldiers[i];
  products.count = 6;
  // Without this link and the count of 1 below, building.Disable would not reach buildingUpgrade.
  building.upgrades[0] = &buildingUpgrade.Registered("UPSTENGKRE(SP)0");
  building.count = 1;
}

// ---- Rosters -------------------------------------------------------------------------------

NationRosterUS::NationRosterUS() {
  engKri.RegisterType("EngKri(US)");
  // The twelve upgrades reach the host between the types EngKri and EngTap, whose own entries keep
  // a count of 0.
  usaM18.Init("UsaM18(US)", UsaM18Upgrades);
  engTap.RegisterType("EngTap(US)");
}

NationRosterHU::NationRosterHU() {
  pueVsd.RegisterType("PueVsd(HU)");
  iroTam.RegisterType("IroTam(HU)");
  hurS15.RegisterType("HurS15(HU)");
  // The nation suffix is part of the code, so this type and "DelKri(DE)" in the next roster are
  // registered under different codes.
  delKri.RegisterType("DelKri(HU)");
}

NationRosterDE::NationRosterDE() {
  pueVsd.RegisterType("PueVsd(DE)");
  delKri.RegisterType("DelKri(DE)");
  delLut.RegisterType("DelLut(DE)");
  delS15.RegisterType("DelS15(DE)");
  delPik.RegisterType("DelPik(DE)");
}

NationRosterEN::NationRosterEN() {
  engKri.RegisterType("EngKri(EN)");
  engM18.RegisterType("EngM18(EN)");
  engTap.RegisterType("EngTap(EN)");
  engD18.RegisterType("EngD18(EN)");
  artPus.RegisterType("ArtPus(EN)");
}

NationRosterIR::NationRosterIR() {
  pueVsd.RegisterType("PueVsd(IR)");
  iroLut.RegisterType("IroLut(IR)");
  iroStr.RegisterType("IroStr(IR)");
  delKri.RegisterType("DelKri(IR)");
  iroTam.RegisterType("IroTam(IR)");
  iroSha.RegisterType("IroSha(IR)");
  iroVog.RegisterType("IroVog(IR)");
}

NationRosterMA::NationRosterMA() {
  mayPik.RegisterType("MayPik(MA)");
  mayLut.RegisterType("MayLut(MA)");
  maySha.RegisterType("MaySha(MA)");
  mayVog.RegisterType("MayVog(MA)");
  mayVoi.RegisterType("MayVoi(MA)");
  mayKri.RegisterType("MayKri(MA)");
}

NationRosterAC::NationRosterAC() {
  mayKri.RegisterType("MayKri(AC)");
  atcMet.RegisterType("AtcMet(AC)");
  atcLut.RegisterType("AtcLut(AC)");
  atcVog.RegisterType("AtcVog(AC)");
  atcSha.RegisterType("AtcSha(AC)");
}

NationRosterSI::NationRosterSI() {
  siuLut.RegisterType("SiuLut(SI)");
  siuKPik.RegisterType("SiuKPik(SI)");
  siuKLut.RegisterType("SiuKLut(SI)");
  siuKStr.RegisterType("SiuKStr(SI)");
  siuKri.RegisterType("SiuKri(SI)");
  // No entry lists this upgrade, so disabling the roster's units leaves it alone; it has to be
  // switched through this member.
  centreConstruction.Register("UNCSTRUCTSIUCEN(SI)");
}

NationRosterFR::NationRosterFR() {
  frnKri.RegisterType("FrnKri(FR)");
  // Each of the two Init calls registers one type and twelve upgrades, so the roster makes three
  // type and 24 upgrade registrations.
  frnM18.Init("FrnM18(FR)", FrnM18Upgrades);
  frnS17.Init("FrnS17(FR)", FrnS17Upgrades);
}

// producer is the first member, so it is built and registered before the rest are constructed.
NationRosterSP::NationRosterSP() {
  spnDo1.Init("SpnDo1(SP)", "SpnKri(SP)");
  spnDo2.Init("SpnDo2(SP)", "SpnKri(SP)");
  spnCen.RegisterType("SpnCen(SP)");
  spnKuz.Init("SpnKuz(SP)");
  spnHra.Init("SpnHra(SP)", "SpnSha(SP)");
  spnSkl.RegisterType("SpnSkl(SP)");
  spnRud.RegisterType("SpnRud(SP)");
  spnIro.RegisterType("SpnIro(SP)");
  spnCoa.RegisterType("SpnCoa(SP)");
  spnStn.RegisterType("SpnStn(SP)");
  spnCoa2.RegisterType("SpnCoa(SP)");
  spnStn2.RegisterType("SpnStn(SP)");
  spnVer.RegisterType("SpnVer(SP)");
  spnMel.RegisterType("SpnMel(SP)");
  engBlg.RegisterType("EngBlg(SP)");
  engBlg2.RegisterType("EngBlg2(SP)");
  spnKre.Init("SpnKre(SP)", "SpnRei(SP)");
}
