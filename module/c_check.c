/* The interface headers are C: compiled as C in every build, so that their declarations and the
 * layout checks in them hold for a C module on each target, not for C++ alone. */
#include "host_ai.h"
#include "host_api.h"
#include "host_mission7.h"
