# Runs the Windows host on the faulty test module with one of its faults chosen by TRIGGER, and
# requires the exit code EXIT, the first line on stderr HEADLINE, the last host calls after it,
# and the transcript flushed up to the last of them (LAST_CALL). The host must end on its own.
#
#   cmake -DWINE_RUN=<wine-run> -DWIN_HOST=<gamehost.exe> -DMODULE=<faulty.dll> -DTRIGGER=<n>
#         -DEXIT=<code> -DHEADLINE=<text> -DLAST_CALL=<text> -DWORK=<dir> -P ExpectCrash.cmake
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${WORK})
set(scenario ${WORK}/faulty.toml)
set(trace ${WORK}/faulty.trace)
file(REMOVE ${trace})
file(WRITE ${scenario} "name = \"faulty\"\nticks = 1000\n[world]\ntriggers = [${TRIGGER}]\n"
                       "[[group]]\nname = \"Player0\"\n[[group.units]]\ntype = \"Foot\"\ncount = 3\n")
execute_process(
  COMMAND ${WINE_RUN} ${WIN_HOST} run Z:${MODULE} --scenario Z:${scenario} --trace Z:${trace}
          --call-limit ${CALL_LIMIT}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
string(REPLACE "\r\n" "\n" err "${err}")
string(REPLACE "Z:${MODULE}" "faulty" err "${err}")
string(REGEX MATCHALL "[^\n]+" lines "${err}")
list(LENGTH lines count)
if(count LESS 3)
  message(FATAL_ERROR "expected a report on stderr, got exit code ${result} and:\n${err}")
endif()
list(GET lines 0 headline)
list(GET lines 1 callsHeading)
list(GET lines -1 lastReported)
if(NOT result EQUAL EXIT OR NOT headline STREQUAL HEADLINE OR
   NOT callsHeading MATCHES "^gamehost: its last host calls, oldest first" OR
   NOT lastReported STREQUAL "  ${LAST_CALL}")
  message(FATAL_ERROR "expected exit code ${EXIT}, the line\n  ${HEADLINE}\nand the last call\n"
                      "  ${LAST_CALL}\ngot exit code ${result} and\n${err}")
endif()
file(STRINGS ${trace} traced)
list(GET traced -1 lastTraced)
if(NOT lastTraced STREQUAL LAST_CALL)
  message(FATAL_ERROR "the transcript ends with\n  ${lastTraced}\nnot\n  ${LAST_CALL}")
endif()
message(STATUS "${headline}")
