# Saves a game twice to the same file with the Windows host, then loads it: the second save must
# replace the first (the Windows runtime's rename does not replace a file).
#
#   cmake -DWINE_RUN=<wine-run> -DWIN_HOST=<gamehost.exe> -DMODULE=<module.dll, a Windows path>
#         -DSCENARIO=<file.toml> -DWORK=<folder> -P SaveTwice.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(save Z:${WORK}/game.save)
foreach(round first second)
  execute_process(
    COMMAND ${WINE_RUN} ${WIN_HOST} run ${MODULE} --scenario Z:${SCENARIO} --ticks 3
            --save-at 2 ${save}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the ${round} save failed (exit code ${result}):\n${err}")
  endif()
endforeach()
execute_process(
  COMMAND ${WINE_RUN} ${WIN_HOST} run ${MODULE} --scenario Z:${SCENARIO} --ticks 4 --load ${save}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT result EQUAL 0 OR NOT out MATCHES "going on from the game saved after tick 2")
  message(FATAL_ERROR "loading the save failed (exit code ${result}):\n${out}\n${err}")
endif()
message(STATUS "saved twice and loaded")
