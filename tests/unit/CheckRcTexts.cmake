# The table written from a .rc that holds every kind of statement must be
# the one written by hand beside it.
execute_process(COMMAND ${CMAKE_COMMAND} -DOUT=${OUT} -P ${SCRIPT} ${FIXTURE} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "RcTexts.cmake failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${EXPECTED} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  file(READ ${OUT} got)
  message(FATAL_ERROR "the table differs from ${EXPECTED}:\n${got}")
endif()
