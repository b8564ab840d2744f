# Runs the Windows host on a file that it must refuse, and requires exit code 1 with one line on
# stderr that ends as EXPECT says (a crash or a silent load fails the test).
#
#   cmake -DWINE_RUN=<wine-run> -DWIN_HOST=<gamehost.exe> -DMODULE=<file, a Windows path>
#         -DSCENARIO=<file.toml> -DEXPECT=<text> -P ExpectRefusal.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(
  COMMAND ${WINE_RUN} ${WIN_HOST} run ${MODULE} --scenario Z:${SCENARIO}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
string(REPLACE "\r\n" "\n" err "${err}")
string(STRIP "${err}" err)
set(expected "gamehost: ${MODULE}: ${EXPECT}")
if(NOT result EQUAL 1 OR NOT err STREQUAL expected)
  message(FATAL_ERROR "expected exit code 1 and the line\n  ${expected}\n"
                      "got exit code ${result} and\n  ${err}")
endif()
message(STATUS "refused: ${err}")
