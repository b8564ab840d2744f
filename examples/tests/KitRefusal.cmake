# A module built through the kit that imports a host function the host lacks, as a module built
# against a newer kit does: the kit's gamehost refuses it at load with one line that names the
# function, and exit code 1.
#
#   cmake -DPREFIX=<kit> -DWORK=<dir> -DGENERATOR=<generator> -P KitRefusal.cmake
#   cmake -DPREFIX=<kit> -DWORK=<dir> -DGENERATOR=<generator> -DWINE_RUN=<wine-run>
#         -P KitRefusal.cmake                                    # the Windows build, under wine
#
# A Windows module links only against functions of the import library, so there the newer kit is
# a copy of the kit with one more header, whose function the import library made from the headers
# has.
include(${CMAKE_CURRENT_LIST_DIR}/KitSteps.cmake)

set(scenario ${PREFIX}/share/mission-addon/examples/hello/hello.toml)
if(WINE_RUN)
  set(newer ${WORK}/newer-kit)
  file(REMOVE_RECURSE ${newer})
  file(COPY ${PREFIX}/ DESTINATION ${newer} PATTERN win32 EXCLUDE)
  file(WRITE ${newer}/include/mission-addon/host_newer.h
    "#include \"host_api.h\"\nHOSTFN void HOSTCALL SummonReinforcements(int32_t count);\n")
  kit_build(${CMAKE_CURRENT_LIST_DIR}/lacking ${WORK}/build
    -DCMAKE_TOOLCHAIN_FILE=${newer}/share/mission-addon/toolchain-mingw-i686.cmake)
  set(module Z:${WORK}/build/lacking.dll)
  set(host ${PREFIX}/bin/gamehost.exe)
  set(scenario Z:${scenario})
else()
  kit_build(${CMAKE_CURRENT_LIST_DIR}/lacking ${WORK}/build -DCMAKE_PREFIX_PATH=${PREFIX})
  # A relative path, as an author types it (the loader's message then starts with no "/").
  file(RELATIVE_PATH module ${CMAKE_CURRENT_BINARY_DIR} ${WORK}/build/lacking.so)
  set(host ${PREFIX}/bin/gamehost)
endif()
kit_play(run ${host} run ${module} --scenario ${scenario})
set(expected "gamehost: ${module}: not a loadable module: it needs the host function SummonReinforcements, which this host lacks\n")
if(NOT run_RESULT EQUAL 1 OR NOT run_ERR STREQUAL expected)
  kit_fail("exit ${run_RESULT}, and on stderr:\n${run_ERR}\nnot exit 1 and:\n${expected}")
endif()
