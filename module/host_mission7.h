/* The former name of host_ai.h, kept for modules written against it. */
#ifndef ADDON_MODULE_HOST_MISSION7_H
#define ADDON_MODULE_HOST_MISSION7_H

#include "host_ai.h"

#endif
