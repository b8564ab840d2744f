# Checks what the mission7 module file carries at its boundary:
#  - it exports OnInit and ProcessScenary and no other symbol;
#  - every catalogue operation is compiled in: the host function each one forwards to is an
#    undefined import, and the operation itself is defined in the file;
#  - every host function it imports is declared in module/host_api.h or module/host_mission7.h;
#  - it imports no heap function and registers no destructor.
#
#   cmake -DNM=<nm> -DMODULE=<mission7.so> -DHEADERS=<a.h,b.h> -P catalogue_symbols.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var NM MODULE HEADERS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "catalogue_symbols: ${var} is not set")
  endif()
endforeach()
string(REPLACE "," ";" HEADERS "${HEADERS}")

set(forwarded RegisterUnitType RegisterUpgrade DisableUpgrade SetUpgradeEnableStatus
  InitialUpgradeNew EnableUnit SetUnitEnableState ProduceUnit ProduceUnitFast CreateObject0
  GetTotalAmount1 GetUnitsAmount2 SelectUnitsType SelectTypeOfUnitsInZone SaveSelectedUnits)
set(operations "UpgradeRef::Register(" "UpgradeRef::Registered(" "UpgradeRef::Disable("
  "UpgradeRef::SetEnableStatus(" "UpgradeRef::GrantInitial(" "UnitEntry::RegisterType("
  "UnitEntry::Enable(" "UnitEntry::Disable(" "UnitEntry::DisableUpgrades("
  "UnitEntry::SetEnableState(" "UnitEntry::Produce(" "UnitEntry::ProduceFast("
  "UnitEntry::Create(" "UnitEntry::Count(" "UnitEntry::CountInZone(" "UnitEntry::Select("
  "UnitEntry::SelectInZone(" "UnitEntry::SelectInto(" "UnitList::DisableAll("
  "UnitList::EnableAll(" "NationRosterEN::NationRosterEN(" "NationRosterSP::NationRosterSP("
  "SpProducer::SpProducer(")
set(forbidden malloc calloc realloc free _Znwm _Znam _Znwj _Znaj __cxa_atexit atexit)
set(toolchain __gmon_start__ _ITM_deregisterTMCloneTable _ITM_registerTMCloneTable
  __cxa_finalize)

# The host functions the interface declares.
set(declared "")
foreach(header ${HEADERS})
  file(READ ${header} text)
  string(REGEX MATCHALL "HOSTCALL[ \t\n]+[A-Za-z_0-9]+[ \t\n]*\\(" found "${text}")
  foreach(f ${found})
    string(REGEX REPLACE "HOSTCALL[ \t\n]+([A-Za-z_0-9]+).*" "\\1" name "${f}")
    list(APPEND declared ${name})
  endforeach()
endforeach()

execute_process(COMMAND ${NM} -D ${MODULE} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -D ${MODULE} failed")
endif()
set(exported "")
set(imported "")
string(REPLACE "\n" ";" lines "${dynamic}")
foreach(line ${lines})
  if(line MATCHES "^[0-9a-f]* *([A-Za-z]) ([^ ]+)$")
    set(kind ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    string(REGEX REPLACE "@.*" "" bare "${name}")
    if(bare IN_LIST forbidden)
      message(SEND_ERROR "${MODULE} imports ${bare}: a module allocates nothing and frees nothing")
    endif()
    if(name IN_LIST toolchain)
      continue()
    endif()
    if(kind STREQUAL "U")
      if(NOT name MATCHES "@")  # versioned ones are the C library's (sprintf, rand)
        list(APPEND imported ${name})
      endif()
    elseif(kind MATCHES "[TDBR]")
      list(APPEND exported ${name})
    endif()
  endif()
endforeach()

list(SORT exported)
if(NOT exported STREQUAL "OnInit;ProcessScenary")
  message(SEND_ERROR "${MODULE} exports ${exported}; only OnInit and ProcessScenary may be")
endif()
foreach(f ${forwarded})
  if(NOT f IN_LIST imported)
    message(SEND_ERROR "${MODULE} does not import ${f}: a catalogue operation is missing")
  endif()
endforeach()
foreach(f ${imported})
  if(NOT f IN_LIST declared)
    message(SEND_ERROR "${MODULE} imports ${f}, which the host interface does not declare")
  endif()
endforeach()

execute_process(COMMAND ${NM} -C ${MODULE} OUTPUT_VARIABLE all RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -C ${MODULE} failed")
endif()
foreach(op ${operations})
  string(FIND "${all}" " t ${op}" at)
  if(at LESS 0)
    string(FIND "${all}" " T ${op}" at)
  endif()
  if(at LESS 0)
    message(SEND_ERROR "${MODULE} does not define ${op}...)")
  endif()
endforeach()

list(LENGTH imported count)
message(STATUS "${MODULE}: exports OnInit, ProcessScenary; imports ${count} host functions")
