# Converts a UTF-8 source file to GBK and writes every byte above 127 as a
# hex escape followed by "" (so a following hex digit is not taken into the
# escape). For compilers that cannot convert string literals themselves.
# Usage: cmake -DINPUT=in -DOUTPUT=out -P escape_gbk.cmake
execute_process(COMMAND iconv -f UTF-8 -t GBK
  INPUT_FILE ${INPUT} OUTPUT_FILE ${OUTPUT}.gbk RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "iconv could not convert ${INPUT} to GBK")
endif()
file(READ ${OUTPUT}.gbk hex HEX)
string(LENGTH "${hex}" length)
set(text "")
set(i 0)
while(i LESS length)
  string(SUBSTRING "${hex}" ${i} 2 byte)
  math(EXPR value "0x${byte}")
  if(value GREATER 127)
    string(APPEND text "\\x${byte}\"\"")
  else()
    string(ASCII ${value} char)
    string(APPEND text "${char}")
  endif()
  math(EXPR i "${i} + 2")
endwhile()
file(WRITE ${OUTPUT} "${text}")
file(REMOVE ${OUTPUT}.gbk)
