# hvl_scaled_timeout(<variable> <seconds>): ctest's TIMEOUT for a test program
# whose tests wait for other processes, at the scale HVL_TEST_TIMEOUT_SCALE
# has when CMake configures (a number from 1 to 100, else 1; a fraction
# rounds up). Like the bounds inside the tests it only stops a hang.
function(hvl_scaled_timeout variable seconds)
  set(scale 1)
  set(text "$ENV{HVL_TEST_TIMEOUT_SCALE}")
  if(text MATCHES "^([0-9]+)(\\.([0-9]*))?$")
    set(whole "${CMAKE_MATCH_1}")
    if(CMAKE_MATCH_3 MATCHES "[1-9]")
      math(EXPR whole "${whole} + 1")
    endif()
    if(whole GREATER_EQUAL 1 AND whole LESS_EQUAL 101)
      set(scale ${whole})
    endif()
  endif()
  math(EXPR scaled "${seconds} * ${scale}")
  set(${variable} ${scaled} PARENT_SCOPE)
endfunction()
