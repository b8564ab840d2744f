# Plays one scenario against the Linux and the Windows build of a module and requires the two
# transcripts to be identical, line for line, and the two reports of the run to agree.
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

execute_process(
  COMMAND ${NATIVE_HOST} run ${NATIVE_MODULE} --scenario ${SCENARIO} --trace ${native_trace}
  RESULT_VARIABLE native_result OUTPUT_VARIABLE native_out ERROR_VARIABLE native_err)
# Wine maps the whole file system to drive Z:.
execute_process(
  COMMAND ${WINE_RUN} ${WIN_HOST} run Z:${WIN_MODULE} --scenario Z:${SCENARIO}
          --trace Z:${win_trace}
  RESULT_VARIABLE win_result OUTPUT_VARIABLE win_out ERROR_VARIABLE win_err TIMEOUT 300)
if(NOT native_result EQUAL 0)
  message(FATAL_ERROR "the Linux host failed (${native_result}):\n${native_err}")
endif()
if(NOT win_result EQUAL 0)
  message(FATAL_ERROR "the Windows host failed under wine (${win_result}):\n${win_err}")
endif()

file(READ ${native_trace} native_text)
file(READ ${win_trace} win_text)
if(native_text STREQUAL "")
  message(FATAL_ERROR "the Linux transcript is empty")
endif()
# The files are compared whole; the lines are only split out to show where they differ.
file(STRINGS ${native_trace} native_lines)
file(STRINGS ${win_trace} win_lines)
list(LENGTH native_lines native_count)
list(LENGTH win_lines win_count)
if(NOT native_text STREQUAL win_text)
  set(differences 0)
  set(report "")
  set(n 0)
  foreach(a b IN ZIP_LISTS native_lines win_lines)
    math(EXPR n "${n} + 1")
    if(NOT a STREQUAL b)
      math(EXPR differences "${differences} + 1")
      if(differences LESS_EQUAL 5)
        string(APPEND report "  line ${n}:\n    Linux:   ${a}\n    Windows: ${b}\n")
      endif()
    endif()
  endforeach()
  message(FATAL_ERROR "transcripts differ in ${differences} of ${native_count} (Linux) and "
                      "${win_count} (Windows) lines (or in line ends):\n${report}")
endif()

# The report names the scenario by its path when the scenario has no name.
string(REPLACE "\r\n" "\n" win_out "${win_out}")
string(REPLACE "Z:${SCENARIO}" "${SCENARIO}" win_out "${win_out}")
if(NOT native_out STREQUAL win_out)
  message(FATAL_ERROR "the reports of the run differ:\nLinux:\n${native_out}\nWindows:\n${win_out}")
endif()
message(STATUS "${native_count} transcript lines identical")
