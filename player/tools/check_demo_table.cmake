# Remakes the demo glyph table from its list and compares it with the bundled one.
execute_process(COMMAND ${MAKE_GTC} ${LIST} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make-gtc failed on ${LIST}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${EXPECTED} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXPECTED} is not what make-gtc makes from ${LIST}: rerun make-gtc")
endif()
