# The host functions as the module headers declare them, for the Windows import library.
#
# Every declaration in module/host_api.h and module/host_*.h has the form
#   HOSTFN <type> HOSTCALL <Name>(...
# The list is read from the headers at configure time, so a header that gains functions (or a new
# host_*.h) needs no second list to be kept in step; the headers are configure dependencies.

# Sets out to the names of all host functions, in header order, each once.
function(addon_host_function_names out)
  file(GLOB extra CONFIGURE_DEPENDS ${ADDON_MODULE_DIR}/host_*.h)
  list(SORT extra)
  set(headers ${ADDON_MODULE_DIR}/host_api.h ${extra})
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
