// mission7's state and OnInit compiled straight into this host executable, so that the state
// that the module keeps to itself (DangerTable, the point records, the addresses it registers)
// can be looked at. The module's rosters are static objects here too: a host is made ready
// for them before they are built.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "boundary/host_call.h"
#include "mission_state.h"
#include "module_frame.h"

namespace {

struct EarlyHost {
  EarlyHost() {
    host.transcript.ToMemory();
    host.onWarning = [](const std::string&) {};
    gamehost::SetActiveHost(&host);
  }
  gamehost::Host host;
};

}  // namespace

// Ahead of the rosters' priorities, so that their registrations find a host.
__attribute__((init_priority(101))) EarlyHost Early;

namespace {

// What the host recorded before main(): the rosters' registrations and nothing else.
std::vector<std::string> StartupLines;

class Mission7State : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (StartupLines.empty()) StartupLines = Early.host.transcript.lines();
  }
  void SetUp() override {
    gamehost::SetActiveHost(&Early.host);
    Early.host.transcript.Clear();
    Early.host.vars.clear();
  }
};

TEST_F(Mission7State, TheRostersRegisteredBeforeMainRan) {
  ASSERT_EQ(StartupLines.size(), 15u + 4 + 5);
  EXPECT_EQ(StartupLines.front(), "load RegisterUnitType(@1, \"EngKri(US)\")");
  EXPECT_EQ(StartupLines[15], "load RegisterUnitType(@16, \"PueVsd(HU)\")");
  EXPECT_EQ(StartupLines.back(), "load RegisterUnitType(@24, \"DelPik(DE)\")");
  EXPECT_EQ(Early.host.Describe(&RosterHU.hurS15.type), "type \"HurS15(HU)\"");
  EXPECT_EQ(Early.host.Describe(&RosterDE.delLut.type), "type \"DelLut(DE)\"");
  EXPECT_EQ(Early.host.Describe(&RosterUS.usaM18.upgrades[11]->ref),
            "upgrade \"UsaM18(US)SHIELD7\"");
}

TEST_F(Mission7State, OnInitSetsTheDangerTableEveryTime) {
  for (int round = 0; round < 2; ++round) {
    for (int32_t& d : DangerTable) d = 7;  // what a previous run might have left
    OnInit();
    EXPECT_EQ(DangerTable[0], 10) << round;
    for (int i = 1; i < DangerTableSize; ++i) ASSERT_EQ(DangerTable[i], 0) << i;
  }
}

TEST_F(Mission7State, RegistersTheSavedVariablesByTheirOwnAddresses) {
  OnInit();
  const auto& vars = Early.host.vars;
  ASSERT_EQ(vars.size(), 17u);
  for (int i = 0; i < MissionZones; ++i) {
    EXPECT_EQ(vars[2 * i].address, ZoneArmies[i].bytes) << i;
    EXPECT_EQ(vars[2 * i + 1].address, AttackGroups[i].bytes) << i;
  }
  const HostObjectRef* rest[] = {&GarrisonPool, &TargetGroup, &BuildingCollector1,
                                 &BuildingCollector0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(vars[12 + i].address, rest[i]->bytes) << i;
  EXPECT_EQ(vars[16].address, reinterpret_cast<unsigned char*>(&Difficulty));
  EXPECT_EQ(vars[16].size, 4);
}

TEST_F(Mission7State, OnInitLeavesTheStateOfTheTickAlone) {
  OnInit();
  EXPECT_EQ(TargetZone, nullptr);
  EXPECT_EQ(AttackPoint.radiusWord, 0u);
  EXPECT_EQ(MarchPoint.radiusWord, 0u);
  EXPECT_EQ(Difficulty, 0);
  EXPECT_EQ(Early.host.Describe(&Zones[3]), "missing zone \"Z4\"");
  EXPECT_EQ(Early.host.Describe(&ProducerGroups[5]), "missing group \"G6\"");
}

TEST(PointRef, IsTheHostsPointRecord) {
  HostPointRef p;
  p.x = static_cast<uint16_t>(70000);  // cut to 16 bits, as the module writes coordinates
  p.y = 500;
  p.radiusWord = AttackRadiusWord;
  unsigned char bytes[8];
  std::memcpy(bytes, &p, sizeof bytes);
  const unsigned char expected[8] = {0x70, 0x11, 0xF4, 0x01, 0xD0, 0x07, 0x00, 0x40};
  EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
  gamehost::RefValue v = gamehost::ReadRef(AsZone(p));
  EXPECT_EQ(v.kind, gamehost::RefKind::Point);
  EXPECT_EQ(v.x, 70000 - 65536);
  EXPECT_EQ(v.y, 500);
  EXPECT_EQ(v.radius, 2000);
  EXPECT_EQ(MarchRadiusWord, 0x40000190u);
}

}  // namespace
