/* What every mission module exports. Each module defines both functions; module_frame.cpp,
 * compiled into each module, holds the load hook that calls OnInit once at load. */
#ifndef ADDON_MODULE_FRAME_H
#define ADDON_MODULE_FRAME_H

#include "host_api.h"

#if defined(_WIN32)
#define MODULE_EXPORT
#else
#define MODULE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Registers the module's map objects and saved variables and sets its starting values. */
MODULE_EXPORT void HOSTCALL OnInit(void);
/* One game tick of the mission. */
MODULE_EXPORT void HOSTCALL ProcessScenary(void);

#ifdef __cplusplus
}
#endif

#endif
