# Runs the Windows host on the unruly test module with one broken duty chosen by TRIGGER (0:
# none), with and without --strict and the extra options ARGS, and requires: without --strict,
# exit code 0 and no duty warning unless ALWAYS is set; with it, exit code EXIT and, when WARNING
# is given, that one duty warning on stderr (with "the longest N" for the longest tick), else none.
#
#   cmake -DWINE_RUN=<wine-run> -DWIN_HOST=<gamehost.exe> -DMODULE=<unruly.dll> -DTRIGGER=<n>
#         -DEXIT=<code> [-DWARNING=<regex>] [-DALWAYS=ON] [-DARGS=<a;b>] -DWORK=<dir>
#         -P ExpectDuties.cmake
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${WORK})
set(scenario ${WORK}/unruly.toml)
file(WRITE ${scenario} "name = \"unruly\"\nticks = 10\n[world]\ntriggers = [${TRIGGER}]\n"
                       "[[group]]\nname = \"Player0\"\n[[group.units]]\ntype = \"Foot\"\ncount = 3\n")
set(duty "gamehost: warning: the module [^\n]*: first at (tick [0-9]+|load), in [A-Za-z]+")

function(play prefix)
  execute_process(
    COMMAND ${WINE_RUN} ${WIN_HOST} run Z:${MODULE} --scenario Z:${scenario} ${ARGS} ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  string(REPLACE "\r\n" "\n" out "${out}")
  string(REPLACE "\r\n" "\n" err "${err}")
  string(REGEX MATCHALL "${duty}" warnings "${err}")
  set(${prefix}_RESULT ${result} PARENT_SCOPE)
  set(${prefix}_REPORT "${out}${err}" PARENT_SCOPE)
  set(${prefix}_WARNINGS "${warnings}" PARENT_SCOPE)
endfunction()

play(plain)
if(NOT plain_RESULT EQUAL 0 OR (NOT ALWAYS AND plain_WARNINGS))
  message(FATAL_ERROR "without --strict: exit code ${plain_RESULT} and\n${plain_REPORT}")
endif()
play(strict --strict)
list(LENGTH strict_WARNINGS count)
if(NOT strict_RESULT EQUAL EXIT OR (WARNING AND NOT count EQUAL 1) OR (NOT WARNING AND count))
  message(FATAL_ERROR "with --strict: expected exit code ${EXIT} and ${WARNING}\n"
                      "got exit code ${strict_RESULT} and\n${strict_REPORT}")
endif()
string(REGEX REPLACE "the longest [0-9]+" "the longest N" got "${strict_WARNINGS}")
if(WARNING AND NOT got STREQUAL "gamehost: warning: ${WARNING}")
  message(FATAL_ERROR "with --strict: expected the warning\n  ${WARNING}\ngot\n  ${strict_WARNINGS}")
endif()
message(STATUS "${strict_WARNINGS}")
