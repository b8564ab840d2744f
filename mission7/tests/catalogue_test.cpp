// The catalogue built straight into this test executable, which is a host itself: every
// registration and operation is a call that the recording host writes into its transcript.
#include "catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "boundary/host_call.h"

namespace {

using gamehost::Host;
using Lines = std::vector<std::string>;

// Soldier walks this array in order and appends each suffix to a type's code, as in "UsaM18(US)" +
// "ATTACK3" = "UsaM18(US)ATTACK3". The transcript is compared line by line, so moving a suffix
// changes what is expected of all the twelve-upgrade entries.
constexpr const char* StrengthSuffixes[] = {"ATTACK",  "ATTACK3", "ATTACK4", "ATTACK5",
                                            "ATTACK6", "ATTACK7", "SHIELD",  "SHIELD3",
                                            "SHIELD4", "SHIELD5", "SHIELD6", "SHIELD7"};

// A 32-bit value with bits above the low byte set, as a caller may hand one in.
std::int32_t Wide(std::int32_t v) {
  return v;
}

// A packed member read by value: gtest would bind a reference to a possibly misaligned pointer.
template <class T>
T Load(T v) {
  return v;
}

// Nothing inside s is escaped, which is enough here because the codes hold no quote or backslash.
std::string Quote(const std::string& s) {
  return "\"" + s + "\"";
}

// The registration lines a roster should make; each new reference is the next "@N".
class Registrations {
 public:
  Registrations& Type(const std::string& code) { return Line("RegisterUnitType", code); }
  Registrations& Upgrade(const std::string& code) { return Line("RegisterUpgrade", code); }
  // A UnitEntry12: the type, then its twelve strength upgrades.
  Registrations& Soldier(const std::string& code) {
    // The type takes one reference and the suffixes twelve more, so a soldier accounts for
    // thirteen lines in all, the type first.
    Type(code);
    for (const char* suffix : StrengthSuffixes) Upgrade(code + suffix);
    return *this;
  }
  Registrations& Types(std::initializer_list<const char*> codes) {
    for (const char* c : codes) Type(c);
    return *this;
  }
  // Returns a copy, so a chain that starts from a temporary Registrations() can end in lines() and
  // the result outlives the temporary.
  Lines lines() const { return lines_; }

 private:
  Registrations& Line(const char* fn, const std::string& code) {
    // Types and upgrades share one counter, raised before use, so the first reference is "@1". For
    // the US roster EngKri(US) is @1, the soldier takes @2 to @14 and EngTap(US) is @15.
    lines_.push_back(std::string(fn) + "(@" + std::to_string(++next_) + ", " + Quote(code) + ")");
    return *this;
  }
  // Starts at zero in each Registrations, so the expected lines match only a host that has not yet
  // seen any reference.
  int next_ = 0;
  Lines lines_;
};

class Catalogue : public ::testing::Test {
 protected:
  // The host must be active before a test makes a roster or an entry, since their registrations go
  // to whichever host is active at that moment. GoogleTest builds a new fixture for each test, so
  // references are numbered from @1 again every time.
  Catalogue() {
    host_.transcript.ToMemory();
    host_.onWarning = [](const std::string&) {};
    gamehost::SetActiveHost(&host_);
  }
  // The body of a destructor runs before the members are destroyed, so the active host is reset
  // while host_ still exists.
  ~Catalogue() override { gamehost::SetActiveHost(nullptr); }

  // The calls recorded since the last take, without their tick.
  Lines Take() {
    Lines out;
    // The tick is the text up to the first space: "load RegisterUnitType(...)" becomes
    // "RegisterUnitType(...)". In a line without a space, find gives npos and adding 1 wraps to 0,
    // which keeps the whole line.
    for (const std::string& l : host_.transcript.lines()) out.push_back(l.substr(l.find(' ') + 1));
    // Clearing makes the next Take start empty. Tests also call Take and ignore its result, to
    // drop the lines of their own preparation before the calls they want to check.
    host_.transcript.Clear();
    return out;
  }

