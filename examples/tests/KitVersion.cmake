# The interface's version says which host functions the kit has. RECORDS holds, for each version,
# the names of its functions (<major>.<minor>.txt). The headers must declare exactly the
# functions recorded for the version they state, and every function of an earlier version of the
# same major: within a major, functions are only ever added.
#
#   cmake -DVERSION=<major.minor> -DNAMES=<a,b,...> -DRECORDS=<dir> -P KitVersion.cmake
cmake_minimum_required(VERSION 3.25)

function(read_record file out)
  file(STRINGS ${file} lines REGEX "^[A-Za-z_]")
  set(${out} ${lines} PARENT_SCOPE)
endfunction()

string(REPLACE "," ";" declared "${NAMES}")
set(record ${RECORDS}/${VERSION}.txt)
if(NOT EXISTS ${record})
  message(FATAL_ERROR "host_api.h states version ${VERSION}, which has no record of its host "
                      "functions: write their names into ${record}")
endif()
read_record(${record} recorded)

set(added ${declared})
list(REMOVE_ITEM added ${recorded})
set(gone ${recorded})
list(REMOVE_ITEM gone ${declared})
set(problems "")
if(added)
  list(JOIN added " " added)
  string(APPEND problems "\n  declared, but not in version ${VERSION}: ${added} (a new function "
                         "raises ADDON_HOST_API_VERSION_MINOR; record the new version)")
endif()
if(gone)
  list(JOIN gone " " gone)
  string(APPEND problems "\n  of version ${VERSION}, but no longer declared: ${gone}")
endif()

string(REPLACE "." ";" parts ${VERSION})
list(GET parts 0 major)
list(GET parts 1 minor)
file(GLOB earlier ${RECORDS}/${major}.*.txt)
foreach(file IN LISTS earlier)
  get_filename_component(old ${file} NAME)
  string(REGEX REPLACE "^[0-9]+\\.([0-9]+)\\.txt$" "\\1" old_minor ${old})
  if(old_minor LESS minor)
    read_record(${file} old_names)
    list(REMOVE_ITEM old_names ${declared})
    if(old_names)
      list(JOIN old_names " " old_names)
      string(APPEND problems "\n  of version ${major}.${old_minor}, but gone in ${VERSION}: "
                             "${old_names} (removing a function raises the major version)")
    endif()
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "the host functions do not match the interface's version:${problems}")
endif()
list(LENGTH declared count)
message(STATUS "version ${VERSION}: the ${count} host functions it records")
