/* The host scripting interface as the mission modules see it.
 *
 * Conventions of the boundary (both sides, every platform):
 *  - C linkage, undecorated names; __cdecl on 32-bit Windows (the caller pops the arguments).
 *  - Every argument is one 32-bit slot on the 32-bit build. A nation is 8-bit (HostNation), a
 *    yes/no result is 8-bit (HostBool, only the low byte is meaningful); other integers are 32-bit.
 *  - A HostObjectRef is 8 bytes of module static storage. A registration fills it; every later
 *    call passes its address back. The module never reads or writes inside a filled one, and
 *    never checks what the host left there for a name its data lacks.
 *  - Strings are NUL-terminated ASCII, owned by the module and valid only during the call.
 *  - A module links against no host library: these symbols stay undefined in the module file and
 *    the platform loader binds them, by name, to the executable that loads it.
 */
#ifndef ADDON_MODULE_HOST_API_H
#define ADDON_MODULE_HOST_API_H

#include <stdint.h>

/* The version of this interface; the kit's package version (find_package(MissionAddon)) is the
 * same. The minor number grows when host functions are added, the major one when a function
 * changes or goes away: a module that uses only the functions of 1.n loads in every host of 1.m,
 * m >= n. Version 1.0 has exactly the functions declared here and in host_mission7.h. */
#define ADDON_HOST_API_VERSION_MAJOR 1
#define ADDON_HOST_API_VERSION_MINOR 0
#define ADDON_HOST_API_VERSION (ADDON_HOST_API_VERSION_MAJOR * 1000 + ADDON_HOST_API_VERSION_MINOR)

#if defined(_WIN32) && !defined(_WIN64)
#define HOSTCALL __cdecl
#else
#define HOSTCALL
#endif

/* The host defines the functions and exports them; a module only declares them. */
#if defined(ADDON_HOST)
#if defined(_WIN32)
#define HOSTFN __declspec(dllexport)
#else
#define HOSTFN __attribute__((visibility("default")))
#endif
#else
#if defined(_WIN32)
#define HOSTFN
#else
#define HOSTFN __attribute__((visibility("default")))
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HostObjectRef {
  unsigned char bytes[8];
} HostObjectRef;

typedef uint8_t HostNation;
typedef uint8_t HostBool;

/* Registrations: fill ref for the named object of the host's map or game data. */
HOSTFN void HOSTCALL RegisterUnits(HostObjectRef* group, const char* name);
HOSTFN void HOSTCALL RegisterVisibleZone(HostObjectRef* zone, const char* name);
HOSTFN void HOSTCALL RegisterUnitType(HostObjectRef* type, const char* code);
HOSTFN void HOSTCALL RegisterUpgrade(HostObjectRef* upgrade, const char* code);
/* The size bytes at address are saved with the game and restored when it is loaded. */
HOSTFN void HOSTCALL RegisterVar(void* address, int32_t size);

/* Game data per nation. state 0: the nation cannot build the type; 1: it can. */
HOSTFN void HOSTCALL EnableUnit(HostNation nation, HostObjectRef* type, int32_t state);
HOSTFN void HOSTCALL DisableUpgrade(HostNation nation, HostObjectRef* upgrade);
HOSTFN void HOSTCALL InitialUpgrade(const char* group, const char* upgrade);
/* Sets the friendships of the nation to friends (the battles pass nation 5 and 255). What they
 * change is the game's; the stand-in host records the call and keeps no friendships. */
HOSTFN void HOSTCALL ChangeFriends(int32_t nation, int32_t friends);

/* Counts. */
HOSTFN int32_t HOSTCALL GetTotalAmount0(HostObjectRef* group);
HOSTFN int32_t HOSTCALL GetTotalAmount1(HostObjectRef* type, HostNation nation);
HOSTFN int32_t HOSTCALL GetUnitsAmount0(HostObjectRef* zone, HostNation nation);

/* Mission flow. Only the host sets triggers; the modules only ever write 0. */
HOSTFN HostBool HOSTCALL Trigg(int32_t trigger);
HOSTFN void HOSTCALL SetTrigg(int32_t trigger, int32_t value);
HOSTFN int32_t HOSTCALL GetGlobalTime(void);
HOSTFN int32_t HOSTCALL GetMyNation(void);
HOSTFN void HOSTCALL ShowPage(const char* key);
HOSTFN void HOSTCALL ShowCentralText(const char* key, int32_t display);
HOSTFN void HOSTCALL ShowVictory(void);
HOSTFN void HOSTCALL LooseGame(void);

#ifdef __cplusplus
}

static_assert(sizeof(HostObjectRef) == 8, "a reference is 8 bytes on both sides");
static_assert(alignof(HostObjectRef) == 1, "a reference may sit at any address");
static_assert(sizeof(HostNation) == 1 && sizeof(HostBool) == 1, "nations and flags are 8-bit");
#endif

#endif
