# addon_module_contract_test() as an author uses it, in the project that the kit in PREFIX builds:
# the example's contract test passes in its CTest, and that of a module that prints in its tick
# fails with the warning that says so.
#
#   cmake -DPREFIX=<kit> -DWORK=<dir> -DGENERATOR=<generator> -DCTEST=<ctest> -DWATCHES=ON|OFF
#         -P KitContractTest.cmake
#
# WATCHES OFF: the kit's gamehost sees no output (the sanitizers' build), and says so instead.
include(${CMAKE_CURRENT_LIST_DIR}/KitSteps.cmake)

function(kit_ctest prefix build)
  execute_process(COMMAND ${CTEST} --test-dir ${build} -V
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
  set(${prefix}_RESULT ${result} PARENT_SCOPE)
  set(${prefix}_OUT "${out}${err}" PARENT_SCOPE)
endfunction()

kit_build(${PREFIX}/share/mission-addon/examples/hello ${WORK}/hello -DCMAKE_PREFIX_PATH=${PREFIX})
kit_ctest(hello ${WORK}/hello)
if(NOT hello_RESULT EQUAL 0 OR NOT hello_OUT MATCHES "hello\\.contract[ .]+Passed")
  kit_fail("the example's contract test did not pass (${hello_RESULT}):\n${hello_OUT}")
endif()

# No [expect]: only a broken duty can fail it.
file(WRITE ${WORK}/plain.toml "name = \"plain\"\nticks = 5\n")
kit_build(${CMAKE_CURRENT_LIST_DIR}/unruly ${WORK}/unruly -DCMAKE_PREFIX_PATH=${PREFIX}
  -DSCENARIO=${WORK}/plain.toml)
kit_ctest(unruly ${WORK}/unruly)
if(NOT WATCHES)
  string(FIND "${unruly_OUT}" "this gamehost cannot see the module's heap requests" at)
  if(NOT unruly_RESULT EQUAL 0 OR at EQUAL -1)
    kit_fail("a gamehost that cannot watch output did not say so (${unruly_RESULT}):\n${unruly_OUT}")
  endif()
  return()
endif()
set(warning "warning: the module writes to stdout or stderr (in 5 calls): first at tick 1, in ProcessScenary")
string(FIND "${unruly_OUT}" "${warning}" at)
if(unruly_RESULT EQUAL 0 OR at EQUAL -1 OR NOT unruly_OUT MATCHES "unruly\\.contract[ .]+\\*+Failed")
  kit_fail("the contract test of a module that prints did not fail with\n${warning}\n"
           "(${unruly_RESULT}):\n${unruly_OUT}")
endif()
