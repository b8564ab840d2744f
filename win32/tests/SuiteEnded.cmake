# Runs the Windows host's suite runner on the misbehaving test module over a scenario whose
# [expect] the game would fail, where the module calls _exit(0) at game time 150: the row must be
# a crash with the line gamehost run gives, and the suite's exit code that of a crash, not the
# module's status.
#
#   cmake -DWINE_RUN=<wine-run> -DWIN_HOST=<gamehost.exe> -DMODULE=<misbehaving.dll> -DWORK=<dir>
#         -P SuiteEnded.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/ends.toml
  "ticks = 300\n[world]\ntriggers = [211]\n[[group]]\nname = \"Player0\"\n[[group.units]]\n"
  "type = \"Foot\"\ncount = 3\n[expect]\noutcome = \"victory\"\n")
execute_process(
  COMMAND ${WINE_RUN} ${WIN_HOST} test Z:${MODULE} Z:${WORK}/ends.toml
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
string(REPLACE "\r\n" "\n" out "${out}")
set(expected
  "^result +scenario +what happened\n"
  "CRASH +[^\n]*ends.toml *\n"
  " +gamehost: module misbehaving ended the process in ProcessScenary at tick 151, game time 150: "
  "it called _exit\\(\\) or the like, with status 0\n"
  "0 passed, 0 failed, 1 crashed, 0 hung, 0 errors\n$")
string(JOIN "" expected ${expected})
if(NOT result EQUAL 5 OR NOT out MATCHES "${expected}")
  message(FATAL_ERROR "expected exit code 5 and the rows\n${expected}\ngot exit code ${result}, "
                      "stdout\n${out}\nstderr\n${err}")
endif()
message(STATUS "${out}")
