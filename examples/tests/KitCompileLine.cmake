# The guide's one-command Linux build: the first line of GUIDE that starts with "c++ " is run
# with KIT set to the kit's prefix, in a copy of the example, and the module it makes plays the
# example's scenario to its outcome. The code and the scenario
# that the guide shows are the example's.
#
#   cmake -DPREFIX=<kit> -DWORK=<dir> -DGUIDE=<guide.md> -DCXX=<compiler> -P KitCompileLine.cmake
include(${CMAKE_CURRENT_LIST_DIR}/KitSteps.cmake)

# The guide shows the example's code and scenario, each but for its opening comment.
file(READ ${GUIDE} guide)
foreach(shown "hello.cpp|cpp|//" "hello.toml|toml|#")
  string(REPLACE "|" ";" shown "${shown}")
  list(GET shown 0 file)
  list(GET shown 1 language)
  list(GET shown 2 comment)
  file(READ ${PREFIX}/share/mission-addon/examples/hello/${file} text)
  string(REGEX REPLACE "^(${comment}[^\n]*\n)+" "" text "${text}")
  string(FIND "${guide}" "```${language}\n${text}```\n" at)
  if(at EQUAL -1)
    kit_fail("${GUIDE} does not show ${file} as it is (but for its opening comment)")
  endif()
endforeach()

file(STRINGS ${GUIDE} lines REGEX "^c\\+\\+ ")
list(LENGTH lines count)
if(count EQUAL 0)
  kit_fail("${GUIDE} has no line that starts with \"c++ \"")
endif()
list(GET lines 0 command)
# The guide says c++; the test uses the compiler of this build.
string(REGEX REPLACE "^c\\+\\+ " "\"${CXX}\" " command "${command}")

file(REMOVE_RECURSE ${WORK})
file(COPY ${PREFIX}/share/mission-addon/examples/hello/ DESTINATION ${WORK})
set(ENV{KIT} ${PREFIX})
execute_process(COMMAND sh -c "${command}" WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT EXISTS ${WORK}/hello.so)
  kit_fail("the guide's command made no hello.so (${result}):\n${command}\n${out}${err}")
endif()
kit_play(run ${PREFIX}/bin/gamehost run ${WORK}/hello.so --scenario ${WORK}/hello.toml)
kit_expect_line("hello.so of the guide's command" "${run_OUT}" "${KIT_HELLO_GREETING}")
kit_expect_line("hello.so of the guide's command" "${run_OUT}" "${KIT_HELLO_RESULT}")
