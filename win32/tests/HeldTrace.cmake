# The --trace file of the Windows host is held until the game starts: a refused run leaves an
# existing one as it was, and creates none; a run that plays empties a longer one first, so that
# it holds the very transcript a fresh file gets.
#
#   cmake -DWINE_RUN=<wine-run> -DWIN_HOST=<gamehost.exe> -DMODULE=<module.dll, a Windows path>
#         -DSCENARIO=<file.toml> -DWORK=<folder> -P HeldTrace.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(old "an older transcript, longer than the new one\n")
foreach(i RANGE 12)
  string(APPEND old "${old}")
endforeach()
file(WRITE ${WORK}/old.trace "${old}")

function(run name expected)
  execute_process(COMMAND ${WINE_RUN} ${WIN_HOST} run ${MODULE} --scenario Z:${SCENARIO} ${ARGN}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(NOT result EQUAL expected)
    message(FATAL_ERROR "${name}: exit code ${result}, not ${expected}:\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# Refused after the module loaded: a save check that the run cannot reach.
foreach(trace old absent)
  run("refused, ${trace} trace" 1 --ticks 10 --check-saves 100 --trace Z:${WORK}/${trace}.trace)
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "a refused run printed:\n${out}")
  endif()
endforeach()
file(READ ${WORK}/old.trace kept)
if(NOT kept STREQUAL old)
  message(FATAL_ERROR "the refused run changed the existing transcript")
endif()
if(EXISTS ${WORK}/absent.trace)
  message(FATAL_ERROR "the refused run left a transcript behind")
endif()

run("over the old one" 0 --ticks 5 --trace Z:${WORK}/old.trace)
run("to a fresh file" 0 --ticks 5 --trace Z:${WORK}/fresh.trace)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/old.trace ${WORK}/fresh.trace
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the transcript written over an older one differs from a fresh one")
endif()
message(STATUS "the held transcript kept, given up and written as it should")
