# Runs the Windows host on a file that it must refuse, and requires exit code 1 with one line on
# stderr that ends as EXPECT says (a crash or a silent load fails the test), and the module file
# as it was.
#
#   cmake -DWINE_RUN=<wine-run> -DWIN_HOST=<gamehost.exe> -DMODULE=<file, a Windows path>
#         -DSCENARIO=<file.toml> -DEXPECT=<text> [-DARGS=<more arguments>] -P ExpectRefusal.cmake
#
# With OUTPUT_LINE=<text> instead of EXPECT, the line must begin "gamehost: <text>" (a refused
# output names itself, not the module). The module and the scenario must stay as they were.
#
# A crafted module is made from a real one first, into WORK, when SOURCE (a Linux path) is given
# with CUT=<bytes> (a copy cut short) or MACHINE=<hex, little-endian> (its PE machine field
# changed); MODULE is then that copy, and EXPECT need only begin the line's problem.
cmake_minimum_required(VERSION 3.25)
set(prefix_only OFF)
if(DEFINED SOURCE)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
  set(crafted ${WORK}/crafted.dll)
  if(DEFINED CUT)
    execute_process(COMMAND head -c ${CUT} ${SOURCE} OUTPUT_FILE ${crafted} RESULT_VARIABLE cut)
  else()
    file(COPY_FILE ${SOURCE} ${crafted})
    file(READ ${SOURCE} lfanew OFFSET 60 LIMIT 4 HEX)
    string(SUBSTRING ${lfanew} 0 2 b0)
    string(SUBSTRING ${lfanew} 2 2 b1)
    math(EXPR at "0x${b1}${b0} + 4")
    # As octal escapes, which every printf reads.
    set(bytes "")
    string(LENGTH ${MACHINE} n)
    math(EXPR last "${n} - 2")
    foreach(i RANGE 0 ${last} 2)
      string(SUBSTRING ${MACHINE} ${i} 2 byte)
      math(EXPR d "0x${byte}")
      math(EXPR o1 "${d} / 64")
      math(EXPR o2 "(${d} / 8) % 8")
      math(EXPR o3 "${d} % 8")
      string(APPEND bytes "\\${o1}${o2}${o3}")
    endforeach()
    execute_process(
      COMMAND sh -c "printf '${bytes}' | dd of='${crafted}' bs=1 seek=${at} conv=notrunc 2>/dev/null"
      RESULT_VARIABLE cut)
  endif()
  if(NOT cut EQUAL 0)
    message(FATAL_ERROR "cannot make ${crafted}")
  endif()
  set(MODULE Z:${crafted})
  set(prefix_only ON)
endif()
string(REPLACE "Z:" "" module_file "${MODULE}")
set(before "")
foreach(input "${module_file}" "${SCENARIO}")
  if(EXISTS "${input}" AND NOT IS_DIRECTORY "${input}")
    file(SHA256 "${input}" sum)
    list(APPEND before ${sum})
  endif()
endforeach()
separate_arguments(more UNIX_COMMAND "${ARGS}")
execute_process(
  COMMAND ${WINE_RUN} ${WIN_HOST} run ${MODULE} --scenario Z:${SCENARIO} ${more}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
string(REPLACE "\r\n" "\n" err "${err}")
string(STRIP "${err}" err)
if(DEFINED OUTPUT_LINE)
  set(expected "gamehost: ${OUTPUT_LINE}")
  set(prefix_only ON)
else()
  set(expected "gamehost: ${MODULE}: ${EXPECT}")
endif()
if(prefix_only)
  string(FIND "${err}" "${expected}" at)
  string(FIND "${err}" "\n" newline)
  set(matches OFF)
  if(at EQUAL 0 AND newline EQUAL -1)
    set(matches ON)
  endif()
elseif(err STREQUAL expected)
  set(matches ON)
else()
  set(matches OFF)
endif()
if(NOT result EQUAL 1 OR NOT matches)
  message(FATAL_ERROR "expected exit code 1 and the line\n  ${expected}\n"
                      "got exit code ${result} and\n  ${err}")
endif()
set(after "")
foreach(input "${module_file}" "${SCENARIO}")
  if(EXISTS "${input}" AND NOT IS_DIRECTORY "${input}")
    file(SHA256 "${input}" sum)
    list(APPEND after ${sum})
  endif()
endforeach()
if(NOT before STREQUAL after)
  message(FATAL_ERROR "an input of the run was changed: ${module_file} or ${SCENARIO}")
endif()
message(STATUS "refused: ${err}")
