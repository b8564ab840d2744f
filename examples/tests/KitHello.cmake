# Builds the example that the kit in PREFIX holds as an outside project, checks the module file's
# boundary, and plays the example's scenario in the kit's gamehost to its outcome.
#
#   cmake -DPREFIX=<kit> -DWORK=<dir> -DGENERATOR=<generator> -DIMPORTS=<a,b,...>
#         -DPLATFORM=linux -DNM=<nm> -DSYMBOL_CHECK=<check_module_symbols.cmake>
#         -P KitHello.cmake
#   cmake -DPREFIX=<kit> -DWORK=<dir> -DGENERATOR=<generator> -DIMPORTS=<a,b,...>
#         -DPLATFORM=windows -DWINE_RUN=<wine-run> -DOBJDUMP=<objdump>
#         -DWIN32_TESTS=<win32/tests> -DNATIVE_HOST=<Linux gamehost> -P KitHello.cmake
#
# IMPORTS are the host functions that the module file must import, and no others.
#
# On Linux every game saved on the way is loaded into a fresh module and played on (--check-saves):
# it must not greet again, for its flag is a saved variable. On Windows the DLL is built a second time from a copy of
# the kit without the import library, and the transcript must equal that of the same example
# built for Linux against the same kit and played in the Linux host.
include(${CMAKE_CURRENT_LIST_DIR}/KitSteps.cmake)

set(example ${PREFIX}/share/mission-addon/examples/hello)
set(scenario ${example}/hello.toml)

if(PLATFORM STREQUAL "linux")
  kit_build(${example} ${WORK}/build -DCMAKE_PREFIX_PATH=${PREFIX})
  set(module ${WORK}/build/hello.so)
  set(host ${PREFIX}/bin/gamehost)
  if(NOT EXISTS ${module})
    kit_fail("the example's build made no hello.so")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DNM=${NM} -DMODULE=${module} -DEXPORTS=OnInit,ProcessScenary
            -DIMPORTS=${IMPORTS} -P ${SYMBOL_CHECK}
    RESULT_VARIABLE r OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT r EQUAL 0)
    kit_fail("hello.so has the wrong symbols:\n${out}${err}")
  endif()
elseif(PLATFORM STREQUAL "windows")
  # The toolchain file of the kit finds the kit: no prefix path is given.
  kit_build(${example} ${WORK}/build
    -DCMAKE_TOOLCHAIN_FILE=${PREFIX}/share/mission-addon/toolchain-mingw-i686.cmake)
  set(module ${WORK}/build/hello.dll)
  set(host ${PREFIX}/bin/gamehost.exe)
  if(NOT EXISTS ${module})
    kit_fail("the example's build made no hello.dll")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP} -DMODULE=${module} -DIMPORTS=${IMPORTS}
            -DHOST_DEF=${PREFIX}/lib/mission-addon/win32/gamehost.def
            -P ${WIN32_TESTS}/ModuleTables.cmake
    RESULT_VARIABLE r OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT r EQUAL 0)
    kit_fail("hello.dll has the wrong tables:\n${out}${err}")
  endif()
  # A kit without the import library (the Linux build's) has dlltool make one from its headers.
  set(bare ${WORK}/kit-without-import-library)
  file(REMOVE_RECURSE ${bare})
  file(COPY ${PREFIX}/ DESTINATION ${bare} PATTERN win32 EXCLUDE)
  kit_build(${bare}/share/mission-addon/examples/hello ${WORK}/build-bare
    -DCMAKE_TOOLCHAIN_FILE=${bare}/share/mission-addon/toolchain-mingw-i686.cmake)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP} -DMODULE=${WORK}/build-bare/hello.dll
            -DIMPORTS=${IMPORTS} -DHOST_DEF=${PREFIX}/lib/mission-addon/win32/gamehost.def
            -P ${WIN32_TESTS}/ModuleTables.cmake
    RESULT_VARIABLE r OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT r EQUAL 0 OR NOT EXISTS ${WORK}/build-bare/gamehost-imports/libgamehost-imports.a)
    kit_fail("hello.dll from a kit without the import library is wrong:\n${out}${err}")
  endif()
  # Wine maps the whole file system to drive Z:.
  set(module Z:${module})
  set(scenario Z:${scenario})
else()
  kit_fail("PLATFORM must be linux or windows, not '${PLATFORM}'")
endif()

kit_play(run ${host} run ${module} --scenario ${scenario})
if(NOT run_RESULT EQUAL 0 OR NOT run_ERR STREQUAL "")
  kit_fail("playing the example failed (${run_RESULT}):\n${run_OUT}${run_ERR}")
endif()
kit_expect_line("the example" "${run_OUT}" "${KIT_HELLO_GREETING}")
kit_expect_line("the example" "${run_OUT}" "${KIT_HELLO_RESULT}")
kit_expect_line("the example" "${run_OUT}" "${KIT_HELLO_EXPECTATIONS}")

# gamehost test, as the guide shows it: the scenario's [expect] holds.
kit_play(test ${host} test ${module} ${scenario})
if(NOT test_RESULT EQUAL 0)
  kit_fail("gamehost test of the example failed (${test_RESULT}):\n${test_OUT}${test_ERR}")
endif()
kit_expect_line("gamehost test of the example" "${test_OUT}"
                "1 passed, 0 failed, 0 crashed, 0 hung, 0 errors")

if(PLATFORM STREQUAL "linux")
  # Every game saved on the way, loaded into a fresh module, plays on like the unbroken one: the
  # greeting's flag comes back with the save, so no loaded game greets again.
  kit_play(saves ${host} run ${module} --scenario ${scenario} --check-saves 50)
  if(NOT saves_RESULT EQUAL 0 OR NOT saves_OUT MATCHES "\nsaves: [0-9]+ checks")
    kit_fail("a saved game of the example plays on differently (${saves_RESULT}):\n${saves_OUT}${saves_ERR}")
  endif()
else()
  kit_build(${example} ${WORK}/build-linux -DCMAKE_PREFIX_PATH=${PREFIX})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DNATIVE_HOST=${NATIVE_HOST}
            -DNATIVE_MODULE=${WORK}/build-linux/hello.so -DWINE_RUN=${WINE_RUN}
            -DWIN_HOST=${host} -DWIN_MODULE=${WORK}/build/hello.dll
            -DSCENARIO=${example}/hello.toml -DWORK=${WORK}/transcripts
            -P ${WIN32_TESTS}/CompareTranscripts.cmake
    RESULT_VARIABLE r OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT r EQUAL 0)
    kit_fail("the Windows and the Linux example play differently:\n${out}${err}")
  endif()
endif()
message(STATUS "${module}: ${KIT_HELLO_RESULT}")
