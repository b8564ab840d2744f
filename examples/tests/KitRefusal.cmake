# A module built through the kit that imports a host function the host lacks: the kit's
# gamehost refuses it at load with one line that names the function, and exit code 1.
#
#   cmake -DPREFIX=<kit> -DWORK=<dir> -DGENERATOR=<generator> -P KitRefusal.cmake
include(${CMAKE_CURRENT_LIST_DIR}/KitSteps.cmake)

kit_build(${CMAKE_CURRENT_LIST_DIR}/lacking ${WORK}/build -DCMAKE_PREFIX_PATH=${PREFIX})
set(module ${WORK}/build/lacking.so)
kit_play(run ${PREFIX}/bin/gamehost ${module}
  --scenario ${PREFIX}/share/mission-addon/examples/hello/hello.toml)
set(expected "gamehost: ${module}: not a loadable module: it needs the host function SummonReinforcements, which this host lacks\n")
if(NOT run_RESULT EQUAL 1 OR NOT run_ERR STREQUAL expected)
  message(FATAL_ERROR "exit ${run_RESULT}, and on stderr:\n${run_ERR}\nnot exit 1 and:\n${expected}")
endif()
