// The computer opponent's routines, each one short step that the tick runs when its timer is out.
#pragma once

#include "mission_state.h"
