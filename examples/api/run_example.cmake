# Runs one example program for CTest: it must end with 0 and print a line
# matching EXPECT (a regular expression). Its output is shown in any case.
#   cmake -DPROGRAM=<path> [-DARG=<argument>] [-DARGS=<a|b|...>] -DEXPECT=<regex> -P run_example.cmake
# ARGS gives several arguments, separated by '|'.
set(args)
if(NOT ARG STREQUAL "")
  list(APPEND args "${ARG}")
endif()
if(NOT ARGS STREQUAL "")
  string(REPLACE "|" ";" more "${ARGS}")
  list(APPEND args ${more})
endif()
execute_process(COMMAND "${PROGRAM}" ${args} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${status}")
endif()
if(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "${PROGRAM} did not print a line matching \"${EXPECT}\"")
endif()
