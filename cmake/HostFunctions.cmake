# The host functions as the module headers declare them, for the Windows import library, and the
# interface's version, for the kit.
#
# Every declaration in host_api.h and host_*.h (in ADDON_MODULE_INCLUDE_DIR) has the form
#   HOSTFN <type> HOSTCALL <Name>(...
# The list is read from the headers at configure time, so a header that gains functions (or a new
# host_*.h) needs no second list to be kept in step; the headers are configure dependencies.

# Sets out to the names of all host functions, in header order, each once.
function(addon_host_function_names out)
  file(GLOB extra CONFIGURE_DEPENDS ${ADDON_MODULE_INCLUDE_DIR}/host_*.h)
  list(SORT extra)
  set(headers ${ADDON_MODULE_INCLUDE_DIR}/host_api.h ${extra})
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${headers})
  set(pattern "^[ \t]*HOSTFN[ \t]+[^;(]*[ \t*]HOSTCALL[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(")
  set(names "")
  foreach(header ${headers})
    file(STRINGS ${header} lines REGEX "${pattern}")
    foreach(line ${lines})
      if(line MATCHES "${pattern}")
        list(APPEND names ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  if(NOT names)
    message(FATAL_ERROR "no host function declarations found in ${headers}")
  endif()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Writes a module-definition file that lists names as the exports of executable (for dlltool).
# The file is only rewritten when its content changes, so that nothing relinks for nothing.
function(addon_write_host_def path executable names)
  set(text "; Host functions that a module may import by name. Generated from module/host_*.h.\n")
  string(APPEND text "LIBRARY ${executable}\nEXPORTS\n")
  foreach(name ${names})
    string(APPEND text "  ${name}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${path} CONTENT "${text}" @ONLY)
endfunction()

# Sets out to the interface's version, MAJOR.MINOR, as host_api.h states it.
function(addon_host_api_version out)
  set(header ${ADDON_MODULE_INCLUDE_DIR}/host_api.h)
  foreach(part MAJOR MINOR)
    file(STRINGS ${header} line REGEX "^#define ADDON_HOST_API_VERSION_${part} [0-9]+$")
    if(NOT line MATCHES "([0-9]+)$")
      message(FATAL_ERROR "${header} does not define ADDON_HOST_API_VERSION_${part}")
    endif()
    set(${part} ${CMAKE_MATCH_1})
  endforeach()
  set(${out} ${MAJOR}.${MINOR} PARENT_SCOPE)
endfunction()
