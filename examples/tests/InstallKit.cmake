# Installs the kit of the build BUILD into PREFIX, afresh, with a plain `cmake --install`, and
# checks that the files an outside project needs are there (REQUIRED, relative to PREFIX).
#
#   cmake -DBUILD=<build> -DPREFIX=<dir> "-DREQUIRED=<file;...>" -P InstallKit.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} failed:\n${out}${err}")
endif()
set(missing "")
foreach(file IN LISTS REQUIRED)
  if(NOT EXISTS ${PREFIX}/${file})
    list(APPEND missing ${file})
  endif()
endforeach()
if(missing)
  file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
  list(JOIN missing " " missing)
  list(JOIN installed "\n  " installed)
  message(FATAL_ERROR "the kit lacks ${missing}; it holds:\n  ${installed}")
endif()
