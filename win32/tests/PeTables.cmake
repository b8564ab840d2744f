# Reads the export and import tables of a PE file (.dll or .exe) from the toolchain's
# `objdump -p`, for the scripts that check them.
#
# pe_read_tables(OBJDUMP FILE PREFIX) sets, in the caller's scope:
#   PREFIX_EXPORTS        exported names, in name-table order
#   PREFIX_ORDINALS       the ordinal of each of those names, same order
#   PREFIX_EXPORT_SLOTS   the number of entries of the export address table
#   PREFIX_DLLS           the DLLs the file imports from, as the file names them
#   PREFIX_IMPORTS_<dll>  the names imported from <dll>; an import by ordinal shows as "#<n>"
function(pe_read_tables objdump file prefix)
  execute_process(COMMAND ${objdump} -p ${file}
    OUTPUT_VARIABLE listing ERROR_VARIABLE error RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${objdump} -p ${file} failed: ${error}")
  endif()
  # Brackets and semicolons would split or join CMake list items.
  string(REPLACE "[" "<" listing "${listing}")
  string(REPLACE "]" ">" listing "${listing}")
  string(REPLACE ";" "," listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")

  set(section "")
  set(base 0)
  set(names "")
  set(ordinals "")
  set(slots 0)
  set(dlls "")
  set(dll "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^Ordinal Base[ \t]+([0-9]+)")
      set(base ${CMAKE_MATCH_1})
    elseif(line MATCHES "^Export Address Table -- ")
      set(section eat)
    elseif(line MATCHES "^<Ordinal/Name Pointer> Table")
      set(section names)
    elseif(line MATCHES "^[ \t]*DLL Name: (.+)$")
      set(dll ${CMAKE_MATCH_1})
      list(APPEND dlls ${dll})
      set(imports_${dll} "")
      set(section imports)
    elseif(line MATCHES "^[ \t]*$" AND NOT section STREQUAL "imports")
      set(section "")
    elseif(line MATCHES "^ [0-9a-f]+\t" OR line MATCHES "^The ")
      set(section "")
    elseif(section STREQUAL "eat" AND line MATCHES "^\t<")
      math(EXPR slots "${slots} + 1")
    elseif(section STREQUAL "names" AND line MATCHES "^\t< *([0-9]+)> (.+)$")
      math(EXPR ordinal "${base} + ${CMAKE_MATCH_1}")
      list(APPEND names ${CMAKE_MATCH_2})
      list(APPEND ordinals ${ordinal})
    elseif(section STREQUAL "imports" AND line MATCHES "^\t[0-9a-f]+\t +([0-9]+)  <none>")
      list(APPEND imports_${dll} "#${CMAKE_MATCH_1}")
    elseif(section STREQUAL "imports" AND line MATCHES "^\t[0-9a-f]+\t +[0-9]+  ([^ ]+)")
      list(APPEND imports_${dll} ${CMAKE_MATCH_1})
    endif()
  endforeach()

  set(${prefix}_EXPORTS ${names} PARENT_SCOPE)
  set(${prefix}_ORDINALS ${ordinals} PARENT_SCOPE)
  set(${prefix}_EXPORT_SLOTS ${slots} PARENT_SCOPE)
  set(${prefix}_DLLS ${dlls} PARENT_SCOPE)
  foreach(d IN LISTS dlls)
    set(${prefix}_IMPORTS_${d} ${imports_${d}} PARENT_SCOPE)
  endforeach()
endfunction()
