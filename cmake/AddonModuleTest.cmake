# addon_module_contract_test(NAME SCENARIOS <file or folder>... [TICK_BUDGET MICROSECONDS]):
# one CTest, NAME.contract, that plays each scenario (each *.toml of a folder) against the module
# NAME in the kit's gamehost, as `gamehost test --strict`: every scenario's [expect] must hold,
# and the module must keep its duties: no heap memory after its load, no thread, nothing written
# to stdout or stderr, and, with TICK_BUDGET, no ProcessScenary longer than that. Relative paths
# are from the current source folder. Call enable_testing() first.
#
# ADDON_GAMEHOST is the gamehost that plays (find_package(MissionAddon) sets the kit's own); a
# Windows build runs gamehost.exe through CMAKE_CROSSCOMPILING_EMULATOR (wine), when it is set.
function(addon_module_contract_test name)
  cmake_parse_arguments(ARG "" "TICK_BUDGET" "SCENARIOS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_SCENARIOS OR NOT TARGET ${name})
    message(FATAL_ERROR "addon_module_contract_test(${name}): use addon_module_contract_test("
                        "MODULE SCENARIOS file-or-folder... [TICK_BUDGET MICROSECONDS]) after "
                        "addon_module(MODULE ...)")
  endif()
  # A kit of the other platform's build has no gamehost for this one: the module still builds,
  # and its test fails when run.
  if(NOT EXISTS "${ADDON_GAMEHOST}")
    message(WARNING "addon_module_contract_test(${name}): no gamehost at '${ADDON_GAMEHOST}' "
                    "(set ADDON_GAMEHOST): ${name}.contract cannot run")
  endif()
  set(scenarios "")
  foreach(path ${ARG_SCENARIOS})
    get_filename_component(path "${path}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND scenarios "${path}")
  endforeach()
  set(budget "")
  if(ARG_TICK_BUDGET)
    set(budget --tick-budget ${ARG_TICK_BUDGET})
  endif()
  set(runner "")
  if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
    set(runner ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  add_test(NAME ${name}.contract
    COMMAND ${runner} ${ADDON_GAMEHOST} test $<TARGET_FILE:${name}> ${scenarios} --strict ${budget})
endfunction()
