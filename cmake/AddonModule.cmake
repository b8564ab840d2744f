# addon_module(NAME SOURCES ... [LINK ...]): one mission module file, <NAME>.so or <NAME>.dll.
#
# The boundary: only OnInit and ProcessScenary are exported; every host function stays undefined
# and is bound by the platform loader to the executable that loads the module.
set(ADDON_MODULE_DIR ${CMAKE_SOURCE_DIR}/module)

function(addon_module_flags target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${target} PRIVATE ${ADDON_MODULE_DIR})
  # No exceptions, no RTTI: a module needs none of the C++ runtime.
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT WIN32)
    # Unique symbols would pin the module in memory; each load must start from fresh statics.
    target_compile_options(${target} PRIVATE -fno-gnu-unique)
  endif()
endfunction()

function(addon_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  # The frame comes last in the link: its load hook must run after every static constructor.
  add_library(${name} SHARED ${ARG_SOURCES} ${ADDON_MODULE_DIR}/module_frame.cpp)
  set_target_properties(${name} PROPERTIES PREFIX "")
  addon_module_flags(${name})
  if(ARG_LINK)
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
  endif()
  if(WIN32)
    addon_module_windows(${name})
  endif()
  addon_deliverable(${name})
  set_property(GLOBAL APPEND PROPERTY ADDON_MODULES ${name})
endfunction()

# The Windows side (exports by .def with ordinals, imports from gamehost.exe) lives in
# AddonModuleWindows.cmake, included by the win32 toolchain build.
if(WIN32)
  include(AddonModuleWindows)
endif()
