# 32-bit Windows, cross-built with mingw-w64 (Debian's g++-mingw-w64-i686-posix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ADDON_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ADDON_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ADDON_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ADDON_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${ADDON_MINGW_PREFIX}-dlltool CACHE FILEPATH "dlltool of the toolchain")
set(CMAKE_OBJDUMP ${ADDON_MINGW_PREFIX}-objdump CACHE FILEPATH "objdump of the toolchain")

# Libraries and headers come from the mingw sysroot only; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ADDON_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes (and winpthread, which the posix flavour pulls in) are linked into each
# file, so that a module needs nothing beside KERNEL32 and msvcrt.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Installed in a kit (<kit>/share/mission-addon/), the file lets find_package(MissionAddon) find
# that kit, which the sysroot-only search above would miss.
get_filename_component(ADDON_KIT_PREFIX ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
if(EXISTS ${ADDON_KIT_PREFIX}/lib/cmake/MissionAddon/MissionAddonConfig.cmake)
  list(APPEND CMAKE_FIND_ROOT_PATH ${ADDON_KIT_PREFIX})
endif()
