# Steps of the kit tests, done as an outside author does them: configure and build a project that
# knows nothing but the installed kit, and play a module in the kit's gamehost.
cmake_minimum_required(VERSION 3.25)

function(kit_fail text)
  message(FATAL_ERROR "${text}")
endfunction()

# Configures SOURCE into BUILD and builds it; the rest are extra configure arguments.
function(kit_build source build)
  file(REMOVE_RECURSE ${build})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR} ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    kit_fail("configuring ${source} against the kit failed:\n${out}${err}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    kit_fail("building ${source} against the kit failed:\n${out}${err}")
  endif()
endfunction()

# Runs `HOST ARGS...` (under WINE_RUN when it is set) and sets <prefix>_RESULT, <prefix>_OUT and
# <prefix>_ERR, with Windows line ends made plain.
function(kit_play prefix host)
  set(runner "")
  if(WINE_RUN)
    set(runner ${WINE_RUN})
  endif()
  execute_process(COMMAND ${runner} ${host} ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
  string(REPLACE "\r\n" "\n" out "${out}")
  string(REPLACE "\r\n" "\n" err "${err}")
  set(${prefix}_RESULT ${result} PARENT_SCOPE)
  set(${prefix}_OUT "${out}" PARENT_SCOPE)
  set(${prefix}_ERR "${err}" PARENT_SCOPE)
endfunction()

# Fails unless the report TEXT has the line LINE (which may hold a semicolon).
function(kit_expect_line what text line)
  string(FIND "\n${text}" "\n${line}\n" at)
  if(at EQUAL -1)
    kit_fail("${what}: no line \"${line}\" in the report:\n${text}")
  endif()
endfunction()

# What the example's scenario shows: the greeting at game time 100, the victory at 451.
set(KIT_HELLO_GREETING "  tick     101  game time     100  message  #HELLO")
set(KIT_HELLO_RESULT
  "result: victory for local nation 0 at tick 452, game time 451; 0 pages, 1 message")
# The scenario's [expect] held.
set(KIT_HELLO_EXPECTATIONS "expectations: held")
