# The Windows side of a mission module: <NAME>.dll exports OnInit @1 and ProcessScenary @2 by
# module/module.def, and imports every host function by name from gamehost.exe through an import
# library that dlltool makes from the host functions the module headers declare.
include(HostFunctions)

if(NOT CMAKE_DLLTOOL)
  find_program(CMAKE_DLLTOOL NAMES ${ADDON_MINGW_PREFIX}-dlltool dlltool REQUIRED)
endif()

# Header-only libraries of the build machine (toml++, CLI11), seen by the cross compiler through
# a folder of links, so that nothing else of /usr/include leaks into a Windows build.
set(ADDON_WIN32_INCLUDE ${CMAKE_BINARY_DIR}/win32-include)
file(MAKE_DIRECTORY ${ADDON_WIN32_INCLUDE})
foreach(dir toml++ CLI)
  if(NOT IS_DIRECTORY /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: install libtomlplusplus-dev and libcli11-dev")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${ADDON_WIN32_INCLUDE}/${dir} SYMBOLIC)
endforeach()
include_directories(SYSTEM ${ADDON_WIN32_INCLUDE})

addon_host_function_names(ADDON_HOST_FUNCTIONS)
set(ADDON_HOST_DEF ${CMAKE_BINARY_DIR}/gamehost-imports/gamehost.def)
set(ADDON_HOST_IMPORT_LIB ${CMAKE_BINARY_DIR}/gamehost-imports/libgamehost-imports.a)
addon_write_host_def(${ADDON_HOST_DEF} gamehost.exe "${ADDON_HOST_FUNCTIONS}")
add_custom_command(
  OUTPUT ${ADDON_HOST_IMPORT_LIB}
  COMMAND ${CMAKE_DLLTOOL} --input-def ${ADDON_HOST_DEF} --dllname gamehost.exe
          --output-lib ${ADDON_HOST_IMPORT_LIB}
  DEPENDS ${ADDON_HOST_DEF}
  COMMENT "Import library of the host functions of gamehost.exe"
  VERBATIM)
add_custom_target(gamehost_imports DEPENDS ${ADDON_HOST_IMPORT_LIB})

function(addon_module_windows name)
  target_sources(${name} PRIVATE ${ADDON_MODULE_DIR}/module.def)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".dll"
    LINK_DEPENDS ${ADDON_HOST_IMPORT_LIB})
  target_link_libraries(${name} PRIVATE ${ADDON_HOST_IMPORT_LIB})
  add_dependencies(${name} gamehost_imports)
endfunction()
