# Runs the Windows host's suite runner on the faulty test module over three scenarios (one that
# plays to its end, one that faults, one that hangs) with two jobs, each scenario in a process
# of its own: the table must hold all three rows in order, the crash and the hang with the line
# gamehost run gives, the summary, and the hang's exit code.
#
#   cmake -DWINE_RUN=<wine-run> -DWIN_HOST=<gamehost.exe> -DMODULE=<faulty.dll> -DWORK=<dir>
#         -P Suite.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/suite)
set(army "[[group]]\nname = \"Player0\"\n[[group.units]]\ntype = \"Foot\"\ncount = 3\n")
file(WRITE ${WORK}/suite/a_plays.toml "ticks = 300\n${army}[expect]\noutcome = \"none\"\n")
file(WRITE ${WORK}/suite/b_crashes.toml "ticks = 300\n[world]\ntriggers = [201]\n${army}")
file(WRITE ${WORK}/suite/c_hangs.toml "ticks = 300\n[world]\ntriggers = [205]\n${army}")
execute_process(
  COMMAND ${WINE_RUN} ${WIN_HOST} test Z:${MODULE} Z:${WORK}/suite -j 2 --call-limit 1
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
string(REPLACE "\r\n" "\n" out "${out}")
string(REPLACE "Z:${MODULE}" "faulty" out "${out}")
set(at_150 "in ProcessScenary at tick 151, game time 150")
set(expected
  "^result +scenario +what happened\n"
  "PASS +[^\n]*a_plays.toml +no outcome after tick 300[^\n]*\n"
  "( +warning: [^\n]*\n)*"
  "CRASH +[^\n]*b_crashes.toml *\n"
  " +gamehost: module faulty crashed ${at_150}: access violation \\(exception 0xC0000005\\)\n"
  "HANG +[^\n]*c_hangs.toml *\n"
  " +gamehost: module faulty did not return from ProcessScenary at tick 151, game time 150 "
  "within 1 second \\(--call-limit\\)\n"
  "1 passed, 0 failed, 1 crashed, 1 hung, 0 errors\n$")
string(JOIN "" expected ${expected})
if(NOT result EQUAL 6 OR NOT out MATCHES "${expected}")
  message(FATAL_ERROR "expected exit code 6 and the rows\n${expected}\ngot exit code ${result}, "
                      "stdout\n${out}\nstderr\n${err}")
endif()
message(STATUS "${out}")
