# A test program split into one ctest entry per test function runs only the functions listed:
# this check fails when the program has a function the list leaves out.
#   cmake -DPROGRAM=<test program> -DLISTED=<a,b,c> -P check_test_split.cmake
cmake_policy(SET CMP0057 NEW) # IN_LIST
string(REPLACE "," ";" LISTED "${LISTED}")
execute_process(COMMAND ${PROGRAM} -functions OUTPUT_VARIABLE _out RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} -functions failed (${_rc})")
endif()
string(REPLACE "\n" ";" _lines "${_out}")
foreach(_line IN LISTS _lines)
  string(REGEX REPLACE "\\(\\)$" "" _name "${_line}")
  string(STRIP "${_name}" _name)
  if(_name STREQUAL "" OR _name MATCHES "^inner_")
    continue()
  endif()
  if(NOT _name IN_LIST LISTED)
    message(FATAL_ERROR "${PROGRAM} has ${_name}(), which no ctest entry runs: add it to its list")
  endif()
endforeach()
