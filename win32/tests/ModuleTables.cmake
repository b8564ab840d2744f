# Checks the tables of a module DLL: it exports exactly OnInit at ordinal 1 and ProcessScenary at
# ordinal 2, imports exactly IMPORT_COUNT host functions by name from gamehost.exe, and needs no
# DLL beside the system ones.
#
#   cmake -DOBJDUMP=<objdump> -DMODULE=<x.dll> -DIMPORT_COUNT=<n> -DHOST_DEF=<gamehost.def>
#         -P ModuleTables.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/PeTables.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/HostDef.cmake)

pe_read_tables(${OBJDUMP} ${MODULE} dll)
host_def_names(${HOST_DEF} host_functions)
set(problems "")

set(exports "")
foreach(name ordinal IN ZIP_LISTS dll_EXPORTS dll_ORDINALS)
  list(APPEND exports "${name}@${ordinal}")
endforeach()
if(NOT exports STREQUAL "OnInit@1;ProcessScenary@2" OR NOT dll_EXPORT_SLOTS EQUAL 2)
  list(APPEND problems "exports are [${exports}] in ${dll_EXPORT_SLOTS} slots, "
                       "not [OnInit@1;ProcessScenary@2] in 2")
endif()

set(system_dlls kernel32.dll msvcrt.dll)
set(host_dll "")
foreach(name IN LISTS dll_DLLS)
  string(TOLOWER ${name} lower)
  if(lower STREQUAL "gamehost.exe")
    set(host_dll ${name})
  elseif(NOT lower IN_LIST system_dlls)
    list(APPEND problems "imports from ${name}, which is neither gamehost.exe nor a system DLL")
  endif()
endforeach()

if(NOT host_dll)
  list(APPEND problems "imports nothing from gamehost.exe")
else()
  set(imports ${dll_IMPORTS_${host_dll}})
  list(LENGTH imports count)
  if(NOT count EQUAL IMPORT_COUNT)
    list(JOIN imports " " names)
    list(APPEND problems "imports ${count} host functions, not ${IMPORT_COUNT}: ${names}")
  endif()
  set(seen "")
  foreach(name IN LISTS imports)
    if(NOT name IN_LIST host_functions)
      list(APPEND problems "imports ${name} from gamehost.exe, which is no host function")
    elseif(name IN_LIST seen)
      list(APPEND problems "imports ${name} twice")
    endif()
    list(APPEND seen ${name})
  endforeach()
endif()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "${MODULE}:\n  ${text}")
endif()
list(JOIN dll_DLLS " " dlls)
message(STATUS "${MODULE}: OnInit@1, ProcessScenary@2; ${count} host functions from gamehost.exe; "
               "imports from: ${dlls}")