 public:
  // The calls of building one roster, recorded by a host of its own. Public, so that a table of
  // cases can point at it.
  template <class Roster>
  Lines Build() {
    // A host of its own makes the references start from @1 for every roster, as they do in each
    // expected list. With host_ the second case would go on from the numbers of the first.
    Host fresh;
    fresh.transcript.ToMemory();
    gamehost::SetActiveHost(&fresh);
    // Constructing the roster is the whole action, because its constructor registers the members.
    // The cast after it merely marks the variable as used.
    Roster roster;
    (void)roster;
    // Must happen before the function returns: fresh is a local, and the active host would
    // otherwise point at a destroyed object.
    gamehost::SetActiveHost(&host_);
    Lines out;
    for (const std::string& l : fresh.transcript.lines()) out.push_back(l.substr(l.find(' ') + 1));
    return out;
  }

 protected:
  // Tests register the type through an entry first and add units afterwards. Their counts and
  // selections rely on AddUnitType giving the same type for the same name.
  gamehost::UnitId AddUnit(const char* type, int nation, int x = 0, int y = 0) {
    gamehost::Unit u;
    u.nation = nation;
    u.type = host_.world.AddUnitType(type);
    u.x = x;
    u.y = y;
    return host_.world.AddUnit(u, -1);
  }

  // Fills the reference straight from the world instead of going through an entry. The transcript
  // names groups by order of creation, so the first one made in a test is "dyn #0" and the second
  // "dyn #1".
  HostObjectRef DynGroup() {
    HostObjectRef g;
    gamehost::FillRef(&g, gamehost::RefKind::Group,
                      static_cast<std::uint32_t>(host_.world.AddDynamicGroup()));
    return g;
  }

  // The name is fixed, so each zone made here appears as zone "Z" in the transcript. A test with
  // two of them could not tell them apart by name.
  HostObjectRef ZoneAt(int x, int y, int radius) {
    HostObjectRef z;
    gamehost::FillRef(&z, gamehost::RefKind::Zone,
                      static_cast<std::uint32_t>(host_.world.AddZone({"Z", x, y, radius})));
    return z;
  }

  // GroupOf turns the reference into an index into the world's groups, and the index is used as it
  // comes, so pass a reference that DynGroup has filled.
  const std::vector<gamehost::UnitId>& Members(const HostObjectRef& group) {
    return host_.world.groups()[host_.GroupOf(&group)].units;
  }

