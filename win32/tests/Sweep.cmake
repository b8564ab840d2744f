# The Windows host's sweep against the Linux host's: mission7's default over seeds and two
# difficulties must give the same table, CSV and picture, byte for byte; two shares merged under
# wine give the whole; and the faulty module's crashes are rows, the sweep going on.
#
#   cmake -DNATIVE_HOST=<gamehost> -DNATIVE_MODULE=<mission7.so> -DWINE_RUN=<wine-run>
#         -DWIN_HOST=<gamehost.exe> -DWIN_MODULE=<mission7.dll> -DFAULTY=<faulty.dll>
#         -DSCENARIO=<default.toml> -DWORK=<dir> -P Sweep.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(grid --vary world.seed=1..6 --vary world.difficulty=0,2)

function(must_be_alike what a b)
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "${what} differ:\n--- Linux\n${a}\n--- Windows\n${b}")
  endif()
endfunction()

execute_process(
  COMMAND ${NATIVE_HOST} sweep ${NATIVE_MODULE} ${SCENARIO} ${grid} -j 2
          --csv ${WORK}/linux.csv --picture ${WORK}/linux.svg
  RESULT_VARIABLE linux_result OUTPUT_VARIABLE linux_out ERROR_VARIABLE linux_err)
if(NOT linux_result EQUAL 0)
  message(FATAL_ERROR "the Linux sweep ended with ${linux_result}: ${linux_err}")
endif()
execute_process(
  COMMAND ${WINE_RUN} ${WIN_HOST} sweep Z:${WIN_MODULE} Z:${SCENARIO} ${grid} -j 2
          --csv Z:${WORK}/win.csv --picture Z:${WORK}/win.svg
  RESULT_VARIABLE win_result OUTPUT_VARIABLE win_out ERROR_VARIABLE win_err TIMEOUT 300)
string(REPLACE "\r\n" "\n" win_out "${win_out}")
if(NOT win_result EQUAL 0)
  message(FATAL_ERROR "the Windows sweep ended with ${win_result}: ${win_out}${win_err}")
endif()
must_be_alike("the tables" "${linux_out}" "${win_out}")
file(READ ${WORK}/linux.csv linux_csv)
file(READ ${WORK}/win.csv win_csv)
must_be_alike("the CSV files" "${linux_csv}" "${win_csv}")
file(READ ${WORK}/linux.svg linux_svg)
file(READ ${WORK}/win.svg win_svg)
must_be_alike("the pictures" "${linux_svg}" "${win_svg}")

foreach(k 1 2)
  execute_process(
    COMMAND ${WINE_RUN} ${WIN_HOST} sweep Z:${WIN_MODULE} Z:${SCENARIO} ${grid} -j 2
            --shard ${k}/2 --csv Z:${WORK}/share${k}.csv
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err TIMEOUT 300)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "share ${k} of 2 ended with ${result}: ${err}")
  endif()
endforeach()
execute_process(
  COMMAND ${WINE_RUN} ${WIN_HOST} sweep --merge Z:${WORK}/share2.csv Z:${WORK}/share1.csv
  RESULT_VARIABLE result OUTPUT_VARIABLE merged ERROR_VARIABLE err TIMEOUT 120)
string(REPLACE "\r\n" "\n" merged "${merged}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the merge ended with ${result}: ${err}")
endif()
must_be_alike("the whole and the merged shares" "${linux_out}" "${merged}")

# Trigger 201: a null write at game time 150, in every game of the grid.
file(WRITE ${WORK}/faulty.toml
     "ticks = 300\n[world]\ntriggers = [201]\n[[group]]\nname = \"Player0\"\n")
execute_process(
  COMMAND ${WINE_RUN} ${WIN_HOST} sweep Z:${FAULTY} Z:${WORK}/faulty.toml
          --vary world.difficulty=0..2 -j 2 --csv Z:${WORK}/faulty.csv
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
string(REPLACE "\r\n" "\n" out "${out}")
file(STRINGS ${WORK}/faulty.csv rows REGEX ",crash,,,,,5$")
list(LENGTH rows crashes)
if(NOT result EQUAL 5 OR NOT crashes EQUAL 3 OR NOT out MATCHES "in all: 3 games, 0 victories, 0 defeats, 0 no outcome, 3 crashes, 0 hangs")
  message(FATAL_ERROR "expected three crash rows and exit code 5, got ${result}:\n${out}${err}")
endif()
message(STATUS "${win_out}")
