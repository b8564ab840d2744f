# Runs the Windows host with --check-saves on a test module and requires exit code EXIT and the
# line EXPECT in its report: a module that registers all it keeps, and draws the runtime's random
# numbers, plays on alike after each save; one that forgets a variable is found.
#
#   cmake -DWINE_RUN=<wine-run> -DWIN_HOST=<gamehost.exe> -DMODULE=<x.dll> -DEXIT=<code>
#         -DEXPECT=<text> -DWORK=<dir> -P CheckSaves.cmake
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${WORK})
set(scenario ${WORK}/saves.toml)
file(WRITE ${scenario} "name = \"saves\"\nticks = 40\n"
                       "[[group]]\nname = \"Player0\"\n[[group.units]]\ntype = \"Foot\"\ncount = 3\n")
execute_process(
  COMMAND ${WINE_RUN} ${WIN_HOST} run Z:${MODULE} --scenario Z:${scenario} --check-saves 10
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
string(REPLACE "\r\n" "\n" out "${out}")
string(FIND "${out}" "${EXPECT}" at)
if(NOT result EQUAL EXIT OR at EQUAL -1)
  message(FATAL_ERROR "expected exit code ${EXIT} and\n${EXPECT}\ngot exit code ${result} and\n"
                      "${out}${err}")
endif()
message(STATUS "${EXPECT}")
