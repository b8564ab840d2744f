# A mission module's contract with the host, declared once, beside the module, and checked by
# every build that makes the module:
#
#   addon_module_contract(NAME
#     IMPORTS <host function>...    exactly the host functions that the module file imports
#     [STATIC_REGISTRATIONS])       its static constructors call the host before OnInit runs
#
# The rest of the contract is in the module's bundled scenarios, scenarios/NAME/*.toml: each
# states in its [expect] table the outcome for the local nation and every page shown up to it,
# in order (stricter than [expect] asks of any scenario: its pages need only be shown).
#
# The Linux suite (addon_module_contract_tests, in scenarios/) checks the symbol tables with nm,
# plays every bundled scenario to its outcome in the host and in gamehost, and counts the heap
# requests of the real load and of every tick; the Windows tests (win32/tests) check each DLL's
# tables against the same import list. A module that this build makes without a contract is a
# configuration error.
include(HostFunctions)

function(addon_module_contract name)
  cmake_parse_arguments(ARG "STATIC_REGISTRATIONS" "" "IMPORTS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_IMPORTS OR NOT TARGET ${name})
    message(FATAL_ERROR "addon_module_contract(${name}): use addon_module_contract(MODULE "
                        "IMPORTS function... [STATIC_REGISTRATIONS]) after addon_module(MODULE ...)")
  endif()
  # Every import must be a host function that the interface declares.
  addon_host_function_names(declared)
  set(seen "")
  foreach(function ${ARG_IMPORTS})
    if(NOT function IN_LIST declared)
      message(FATAL_ERROR "addon_module_contract(${name}): ${function} is no host function of "
                          "module/host_*.h")
    elseif(function IN_LIST seen)
      message(FATAL_ERROR "addon_module_contract(${name}): ${function} is listed twice")
    endif()
    list(APPEND seen ${function})
  endforeach()
  set_target_properties(${name} PROPERTIES
    ADDON_CONTRACT_IMPORTS "${ARG_IMPORTS}"
    ADDON_CONTRACT_STATIC_REGISTRATIONS ${ARG_STATIC_REGISTRATIONS})
  set_property(GLOBAL APPEND PROPERTY ADDON_CONTRACT_MODULES ${name})
endfunction()

# Sets out to the modules that this build makes, and fails unless each has its contract.
function(addon_contract_modules out)
  get_property(modules GLOBAL PROPERTY ADDON_MODULES)
  get_property(declared GLOBAL PROPERTY ADDON_CONTRACT_MODULES)
  foreach(module ${modules})
    if(NOT module IN_LIST declared)
      message(FATAL_ERROR "module ${module} has no addon_module_contract() beside its addon_module()")
    endif()
  endforeach()
  set(${out} ${modules} PARENT_SCOPE)
endfunction()

# Every module with a contract as a C++ table for the suite that plays them: written to header,
# one initialiser {module, module file} per module.
function(addon_write_contract_table header)
  addon_contract_modules(modules)
  set(text "// Generated from each module's addon_module_contract().\n")
  foreach(module ${modules})
    string(APPEND text "{\"${module}\", \"$<TARGET_FILE:${module}>\"},\n")
  endforeach()
  file(GENERATE OUTPUT ${header} CONTENT "${text}")
endfunction()

# The Linux suite over every module's contract: its symbol tables, and the test executable
# target (sources: the suite) that plays the bundled scenarios and counts heap requests.
function(addon_module_contract_tests target)
  cmake_parse_arguments(ARG "" "SCENARIOS_DIR" "SOURCES" ${ARGN})
  addon_contract_modules(modules)
  set(check ${CMAKE_SOURCE_DIR}/gamehost/tests/check_module_symbols.cmake)
  foreach(module ${modules})
    get_target_property(imports ${module} ADDON_CONTRACT_IMPORTS)
    list(JOIN imports "," imports)
    add_test(NAME contract.${module}.symbols
      COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DMODULE=$<TARGET_FILE:${module}>
        -DEXPORTS=OnInit,ProcessScenary -DIMPORTS=${imports} -P ${check})
  endforeach()

  set(table ${CMAKE_CURRENT_BINARY_DIR}/module_contracts.inc)
  addon_write_contract_table(${table})
  addon_module_test(${target} PREFIX contract SOURCES ${ARG_SOURCES} MODULES ${modules}
    COUNT_ALLOCATIONS)
  target_compile_definitions(${target} PRIVATE
    MODULE_CONTRACTS="${table}"
    SCENARIOS_DIR="${ARG_SCENARIOS_DIR}"
    GAMEHOST_EXE="$<TARGET_FILE:gamehost>"
    ALLOCATING_MODULE="$<TARGET_FILE:test_module_allocating>")
  add_dependencies(${target} gamehost test_module_allocating)
  if(TARGET gamehost_duty_hooks)
    target_compile_definitions(${target} PRIVATE GAMEHOST_WATCHES_DUTIES)
  endif()
endfunction()
