// hello: a scout group walks to a goal zone. A greeting shows at game time 100, and the mission
// is won once every scout stands in the zone.
#include "module_frame.h"

static HostObjectRef Scouts;
static HostObjectRef Goal;
// Saved with the game: a game loaded after the greeting does not greet again.
static int32_t Greeted;

static const HostNation ScoutNation = 0;
static const int32_t GreetingTime = 100;

extern "C" void HOSTCALL OnInit(void) {
  RegisterUnits(&Scouts, "Scouts");
  RegisterVisibleZone(&Goal, "Goal");
  RegisterVar(&Greeted, sizeof Greeted);
}

extern "C" void HOSTCALL ProcessScenary(void) {
  if (!Greeted && GetGlobalTime() >= GreetingTime) {
    ShowCentralText("#HELLO", 100);
    Greeted = 1;
  }
  const int32_t scouts = GetTotalAmount0(&Scouts);
  // A map without the group gives no scouts: that is no victory.
  if (scouts > 0 && GetUnitsAmount0(&Goal, ScoutNation) >= scouts) ShowVictory();
}
