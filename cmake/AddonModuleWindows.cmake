# The Windows side of a mission module: <NAME>.dll exports OnInit @1 and ProcessScenary @2 by
# module.def, and imports every host function by name from gamehost.exe through an import library.
#
# A kit made by the Windows build brings that library (ADDON_HOST_IMPORT_LIB is set when this file
# is included); otherwise dlltool makes it here from the host functions that the headers declare.
include(${CMAKE_CURRENT_LIST_DIR}/HostFunctions.cmake)

if(NOT ADDON_HOST_IMPORT_LIB)
  if(NOT CMAKE_DLLTOOL)
    find_program(CMAKE_DLLTOOL NAMES ${ADDON_MINGW_PREFIX}-dlltool i686-w64-mingw32-dlltool dlltool
                 REQUIRED)
  endif()
  addon_host_function_names(ADDON_HOST_FUNCTIONS)
  set(ADDON_HOST_DEF ${CMAKE_BINARY_DIR}/gamehost-imports/gamehost.def)
  set(ADDON_HOST_IMPORT_LIB ${CMAKE_BINARY_DIR}/gamehost-imports/libgamehost-imports.a)
  addon_write_host_def(${ADDON_HOST_DEF} gamehost.exe "${ADDON_HOST_FUNCTIONS}")
  # Once per build, though several folders may find the package.
  if(NOT TARGET gamehost_imports)
    add_custom_command(
      OUTPUT ${ADDON_HOST_IMPORT_LIB}
      COMMAND ${CMAKE_DLLTOOL} --input-def ${ADDON_HOST_DEF} --dllname gamehost.exe
              --output-lib ${ADDON_HOST_IMPORT_LIB}
      DEPENDS ${ADDON_HOST_DEF}
      COMMENT "Import library of the host functions of gamehost.exe"
      VERBATIM)
    add_custom_target(gamehost_imports DEPENDS ${ADDON_HOST_IMPORT_LIB})
  endif()
endif()

function(addon_module_windows name)
  target_sources(${name} PRIVATE ${ADDON_MODULE_DEF})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".dll"
    LINK_DEPENDS ${ADDON_HOST_IMPORT_LIB})
  target_link_libraries(${name} PRIVATE ${ADDON_HOST_IMPORT_LIB})
  if(TARGET gamehost_imports)
    add_dependencies(${name} gamehost_imports)
  endif()
endfunction()
