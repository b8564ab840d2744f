# Makes the game-folder zip with CPack into WORK and checks it: exactly the modules, Player.exe
# and the install note at the top, the note as Notepad reads it (UTF-8 with a byte-order mark,
# CRLF) and naming each file, and every packaged module still exporting its two functions.
#
#   cmake -DCPACK=<cpack> -DCONFIG=<build>/CPackConfig.cmake -DWORK=<dir> -DOBJDUMP=<objdump>
#         -DEXPECTED=<file;file;...> -P PackageContents.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/PeTables.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/unpacked)
execute_process(COMMAND ${CPACK} --config ${CONFIG} -G ZIP -B ${WORK}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB zips ${WORK}/*.zip)
list(LENGTH zips count)
if(NOT result EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} zip files (${result}):\n${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zips} WORKING_DIRECTORY ${WORK}/unpacked
  RESULT_VARIABLE result)
file(GLOB_RECURSE files RELATIVE ${WORK}/unpacked ${WORK}/unpacked/*)
list(SORT files)
list(SORT EXPECTED)
if(NOT result EQUAL 0 OR NOT files STREQUAL EXPECTED)
  message(FATAL_ERROR "the zip holds [${files}], not [${EXPECTED}]")
endif()

file(READ ${WORK}/unpacked/INSTALL.txt note HEX)
string(REGEX MATCHALL ".." bytes "${note}")
set(previous "")
set(crlf 0)
set(bare 0)
foreach(byte IN LISTS bytes)
  if(byte STREQUAL "0a" AND previous STREQUAL "0d")
    math(EXPR crlf "${crlf} + 1")
  elseif(byte STREQUAL "0a" OR previous STREQUAL "0d")
    math(EXPR bare "${bare} + 1")
  endif()
  set(previous ${byte})
endforeach()
if(NOT note MATCHES "^efbbbf" OR crlf EQUAL 0 OR bare GREATER 0)
  message(FATAL_ERROR "INSTALL.txt is not UTF-8 with a byte-order mark and CRLF line ends")
endif()

# The note names every file it comes with, and where Player.exe finds the roster it edits.
file(READ ${WORK}/unpacked/INSTALL.txt text)
foreach(file IN LISTS files ITEMS players.txt)
  string(FIND "${text}" "${file}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "INSTALL.txt does not name ${file}")
  endif()
endforeach()

foreach(file IN LISTS files)
  if(file MATCHES "\\.dll$")
    pe_read_tables(${OBJDUMP} ${WORK}/unpacked/${file} dll)
    if(NOT dll_EXPORTS STREQUAL "OnInit;ProcessScenary" OR NOT dll_ORDINALS STREQUAL "1;2")
      message(FATAL_ERROR "the packaged ${file} exports [${dll_EXPORTS}] at [${dll_ORDINALS}]")
    endif()
  endif()
endforeach()
message(STATUS "${zips}: ${files}")
