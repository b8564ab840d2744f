# addon_module(NAME SOURCES ... [LINK ...]): one mission module file, <NAME>.so or <NAME>.dll.
#
# The boundary: only OnInit and ProcessScenary are exported; every host function stays undefined
# and is bound by the platform loader to the executable that loads it.
#
# The project's own modules and an outside author's (through find_package(MissionAddon), which
# installs this very file) are built by this function. Whoever includes it says where the
# interface is:
#   ADDON_MODULE_INCLUDE_DIR  the folder of host_api.h, host_*.h and module_frame.h
#   ADDON_MODULE_FRAME        module_frame.cpp, the load hook
#   ADDON_MODULE_DEF          module.def, the Windows exports
#   ADDON_MODULE_OUTPUT_DIR   optional: the folder that receives every module file
option(ADDON_MODULE_DEBUG_INFO "Build mission modules with debug information" ON)
foreach(var ADDON_MODULE_INCLUDE_DIR ADDON_MODULE_FRAME ADDON_MODULE_DEF)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "AddonModule.cmake: ${var} is not set")
  endif()
endforeach()

function(addon_module_flags target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${target} PRIVATE ${ADDON_MODULE_INCLUDE_DIR})
  # No exceptions, no RTTI: a module needs none of the C++ runtime.
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
  # Debug information by default: a crash report then names the source file and line at fault.
  if(ADDON_MODULE_DEBUG_INFO)
    target_compile_options(${target} PRIVATE -g)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT WIN32)
    # Unique symbols would pin the module in memory; each load must start from fresh statics.
    target_compile_options(${target} PRIVATE -fno-gnu-unique)
  endif()
endfunction()

function(addon_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_SOURCES)
    message(FATAL_ERROR "addon_module(${name}): use addon_module(NAME SOURCES file... [LINK lib...])")
  endif()
  # The frame comes last in the link: its load hook must run after every static constructor.
  add_library(${name} SHARED ${ARG_SOURCES} ${ADDON_MODULE_FRAME})
  set_target_properties(${name} PROPERTIES PREFIX "")
  addon_module_flags(${name})
  if(ARG_LINK)
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
  endif()
  if(WIN32)
    addon_module_windows(${name})
  endif()
  if(DEFINED ADDON_MODULE_OUTPUT_DIR)
    set_target_properties(${name} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${ADDON_MODULE_OUTPUT_DIR}
      LIBRARY_OUTPUT_DIRECTORY ${ADDON_MODULE_OUTPUT_DIR})
  endif()
  set_property(GLOBAL APPEND PROPERTY ADDON_MODULES ${name})
endfunction()

# The Windows side (exports by .def with ordinals, imports from gamehost.exe).
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/AddonModuleWindows.cmake)
endif()
