# Checks a module file's dynamic symbol table: it must define exactly EXPORTS, leave exactly
# IMPORTS undefined (the host functions that the loader binds to the host executable), and import
# no heap function and no destructor registration, from the C library or anywhere else.
#
#   cmake -DNM=<nm> -DMODULE=<file> -DEXPORTS=<a,b> -DIMPORTS=<x,y,...> -P check_module_symbols.cmake
#
# Not counted as imports or exports: versioned C library symbols (sprintf@GLIBC_2.2.5), the weak
# hooks that every shared object of the toolchain carries, symbols the linker makes itself, and
# the sanitizers' runtime entry points, with sprintf, which their runtime intercepts and so binds
# without a version.
cmake_minimum_required(VERSION 3.25)
foreach(var NM MODULE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_module_symbols: ${var} is not set")
  endif()
endforeach()

# Comma-separated: a semicolon would not survive the way through a test's command line.
string(REPLACE "," ";" EXPORTS "${EXPORTS}")
string(REPLACE "," ";" IMPORTS "${IMPORTS}")

execute_process(COMMAND ${NM} -D ${MODULE}
  OUTPUT_VARIABLE listing ERROR_VARIABLE nm_error RESULT_VARIABLE nm_result)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "${NM} -D ${MODULE} failed: ${nm_error}")
endif()

set(ignored __gmon_start__ _ITM_deregisterTMCloneTable _ITM_registerTMCloneTable __cxa_finalize
  _init _fini _edata _end __bss_start)
set(sanitized OFF)
if(listing MATCHES " __(asan|ubsan)_")
  set(sanitized ON)
endif()
# operator new and delete (64- and 32-bit mangling), the malloc family, and what registers a
# static destructor: a module allocates nothing, frees nothing and leaves nothing to run at exit.
set(forbidden malloc calloc realloc free aligned_alloc posix_memalign memalign _Znwm _Znam _Znwj
  _Znaj _ZdlPv _ZdaPv _ZdlPvm _ZdaPvm _ZdlPvj _ZdaPvj __cxa_atexit atexit)
set(problems "")
set(defined "")
set(undefined "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line ${lines})
  # "<address> <type> <name>" for a defined symbol, "<spaces> <type> <name>" for an undefined one.
  if(NOT line MATCHES "^[0-9a-fA-F ]* ([A-Za-z]) ([^ ]+)$")
    continue()
  endif()
  set(type ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  string(REGEX REPLACE "@.*" "" bare "${name}")
  if(type MATCHES "^[Uwv]$" AND bare IN_LIST forbidden)
    string(APPEND problems "\n  heap or exit import: ${name}")
  endif()
  if(name MATCHES "@" OR name MATCHES "^__(asan|ubsan|lsan|sanitizer)_")
    continue()
  endif()
  if(sanitized AND name STREQUAL "sprintf")
    continue()
  endif()
  list(FIND ignored ${name} at)
  if(at GREATER -1)
    continue()
  endif()
  # U: undefined; w and v: weak and not defined here. Every other type is defined in the file.
  if(type MATCHES "^[Uwv]$")
    list(APPEND undefined ${name})
  else()
    list(APPEND defined ${name})
  endif()
endforeach()

macro(compare actual expected what)
  foreach(name ${${actual}})
    if(NOT name IN_LIST ${expected})
      string(APPEND problems "\n  unexpected ${what}: ${name}")
    endif()
  endforeach()
  foreach(name ${${expected}})
    if(NOT name IN_LIST ${actual})
      string(APPEND problems "\n  missing ${what}: ${name}")
    endif()
  endforeach()
endmacro()
compare(defined EXPORTS export)
compare(undefined IMPORTS import)

if(problems)
  message(FATAL_ERROR "${MODULE}:${problems}")
endif()
list(LENGTH defined exports)
list(LENGTH undefined imports)
message(STATUS "${MODULE}: ${exports} exports and ${imports} host imports, as expected")
