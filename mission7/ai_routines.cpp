// The computer opponent's routines over the state of mission_state.h.
#include "ai_routines.h"
