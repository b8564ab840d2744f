# Runs the Windows host on a faulting test module with one of its faults chosen by TRIGGER, and
# requires the exit code EXIT, the first line on stderr HEADLINE (after any warnings), the last
# host calls after it ending with LAST_CALL, the transcript flushed up to LAST_LINE (default:
# LAST_CALL) and ending at a whole line, with PLACE a line of the report matching that regular
# expression (where the fault lies), and with WINE_PREFIX no copy of the module left in the
# prefix's temporary folder once another run has checked saves. The host must end on its own.
#
#   cmake -DWINE_RUN=<wine-run> -DWIN_HOST=<gamehost.exe> -DMODULE=<faulty.dll> -DTRIGGER=<n>
#         -DEXIT=<code> -DHEADLINE=<text> -DLAST_CALL=<text> -DWORK=<dir>
#         [-DTICKS=<n>] [-DOPTIONS=<more options, space-separated>] [-DLAST_LINE=<text>]
#         [-DPLACE=<regex>] [-DWINE_PREFIX=<dir>] -P ExpectCrash.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED TICKS)
  set(TICKS 1000)
endif()
if(NOT DEFINED LAST_LINE)
  set(LAST_LINE "${LAST_CALL}")
endif()
separate_arguments(options UNIX_COMMAND "${OPTIONS}")
get_filename_component(module_file ${MODULE} NAME)
get_filename_component(module_name ${MODULE} NAME_WE)
file(MAKE_DIRECTORY ${WORK})
set(scenario ${WORK}/faulty.toml)
set(trace ${WORK}/faulty.trace)
file(REMOVE ${trace})
file(WRITE ${scenario} "name = \"faulty\"\nticks = ${TICKS}\n[world]\ntriggers = [${TRIGGER}]\n"
                       "[[group]]\nname = \"Player0\"\n[[group.units]]\ntype = \"Foot\"\ncount = 3\n")
# The temporary folder of the prefix's user (not searched below: the prefix links the home).
set(temp_folders ${WINE_PREFIX}/drive_c/users/*/Temp/gamehost-check-saves-*)
execute_process(
  COMMAND ${WINE_RUN} ${WIN_HOST} run Z:${MODULE} --scenario Z:${scenario} --trace Z:${trace}
          --call-limit ${CALL_LIMIT} ${options}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
string(REPLACE "\r\n" "\n" err "${err}")
string(REPLACE "Z:${MODULE}" "${module_name}" err "${err}")
string(REGEX MATCHALL "[^\n]+" all "${err}")
set(lines "")
set(calls "")
foreach(line IN LISTS all)
  if(line MATCHES "^  ")
    list(APPEND calls "${line}")
  endif()
  if(NOT line MATCHES "^gamehost: warning: ")
    list(APPEND lines "${line}")
  endif()
endforeach()
list(LENGTH lines count)
list(LENGTH calls callCount)
if(count LESS 3 OR callCount EQUAL 0)
  message(FATAL_ERROR "expected a report on stderr, got exit code ${result} and:\n${err}")
endif()
list(GET lines 0 headline)
list(GET lines 1 callsHeading)
list(GET calls -1 lastReported)
if(NOT result EQUAL EXIT OR NOT headline STREQUAL HEADLINE OR
   NOT callsHeading MATCHES "^gamehost: its last host calls, oldest first" OR
   NOT lastReported STREQUAL "  ${LAST_CALL}")
  message(FATAL_ERROR "expected exit code ${EXIT}, the line\n  ${HEADLINE}\nand the last call\n"
                      "  ${LAST_CALL}\ngot exit code ${result} and\n${err}")
endif()
if(DEFINED PLACE)
  set(placed FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "${PLACE}")
      set(placed TRUE)
    endif()
  endforeach()
  if(NOT placed)
    message(FATAL_ERROR "no line of the report matches\n  ${PLACE}\n${err}")
  endif()
endif()
file(READ ${trace} traced)
if(NOT traced MATCHES "\n$")
  message(FATAL_ERROR "the transcript does not end at a whole line")
endif()
file(STRINGS ${trace} traced)
list(GET traced -1 lastTraced)
if(NOT lastTraced STREQUAL LAST_LINE)
  message(FATAL_ERROR "the transcript ends with\n  ${lastTraced}\nnot\n  ${LAST_LINE}")
endif()
if(DEFINED WINE_PREFIX)
  # Windows keeps a loaded module's file: the copy of a run that crashed in it stays until the
  # next run that checks saves, which removes it.
  execute_process(
    COMMAND ${WINE_RUN} ${WIN_HOST} run Z:${MODULE} --scenario Z:${scenario} --ticks 1
            --check-saves 1
    RESULT_VARIABLE sweep OUTPUT_QUIET ERROR_QUIET TIMEOUT 60)
  file(GLOB left ${temp_folders})
  if(left)
    message(FATAL_ERROR "left behind: ${left}")
  endif()
endif()
message(STATUS "${headline}")
