# Checks dist/, what a player copies into the game's folder: exactly the EXPECTED files (never
# gtc.dat, players.txt or a gamehost.exe that would overwrite the game's own), and each of them
# needs no DLL beyond the system's; a module also imports from the game's gamehost.exe.
#
#   cmake -DDIST=<build>/dist -DOBJDUMP=<objdump> -DEXPECTED=<file;file;...> -P GameFolder.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/PeTables.cmake)

file(GLOB files RELATIVE ${DIST} ${DIST}/*)
list(SORT files)
list(SORT EXPECTED)
if(NOT files STREQUAL EXPECTED)
  message(FATAL_ERROR "${DIST} holds [${files}], not [${EXPECTED}]")
endif()

set(system kernel32.dll user32.dll gdi32.dll comctl32.dll msvcrt.dll)
foreach(file IN LISTS files)
  pe_read_tables(${OBJDUMP} ${DIST}/${file} pe)
  set(allowed ${system})
  if(file MATCHES "\\.dll$")
    list(APPEND allowed gamehost.exe)
  endif()
  foreach(dll IN LISTS pe_DLLS)
    string(TOLOWER "${dll}" name)
    if(NOT name IN_LIST allowed)
      message(FATAL_ERROR "${file} needs ${dll}, which is not a system DLL: link it statically")
    endif()
  endforeach()
endforeach()
message(STATUS "${DIST}: ${files}")
