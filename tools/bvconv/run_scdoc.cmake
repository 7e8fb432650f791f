# Turns a scdoc source into a man page: cmake -DSCDOC=... -DINPUT=... -DOUTPUT=... -P run_scdoc.cmake
execute_process(COMMAND ${SCDOC} INPUT_FILE ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "scdoc could not turn ${INPUT} into a man page")
endif()
