/* The host scripting interface as the mission modules see it.
 *
 * Conventions of the boundary (both sides, every platform):
 *  - C linkage, undecorated names; __cdecl on 32-bit Windows (the caller pops the arguments).
 *  - Every argument is one 32-bit slot on the 32-bit build. A nation is 8-bit (HostNation), a
 *    yes/no result is 8-bit (HostBool, only the low byte is meaningful); other integers are 32-bit.
 *  - A HostObjectRef is 8 bytes of module static storage. A registration fills it; every later
 *    call passes its address back. The module never reads or writes inside a filled one, and
 *    never checks what the host left there for a name its data lacks.
 *  - A reference that names nothing (no registration filled it, or it was filled for a name the
 *    map or game data lacks, or it is of another kind) counts 0, answers no and changes nothing.
 *    The stand-in host warns at the end of the run of each function passed an unfilled one.
 *  - Where a zone is expected, a module may pass a HostPointRef of its own making instead.
 *  - Strings are NUL-terminated ASCII, owned by the module and valid only during the call.
 *  - A module links against no host library: these symbols stay undefined in the module file and
 *    the platform loader binds them, by name, to the executable that loads it.
 */
#ifndef ADDON_MODULE_HOST_API_H
#define ADDON_MODULE_HOST_API_H

#include <stddef.h>
#include <stdint.h>

/* The version of this interface; the kit's package version (find_package(MissionAddon)) is the
 * same. The minor number grows when host functions are added, the major one when a function
 * changes or goes away: a module that uses only the functions of 1.n loads in every host of 1.m,
 * m >= n. Version 1.0 has exactly the functions declared here and in host_ai.h. */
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

/* Layouts that both sides rely on are checked where they are declared, in C and C++ alike. */
#if defined(__cplusplus)
#define ADDON_STATIC_ASSERT(condition, why) static_assert(condition, why)
#define ADDON_ALIGNOF(type) alignof(type)
#else
#define ADDON_STATIC_ASSERT(condition, why) _Static_assert(condition, why)
#define ADDON_ALIGNOF(type) _Alignof(type)
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HostObjectRef {
  unsigned char bytes[8];
} HostObjectRef;

typedef uint8_t HostNation;
typedef uint8_t HostBool;

/* A circle that the module builds itself and passes where a zone is expected: it stands in the
 * place of a HostObjectRef. Coordinates are map coordinates cut to 16 bits; radiusWord is
 * HOST_POINT_TAG plus the radius (0 to HOST_POINT_MAX_RADIUS), e.g. 0x400007D0 for 2000. A
 * unit is inside when its distance to the centre is at most the radius. */
#define HOST_POINT_TAG 0x40000000u
#define HOST_POINT_MAX_RADIUS 0xFFFFu
#pragma pack(push, 1)
typedef struct HostPointRef {
  uint16_t x; /* centre */
  uint16_t y;
  uint32_t radiusWord;
} HostPointRef;
#pragma pack(pop)

/* ---- Registrations ---------------------------------------------------------------------- */

/* A registration of a name the map or game data lacks fills ref all the same (it then names
 * nothing) and is warned about once; a null ref or address is ignored with a warning. The
 * stand-in host knows every unit type and upgrade code unless the scenario lists its data. */

/* Fills group for the map's unit group of that name ("Player0", "Fort1"). */
HOSTFN void HOSTCALL RegisterUnits(HostObjectRef* group, const char* name);
/* Fills zone for the map's zone of that name ("Zone1"). */
HOSTFN void HOSTCALL RegisterVisibleZone(HostObjectRef* zone, const char* name);
/* Fills type for the unit type of that code ("EngKri(EN)"). */
HOSTFN void HOSTCALL RegisterUnitType(HostObjectRef* type, const char* code);
/* Fills upgrade for the upgrade of that code ("CEN01EN"). */
HOSTFN void HOSTCALL RegisterUpgrade(HostObjectRef* upgrade, const char* code);
/* The size bytes at address (1 to HOST_MAX_VARIABLE_SIZE; the modules register 4 or 8) are
 * saved with the game and restored when it is loaded; another size is warned about and not
 * saved. An 8-byte reference registered so keeps what it names across the saved game. */
