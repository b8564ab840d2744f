# Plays one scenario against the Linux and the Windows build of a module with --viewer, and
# requires the two pages to be one file but for the times of the module's calls, which are the
# clock's.
#
#   cmake -DNATIVE_HOST=<gamehost> -DNATIVE_MODULE=<x.so> -DWINE_RUN=<wine-run>
#         -DWIN_HOST=<gamehost.exe> -DWIN_MODULE=<x.dll> -DSCENARIO=<file.toml> -DWORK=<dir>
#         -P CompareViewer.cmake
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${WORK})
set(linux_page ${WORK}/linux.html)
set(windows_page ${WORK}/windows.html)
file(REMOVE ${linux_page} ${windows_page})
execute_process(
  COMMAND ${NATIVE_HOST} run ${NATIVE_MODULE} --scenario ${SCENARIO} --viewer ${linux_page}
  RESULT_VARIABLE native_result ERROR_VARIABLE native_err OUTPUT_QUIET)
# Wine maps the whole file system to drive Z:.
execute_process(
  COMMAND ${WINE_RUN} ${WIN_HOST} run Z:${WIN_MODULE} --scenario Z:${SCENARIO}
          --viewer Z:${windows_page}
  RESULT_VARIABLE win_result ERROR_VARIABLE win_err OUTPUT_QUIET TIMEOUT 300)
if(NOT native_result EQUAL 0)
  message(FATAL_ERROR "the Linux host failed (${native_result}):\n${native_err}")
endif()
if(NOT win_result EQUAL 0)
  message(FATAL_ERROR "the Windows host failed under wine (${win_result}):\n${win_err}")
endif()

set(times "\"cost\":\\[[-0-9,]*\\],\"slowest\":\\[[][0-9,]*\\]")
foreach(side linux windows)
  file(READ ${${side}_page} page)
  string(REGEX MATCH "${times}" found "${page}")
  if(NOT found)
    message(FATAL_ERROR "${${side}_page}: no times of the module's calls")
  endif()
  string(REGEX REPLACE "${times}" "" ${side} "${page}")
endforeach()
string(LENGTH "${linux}" size)
if(size LESS 10000)
  message(FATAL_ERROR "${linux_page}: only ${size} bytes")
endif()
if(NOT linux STREQUAL windows)
  message(FATAL_ERROR "the pages differ beyond the times of the calls: compare ${linux_page} "
                      "and ${windows_page}")
endif()
message(STATUS "one page of ${size} bytes besides the times")
