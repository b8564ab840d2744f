# Checks that the mission7 module file carries every catalogue operation: each is defined in the
# file, so that none was left out of the build. What the file imports and exports is checked by
# its contract (mission7/CMakeLists.txt), which lists the host function each operation forwards to.
#
#   cmake -DNM=<nm> -DMODULE=<mission7.so> -P catalogue_operations.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var NM MODULE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "catalogue_operations: ${var} is not set")
  endif()
endforeach()

set(operations "UpgradeRef::Register(" "UpgradeRef::Registered(" "UpgradeRef::Disable("
  "UpgradeRef::SetEnableStatus(" "UpgradeRef::GrantInitial(" "UnitEntry::RegisterType("
  "UnitEntry::Enable(" "UnitEntry::Disable(" "UnitEntry::DisableUpgrades("
  "UnitEntry::SetEnableState(" "UnitEntry::Produce(" "UnitEntry::ProduceFast("
  "UnitEntry::Create(" "UnitEntry::Count(" "UnitEntry::CountInZone(" "UnitEntry::Select("
  "UnitEntry::SelectInZone(" "UnitEntry::SelectInto(" "UnitList::DisableAll("
  "UnitList::EnableAll(" "NationRosterEN::NationRosterEN(" "NationRosterSP::NationRosterSP("
  "SpProducer::SpProducer(")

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
list(LENGTH operations count)
message(STATUS "${MODULE}: all ${count} catalogue operations are compiled in")