HOSTFN void HOSTCALL RegisterVar(void* address, int32_t size);
#define HOST_MAX_VARIABLE_SIZE 4096

/* ---- Game data per nation --------------------------------------------------------------- */

/* state 0: the nation cannot build the type; nonzero: it can. */
HOSTFN void HOSTCALL EnableUnit(HostNation nation, HostObjectRef* type, int32_t state);
/* The nation cannot research the upgrade. */
HOSTFN void HOSTCALL DisableUpgrade(HostNation nation, HostObjectRef* upgrade);
/* The map group of that name starts with the upgrade of that code; a name the map lacks or a
 * code the game data lacks is warned about. */
HOSTFN void HOSTCALL InitialUpgrade(const char* group, const char* upgrade);
/* Sets the friendships of the nation to friends (the battles pass nation 5 and 255). What they
 * change is the game's; the stand-in host records the call and keeps no friendships. */
HOSTFN void HOSTCALL ChangeFriends(int32_t nation, int32_t friends);

/* ---- Counts ----------------------------------------------------------------------------- */

/* The group's living units, of every nation (those gone into a building too, until CleanGroup
 * drops them). */
HOSTFN int32_t HOSTCALL GetTotalAmount0(HostObjectRef* group);
/* The nation's living units of the type, anywhere on the map (in a building too). */
HOSTFN int32_t HOSTCALL GetTotalAmount1(HostObjectRef* type, HostNation nation);
/* The nation's living units inside the zone (or point record). */
HOSTFN int32_t HOSTCALL GetUnitsAmount0(HostObjectRef* zone, HostNation nation);

/* ---- Mission flow ----------------------------------------------------------------------- */

/* yes while the trigger (0 to 255) is set; no for a number outside that range. The scenario
 * sets triggers; the modules only clear them. */
HOSTFN HostBool HOSTCALL Trigg(int32_t trigger);
/* Clears the trigger (value 0) or sets it (nonzero); the modules only ever write 0. A number
 * outside 0 to 255 changes nothing. */
HOSTFN void HOSTCALL SetTrigg(int32_t trigger, int32_t value);
/* The game time: 0 at the start, growing by the scenario's step every tick, held at its
 * largest value rather than wrapping. */
HOSTFN int32_t HOSTCALL GetGlobalTime(void);
/* The nation of the local player (0 or 1 in the battles). */
HOSTFN int32_t HOSTCALL GetMyNation(void);
/* Shows the page of text of that key ("#BATL01", "#PAGE0"). */
HOSTFN void HOSTCALL ShowPage(const char* key);
/* Shows the message of that key ("#TEXT3") in the middle of the screen; display is how the game
 * shows it (the modules pass 100), which the stand-in host records and ignores. */
HOSTFN void HOSTCALL ShowCentralText(const char* key, int32_t display);
/* The local player has won; may come again on later ticks, and each call is recorded. */
HOSTFN void HOSTCALL ShowVictory(void);
/* The local player has lost; may come again on later ticks, and each call is recorded. */
HOSTFN void HOSTCALL LooseGame(void);

#ifdef __cplusplus
}
#endif

ADDON_STATIC_ASSERT(sizeof(HostObjectRef) == 8, "a reference is 8 bytes on both sides");
ADDON_STATIC_ASSERT(ADDON_ALIGNOF(HostObjectRef) == 1, "a reference may sit at any address");
ADDON_STATIC_ASSERT(sizeof(HostNation) == 1 && sizeof(HostBool) == 1,
                    "nations and flags are 8-bit");
ADDON_STATIC_ASSERT(sizeof(HostPointRef) == sizeof(HostObjectRef) &&
                        ADDON_ALIGNOF(HostPointRef) == 1,
                    "a point record stands where a zone reference does");
ADDON_STATIC_ASSERT(offsetof(HostPointRef, x) == 0 && offsetof(HostPointRef, y) == 2 &&
                        offsetof(HostPointRef, radiusWord) == 4,
                    "x, y, then the radius word");

#endif
