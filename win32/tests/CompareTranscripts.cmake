# Plays one scenario against the Linux and the Windows build of a module and requires the two
# transcripts to be identical, line for line, the two reports of the run to agree, and the two
# pictures and timelines of the run to be the same files.
#
#   cmake -DNATIVE_HOST=<gamehost> -DNATIVE_MODULE=<x.so> -DWINE_RUN=<wine-run>
#         -DWIN_HOST=<gamehost.exe> -DWIN_MODULE=<x.dll> -DSCENARIO=<file.toml> -DWORK=<dir>
#         -P CompareTranscripts.cmake
cmake_minimum_required(VERSION 3.25)
foreach(file NATIVE_HOST NATIVE_MODULE)
  if(NOT EXISTS ${${file}})
    message(FATAL_ERROR "${${file}} is missing: build the native preset first "
                        "(cmake --preset native && cmake --build --preset native)")
  endif()
endforeach()
file(MAKE_DIRECTORY ${WORK})
set(native_trace ${WORK}/linux.trace)
set(win_trace ${WORK}/windows.trace)
file(REMOVE ${native_trace} ${win_trace})
foreach(side linux windows)
  foreach(kind svg csv)
    set(${side}_${kind} ${WORK}/${side}.${kind})
    file(REMOVE ${${side}_${kind}})
  endforeach()
endforeach()

execute_process(
  COMMAND ${NATIVE_HOST} run ${NATIVE_MODULE} --scenario ${SCENARIO} --trace ${native_trace}
          --picture ${linux_svg} --timeline ${linux_csv}
  RESULT_VARIABLE native_result OUTPUT_VARIABLE native_out ERROR_VARIABLE native_err)
# Wine maps the whole file system to drive Z:.
execute_process(
  COMMAND ${WINE_RUN} ${WIN_HOST} run Z:${WIN_MODULE} --scenario Z:${SCENARIO}
          --trace Z:${win_trace} --picture Z:${windows_svg} --timeline Z:${windows_csv}
  RESULT_VARIABLE win_result OUTPUT_VARIABLE win_out ERROR_VARIABLE win_err TIMEOUT 300)
if(NOT native_result EQUAL 0)
  message(FATAL_ERROR "the Linux host failed (${native_result}):\n${native_err}")
endif()
if(NOT win_result EQUAL 0)
  message(FATAL_ERROR "the Windows host failed under wine (${win_result}):\n${win_err}")
endif()

file(SIZE ${native_trace} native_size)
if(native_size EQUAL 0)
  message(FATAL_ERROR "the Linux transcript is empty")
endif()
# The files are compared byte for byte (reading 26 MB transcripts into CMake lists took seconds);
# only when they differ is the first differing line looked up, with cmp and sed.
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${native_trace} ${win_trace}
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  execute_process(COMMAND cmp ${native_trace} ${win_trace} OUTPUT_VARIABLE where
                  ERROR_VARIABLE where)
  set(report "${where}")
  if(where MATCHES "line ([0-9]+)")
    set(line ${CMAKE_MATCH_1})
    math(EXPR from "${line} - 3")
    if(from LESS 1)
      set(from 1)
    endif()
    math(EXPR to "${line} + 3")
    foreach(side native win)
      execute_process(COMMAND sed -n "${from},${to}p" ${${side}_trace} OUTPUT_VARIABLE context)
      string(APPEND report "${side} lines ${from} to ${to}:\n${context}")
    endforeach()
  endif()
  message(FATAL_ERROR "the Linux and the Windows transcripts differ: ${report}")
endif()

# The report names the scenario by its path when the scenario has no name.
string(REPLACE "\r\n" "\n" win_out "${win_out}")
string(REPLACE "Z:${SCENARIO}" "${SCENARIO}" win_out "${win_out}")
if(NOT native_out STREQUAL win_out)
  message(FATAL_ERROR "the reports of the run differ:\nLinux:\n${native_out}\nWindows:\n${win_out}")
endif()
foreach(kind svg csv)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${linux_${kind}} ${windows_${kind}}
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "the Linux and the Windows ${kind} files of the run differ: "
                        "${linux_${kind}} ${windows_${kind}}")
  endif()
endforeach()
message(STATUS "transcripts identical (${native_size} bytes), pictures and timelines too")
