# Runs the load-hook host on a module under wine, telling it where DllMain is: the address of
# the symbol _DllMain@12 from the toolchain's nm, less the file's preferred image base.
#
#   cmake -DNM=<nm> -DOBJDUMP=<objdump> -DWINE_RUN=<wine-run> -DHOOK_HOST=<gamehost.exe>
#         -DMODULE=<x.dll> -DSCENARIO=<file.toml> [-DSTATICS=ON] -P LoadHook.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${NM} ${MODULE} OUTPUT_VARIABLE symbols RESULT_VARIABLE nm_result)
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE headers RESULT_VARIABLE od_result)
if(NOT nm_result EQUAL 0 OR NOT od_result EQUAL 0)
  message(FATAL_ERROR "cannot read ${MODULE} with ${NM} and ${OBJDUMP}")
endif()
if(NOT symbols MATCHES "([0-9a-f]+) T _DllMain@12\n")
  message(FATAL_ERROR "${MODULE} has no symbol _DllMain@12 (a stripped file, or no load hook)")
endif()
set(dllmain ${CMAKE_MATCH_1})
if(NOT headers MATCHES "\nImageBase[ \t]+([0-9a-f]+)\n")
  message(FATAL_ERROR "${MODULE}: no ImageBase in its headers")
endif()
math(EXPR rva "0x${dllmain} - 0x${CMAKE_MATCH_1}" OUTPUT_FORMAT HEXADECIMAL)

set(statics "")
if(STATICS)
  set(statics --static-registrations)
endif()
execute_process(COMMAND ${WINE_RUN} ${HOOK_HOST} ${MODULE} ${SCENARIO} ${rva} ${statics}
  RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the load hook of ${MODULE} failed its checks (${result})")
endif()
