// The exported host functions called as a faulty module might call them: the host warns and
// goes on, and a later save still works.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/save_game.h"
#include "host_ai.h"
#include "module_harness.h"
#include "subprocess.h"

namespace gamehost {
namespace {

using testing::ModuleHarness;
using testing::ScratchDir;

// "Zone1" and "Player0" are the names that the calls below pass, so for the zone and unit
// registrations the null address is the only thing wrong.
const char* Map = R"toml(
[[zone]]
name = "Zone1"
x = 100
y = 100
radius = 50
[[group]]
name = "Player0"
nation = 0
)toml";

TEST(HostCalls, ARegistrationWithANullAddressIsIgnoredWithAWarning) {
  ModuleHarness h(PROBE_MODULE, Map);
  ASSERT_TRUE(h.ok()) << h.error();
  std::vector<std::string> warnings;
  h.host().onWarning = [&](const std::string& w) { warnings.push_back(w); };
  // Counted once the harness has loaded the module, so whatever that registered is already in the
  // number and the check below sees only what the null calls add.
  const std::size_t vars = h.host().vars.size();
  RegisterUnits(nullptr, "Player0");
  RegisterVisibleZone(nullptr, "Zone1");
  RegisterUnitType(nullptr, "Foot");
  RegisterUpgrade(nullptr, "Drill");
  RegisterVar(nullptr, 4);
  RegisterZone(nullptr, "Zone1");
  RegisterDynGroup(nullptr);
  RegisterFormation(nullptr, "#ODIN");
  EXPECT_EQ(h.host().vars.size(), vars);
  // Each message is looked for by itself, so neither the order of the warnings nor an extra one
  // matters.
  for (const char* fn :
       {"RegisterUnits", "RegisterVisibleZone", "RegisterUnitType", "RegisterUpgrade",
        "RegisterVar", "RegisterZone", "RegisterDynGroup", "RegisterFormation"})
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        std::string("the module passes a null address to ") + fn +
                            "; the call is ignored"),
              warnings.end())
        << fn;
  // A null that had got into the host's records might only show when they are next used, hence a
  // tick and a save.
  h.Tick();
  ScratchDir dir;
  std::string error;
  EXPECT_TRUE(SaveGame(h.session(), dir.File("after.save"), error)) << error;
}

}  // namespace
}  // namespace gamehost