  Host host_;
};

// ---- Building the rosters --------------------------------------------------------------------

TEST_F(Catalogue, RosterUSMakesItsFifteenCallsInOrder) {
  NationRosterUS roster;
  Lines expected =
      Registrations().Type("EngKri(US)").Soldier("UsaM18(US)").Type("EngTap(US)").lines();
  // Checks the expectation itself before it is compared: 1 type + 13 lines for the soldier + 1
  // type = 15.
  ASSERT_EQ(expected.size(), 15u);
  EXPECT_EQ(Take(), expected);
  EXPECT_EQ(roster.usaM18.count, 12);
  // Each upgrade pointer must lead to the entry's own storage, in the same order as the
  // registrations.
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(Load(roster.usaM18.upgrades[i]), &roster.usaM18.ownUpgrades[i]);
  EXPECT_EQ(roster.engKri.count, 0);
  EXPECT_EQ(roster.engTap.count, 0);
}

TEST_F(Catalogue, EveryRosterRegistersItsMembersInOrder) {
  struct Case {
    const char* roster;
    // A pointer to member, so that one table can hold a different instantiation of Build per row.
    // The test body belongs to a class derived from Catalogue, and C++ would refuse it
    // &Catalogue::Build if that member were protected.
    Lines (Catalogue::*build)();
    Lines expected;
  };
  const Case cases[] = {
      {"HU", &Catalogue::Build<NationRosterHU>,
       Registrations().Types({"PueVsd(HU)", "IroTam(HU)", "HurS15(HU)", "DelKri(HU)"}).lines()},
      {"DE", &Catalogue::Build<NationRosterDE>,
       Registrations()
           .Types({"PueVsd(DE)", "DelKri(DE)", "DelLut(DE)", "DelS15(DE)", "DelPik(DE)"})
           .lines()},
      {"EN", &Catalogue::Build<NationRosterEN>,
       Registrations()
           .Types({"EngKri(EN)", "EngM18(EN)", "EngTap(EN)", "EngD18(EN)", "ArtPus(EN)"})
           .lines()},
      {"IR", &Catalogue::Build<NationRosterIR>,
       Registrations()
           .Types({"PueVsd(IR)", "IroLut(IR)", "IroStr(IR)", "DelKri(IR)", "IroTam(IR)",
                   "IroSha(IR)", "IroVog(IR)"})
           .lines()},
      {"MA", &Catalogue::Build<NationRosterMA>,
       Registrations()
           .Types(
               {"MayPik(MA)", "MayLut(MA)", "MaySha(MA)", "MayVog(MA)", "MayVoi(MA)", "MayKri(MA)"})
           .lines()},
      {"AC", &Catalogue::Build<NationRosterAC>,
       Registrations()
           .Types({"MayKri(AC)", "AtcMet(AC)", "AtcLut(AC)", "AtcVog(AC)", "AtcSha(AC)"})
           .lines()},
      {"SI", &Catalogue::Build<NationRosterSI>,
       Registrations()
           .Types({"SiuLut(SI)", "SiuKPik(SI)", "SiuKLut(SI)", "SiuKStr(SI)", "SiuKri(SI)"})
           .Upgrade("UNCSTRUCTSIUCEN(SI)")
           .lines()},
      {"FR", &Catalogue::Build<NationRosterFR>,
       Registrations().Type("FrnKri(FR)").Soldier("FrnM18(FR)").Soldier("FrnS17(FR)").lines()},
  };
  // The message names the roster, since the line number is the same for every case. A mismatch is
  // not fatal, so the remaining rosters are still checked.
  for (const Case& c : cases) EXPECT_EQ((this->*c.build)(), c.expected) << "Roster" << c.roster;
}

// Returned by value with its counter, so that a caller can append to it and the numbering goes on.
// It makes 1 + 3 * 13 + 2 + 2 + 3 + 1 = 48 lines, so the next entry added is @49.
Registrations SpProducerRegistrations() {
  Registrations r;
  r.Type("EngKre(SP)").Soldier("SpnAlb(SP)").Soldier("SpnS15(SP)").Soldier("SpnMus(SP)");
  r.Type("SpnB17(SP)").Upgrade("SpnB17(SP)SHIELD7");
  r.Type("SpnF17(SP)").Upgrade("SpnF17(SP)SHIELD7");
  r.Type("SpnOf17(SP)").Upgrade("SpnOf17(SP)ATTACK7").Upgrade("SpnOf17(SP)SHIELD7");
  return r.Upgrade("UPSTENGKRE(SP)0");
}

TEST_F(Catalogue, SpProducerRegistersTheBuildingItsSoldiersThenTheBuildingUpgrade) {
  SpProducer producer;
  EXPECT_EQ(Take(), SpProducerRegistrations().lines());
  // The entries carry different numbers of upgrades, so they are compared through the pointer type
  // they share. The order here is the order in which the list must hold them.
  UnitEntry* soldiers[] = {&producer.spnAlb, &producer.spnS15, &producer.spnMus,
                           &producer.spnB17, &producer.spnF17, &producer.spnOf17};
  // Fatal on a mismatch, so that the loop below does not read slots the list never filled.
  ASSERT_EQ(producer.products.count, 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Load(producer.products.entries[i]), soldiers[i]) << i;
  ASSERT_EQ(producer.building.count, 1);
  EXPECT_EQ(Load(producer.building.upgrades[0]), &producer.buildingUpgrade);
  EXPECT_EQ(producer.spnB17.count, 1);
  EXPECT_EQ(producer.spnOf17.count, 2);
  EXPECT_EQ(Load(producer.spnOf17.upgrades[1]), &producer.spnOf17.ownUpgrades[1]);
}

TEST_F(Catalogue, RosterSPBuildsItsProducerFirstAndRegistersRepeatedEntriesAgain) {
  NationRosterSP roster;
  // The producer's 48 references come first, which puts SpnDo1(SP) at @49. SpnKri, SpnCoa and
  // SpnStn occur twice further on, and each repeat takes a new number.
  Registrations r = SpProducerRegistrations();
  r.Types({"SpnDo1(SP)", "SpnKri(SP)", "SpnDo2(SP)", "SpnKri(SP)", "SpnCen(SP)", "SpnKuz(SP)"});
  for (const char* code :
       {"CEN08SP", "KUZ20(SP)", "CEN26SP", "CEN27SP", "CEN28SP", "CEN33SP", "CEN34SP", "CEN35SP",
        "CEN60SP", "CEN57SP", "CEN61SP", "CEN62SP", "CEN63SP"})
    r.Upgrade(code);
  r.Types({"SpnHra(SP)", "SpnSha(SP)", "SpnSkl(SP)", "SpnRud(SP)", "SpnIro(SP)", "SpnCoa(SP)",
           "SpnStn(SP)", "SpnCoa(SP)", "SpnStn(SP)", "SpnVer(SP)", "SpnMel(SP)", "EngBlg(SP)",
           "EngBlg2(SP)", "SpnKre(SP)", "SpnRei(SP)"});
  EXPECT_EQ(Take(), r.lines());

  EXPECT_EQ(roster.spnKuz.count, 13);
  for (int i = 0; i < 13; ++i)
    EXPECT_EQ(Load(roster.spnKuz.upgrades[i]), &roster.spnKuz.ownUpgrades[i]);
  // Both halves of a pair are plain entries without upgrades, so their counts must be zero.
  for (const UnitPair* pair : {&roster.spnDo1, &roster.spnDo2, &roster.spnHra, &roster.spnKre}) {
    EXPECT_EQ(pair->building.count, 0);
    EXPECT_EQ(pair->unit.count, 0);
  }
  // Two entries of one code are two references that name the same type.
  EXPECT_EQ(host_.Describe(&roster.spnCoa.type), host_.Describe(&roster.spnCoa2.type));
  // Different addresses show that the repeated entry has a reference of its own.
  EXPECT_NE(&roster.spnCoa.type, &roster.spnCoa2.type);
}

// ---- Operations ------------------------------------------------------------------------------

TEST_F(Catalogue, AReferenceAtAnOddAddressIsFilledAndReadBack) {
  // The reference follows one byte and an array of pointers. Pointers have an even size here, so
  // its offset within the entry is odd, and the host has to write and read it without assuming
  // alignment.
  UnitEntry1 entry;
  entry.Init("EngKri(EN)", "CEN01EN");
  ASSERT_EQ(
      reinterpret_cast<std::uintptr_t>(&entry.type) - reinterpret_cast<std::uintptr_t>(&entry),
      1 + MaxEntryUpgrades * sizeof(void*));
  Take();
  entry.Disable(2);
  EXPECT_EQ(Take(), (Lines{"EnableUnit(2, type \"EngKri(EN)\", 0)",
                           "DisableUpgrade(2, upgrade \"CEN01EN\")"}));
}

TEST_F(Catalogue, DisableMakesAPlainTypeUnavailableAndATwelveEntryAlsoItsUpgradesInOrder) {
  UnitEntry plain;
  plain.RegisterType("EngKri(US)");
  UnitEntry12 soldier;
  const char* const codes[12] = {"U0", "U1", "U2", "U3", "U4",  "U5",
                                 "U6", "U7", "U8", "U9", "U10", "U11"};
  soldier.Init("UsaM18(US)", codes);
  Take();

  plain.Disable(1);
  EXPECT_EQ(Take(), Lines{"EnableUnit(1, type \"EngKri(US)\", 0)"});

  // One call for the type, then twelve for the upgrades in the order of codes, which makes 13
  // lines.
  soldier.Disable(1);
  Lines expected = {"EnableUnit(1, type \"UsaM18(US)\", 0)"};
  for (const char* c : codes) expected.push_back("DisableUpgrade(1, upgrade " + Quote(c) + ")");
  EXPECT_EQ(Take(), expected);
}

TEST_F(Catalogue, EnableNeverReenablesAnUpgrade) {
  UnitEntry2 entry;
  entry.Init("SpnOf17(SP)", "SpnOf17(SP)ATTACK7", "SpnOf17(SP)SHIELD7");
  entry.Disable(0);
  Take();
  entry.Enable(0);
  EXPECT_EQ(Take(), Lines{"EnableUnit(0, type \"SpnOf17(SP)\", 1)"});
  // Both upgrades are still disabled after Enable, although the type itself is available again.
  EXPECT_EQ(host_.world.upgradeDisabled().size(), 2u);
  int type = host_.world.FindUnitType("SpnOf17(SP)");
  EXPECT_EQ((host_.world.typeEnabled().at({0, type})), 1);
}

TEST_F(Catalogue, ListsOfNoEntryMakeNoCall) {
  // A list made this way has a count of zero, so neither walk reaches a host call.
  UnitList list;
  list.DisableAll(0);
  list.EnableAll(1);
  EXPECT_TRUE(Take().empty());
}

TEST_F(Catalogue, ListsWalkTheirEntriesInOrder) {
  SpProducer producer;
  Take();
  // Enabling touches the types alone, so six entries give six lines, however many upgrades they
  // have.
  producer.products.EnableAll(1);
  Lines lines = Take();
  EXPECT_EQ(
      lines,
      (Lines{"EnableUnit(1, type \"SpnAlb(SP)\", 1)", "EnableUnit(1, type \"SpnS15(SP)\", 1)",
             "EnableUnit(1, type \"SpnMus(SP)\", 1)", "EnableUnit(1, type \"SpnB17(SP)\", 1)",
             "EnableUnit(1, type \"SpnF17(SP)\", 1)", "EnableUnit(1, type \"SpnOf17(SP)\", 1)"}));

  producer.products.DisableAll(1);
  lines = Take();
  // Six types, three soldiers with twelve upgrades each, one each for SpnB17 and SpnF17, and two
  // for SpnOf17: 46 lines.
  ASSERT_EQ(lines.size(), 6u + 3 * 12 + 1 + 1 + 2);
  EXPECT_EQ(lines[0], "EnableUnit(1, type \"SpnAlb(SP)\", 0)");
  EXPECT_EQ(lines[1], "DisableUpgrade(1, upgrade \"SpnAlb(SP)ATTACK\")");
  EXPECT_EQ(lines[13], "EnableUnit(1, type \"SpnS15(SP)\", 0)");
  EXPECT_EQ(lines.back(), "DisableUpgrade(1, upgrade \"SpnOf17(SP)SHIELD7\")");

  // The building's own upgrade belongs to the building, not to the list.
  producer.building.Disable(1);
  EXPECT_EQ(Take(), (Lines{"EnableUnit(1, type \"EngKre(SP)\", 0)",
                           "DisableUpgrade(1, upgrade \"UPSTENGKRE(SP)0\")"}));
}

TEST_F(Catalogue, SelectIntoSelectsTheTypeAloneBeforeSaving) {
  UnitEntry kri, m18;
  kri.RegisterType("EngKri(US)");
  m18.RegisterType("UsaM18(US)");
  gamehost::UnitId a = AddUnit("EngKri(US)", 0), b = AddUnit("UsaM18(US)", 0);
  AddUnit("EngKri(US)", 1);  // another nation's
  HostObjectRef group = DynGroup();
  // The second argument of Select is the add flag. SelectInto has to select with 0, which replaces
  // this selection; with 1 the group would receive the UsaM18 unit too.
  m18.Select(0, 1);  // already selected: must not end up in the group
  Take();

  EXPECT_EQ(kri.SelectInto(0, &group, 0), 1);
  EXPECT_EQ(Take(), (Lines{"SelectUnitsType(type \"EngKri(US)\", 0, 0) = 1",
                           "SaveSelectedUnits(0, dyn #0, 0) = 1"}));
  EXPECT_EQ(Members(group), std::vector<gamehost::UnitId>{a});

  m18.Select(0, 0);
  // With the add flag set, the result counts the whole selection: the UsaM18 unit already there
  // plus the EngKri unit, which goes after it.
  EXPECT_EQ(kri.Select(0, 1), 2);  // joins the selection
  EXPECT_EQ(host_.world.Selection(0), (std::vector<gamehost::UnitId>{b, a}));
}

// Each operation makes its one call with the widths of the interface, and returns its result.
TEST_F(Catalogue, OperationsForwardTheirArgumentsAndReturnTheHostsResult) {
  UnitEntry1 entry;
  entry.Init("DelLut(DE)", "DelLut(DE)SHIELD7");
  UnitEntry building;
  building.RegisterType("EngKre(SP)");
  // Two of the three units lie within 100 of the centre, at distances 0 and 50, and the third is
  // far away. Counting the nation gives 3 and counting in the zone gives 2, so the two operations
  // cannot be confused.
  HostObjectRef zone = ZoneAt(1000, 1000, 100);
  HostObjectRef army = DynGroup(), producers = DynGroup();
  AddUnit("DelLut(DE)", 1, 1000, 1000);
  AddUnit("DelLut(DE)", 1, 1050, 1000);
  AddUnit("DelLut(DE)", 1, 5000, 5000);
  gamehost::UnitId barracks = AddUnit("EngKre(SP)", 1, 3000, 3000);
  host_.world.JoinGroup(host_.GroupOf(&producers), barracks);
  Take();

  // nation, add and flag arrive cut to 8 bits, the level to 16; other integers whole.
  EXPECT_EQ(entry.Count(Wide(0x101)), 3);
  EXPECT_EQ(entry.CountInZone(&zone, Wide(0x101)), 2);
  EXPECT_EQ(entry.Select(Wide(0x101), Wide(0x100)), 3);
  EXPECT_EQ(entry.SelectInZone(&zone, Wide(0x101), Wide(0x100)), 2);
  // The one operation here that makes two calls: a selection with add 0, then the save. The last
  // argument, 0x101, reaches the save as 1.
  EXPECT_EQ(entry.SelectInto(Wide(0x101), &army, Wide(0x101)), 3);
  EXPECT_EQ(entry.ProduceFast(&producers, &army, Wide(0x102)), 1);
  // The count is passed whole: 0x10002 is recorded as 65538, where a cut to 16 bits would leave 2.
  EXPECT_EQ(entry.Produce(barracks, 0x10002), 100);
  gamehost::UnitId made = entry.Create(0x10001, 7, Wide(0x101), 0x10003, Wide(0x104));
  EXPECT_EQ(made, static_cast<gamehost::UnitId>(host_.world.units().size()));
  entry.SetEnableState(Wide(0x102), 0x10000);
  entry.ownUpgrades[0].SetEnableStatus(Wide(0x103), 0x10001);
  // The level keeps its low 16 bits: 0x12345 becomes 0x2345, which is 9029. The call after this
  // one leaves the level out and sends the default, 65535.
  entry.ownUpgrades[0].GrantInitial(Wide(0x104), 0x12345);
  entry.ownUpgrades[0].GrantInitial(Wide(0x105));
  entry.ownUpgrades[0].Disable(Wide(0x106));
  // These registrations come last because the lines before them expect the reference to name
  // DelLut(DE)SHIELD7. Registered makes the same call as Register and returns the object itself,
  // so it can be used in an expression.
  entry.ownUpgrades[0].Register("Again");
  UpgradeRef& self = entry.ownUpgrades[0].Registered("Again");
  EXPECT_EQ(&self, &entry.ownUpgrades[0]);

  const std::string t = "type \"DelLut(DE)\"";
  const std::string v = "upgrade \"DelLut(DE)SHIELD7\"";
  Lines expected = {
      "GetTotalAmount1(" + t + ", 1) = 3",
      "GetUnitsAmount2(zone \"Z\", " + t + ", 1) = 2",
      "SelectUnitsType(" + t + ", 1, 0) = 3",
      "SelectTypeOfUnitsInZone(zone \"Z\", " + t + ", 1, 0) = 2",
      "SelectUnitsType(" + t + ", 1, 0) = 3",
      "SaveSelectedUnits(1, dyn #0, 1) = 3",
      "ProduceUnitFast(dyn #1, " + t + ", dyn #0, 2) = 1",
      "ProduceUnit(" + std::to_string(barracks) + ", " + t + ", 65538) = 100",
      "CreateObject0(65537, 7, " + t + ", 1, 65539, 4) = " + std::to_string(made),
      "SetUnitEnableState(2, " + t + ", 65536)",
      "SetUpgradeEnableStatus(3, " + v + ", 65537)",
      "InitialUpgradeNew(4, " + v + ", 9029)",
      "InitialUpgradeNew(5, " + v + ", 65535)",
      "DisableUpgrade(6, " + v + ")",
      // A registration names the reference by the address it first saw.
      "RegisterUpgrade(@2, \"Again\")",
      "RegisterUpgrade(@2, \"Again\")",
  };
  EXPECT_EQ(Take(), expected);
}

}  // namespace
