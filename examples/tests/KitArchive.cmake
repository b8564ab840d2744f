# Makes the kit archive with CPack into WORK and requires it to hold exactly the files that
# `cmake --install` put into PREFIX, below one top folder named after the kit and its version.
#
#   cmake -DCPACK=<cpack> -DCONFIG=<CPackKitConfig.cmake> -DPREFIX=<installed kit> -DWORK=<dir>
#         -P KitArchive.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/unpacked)
execute_process(COMMAND ${CPACK} --config ${CONFIG} -B ${WORK}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB archives ${WORK}/mission-addon-kit-*)
list(FILTER archives INCLUDE REGEX "\\.(zip|tar\\.gz)$")
list(LENGTH archives count)
if(NOT result EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} kit archives (${result}):\n${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${archives} WORKING_DIRECTORY ${WORK}/unpacked
  RESULT_VARIABLE result)
get_filename_component(name ${archives} NAME)
string(REGEX REPLACE "\\.(zip|tar\\.gz)$" "" top ${name})
if(NOT result EQUAL 0 OR NOT IS_DIRECTORY ${WORK}/unpacked/${top})
  message(FATAL_ERROR "${name} does not unpack into the folder ${top}")
endif()
file(GLOB_RECURSE packed RELATIVE ${WORK}/unpacked/${top} ${WORK}/unpacked/${top}/*)
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT packed)
list(SORT installed)
if(NOT packed STREQUAL installed)
  list(JOIN packed "\n  " packed)
  list(JOIN installed "\n  " installed)
  message(FATAL_ERROR "${name} holds:\n  ${packed}\nbut the installed kit:\n  ${installed}")
endif()
list(LENGTH packed count)
message(STATUS "${name}: the ${count} files of the installed kit")
