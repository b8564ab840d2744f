# Checks that a host executable exports every host function of the module headers by its
# undecorated name, and nothing else.
#
#   cmake -DOBJDUMP=<objdump> -DHOST=<gamehost.exe> -DHOST_DEF=<gamehost.def> -P HostExports.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/PeTables.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/HostDef.cmake)

pe_read_tables(${OBJDUMP} ${HOST} exe)
host_def_names(${HOST_DEF} wanted)
set(missing ${wanted})
if(exe_EXPORTS)
  list(REMOVE_ITEM missing ${exe_EXPORTS})
endif()
set(extra ${exe_EXPORTS})
list(REMOVE_ITEM extra ${wanted})
if(missing OR extra)
  message(FATAL_ERROR "${HOST}:\n  lacks: ${missing}\n  exports besides the host functions: ${extra}")
endif()
list(LENGTH exe_EXPORTS count)
message(STATUS "${HOST}: exports the ${count} host functions by name")
