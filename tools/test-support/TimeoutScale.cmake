# hvl_scaled_timeout(<variable> <seconds>): ctest's TIMEOUT for a test program
# whose tests wait for other processes, at the scale HVL_TEST_TIMEOUT_SCALE
# has when CMake configures. Like the bounds inside the tests it only stops a
# hang. The rule is timeout_scale.h's: a number from 1 to 100 with at most
# six decimals ("3", "2.5"), the seconds times the scale rounded up, computed
# exactly in millionths; unset or empty is 1, and anything else is refused
# with the same line the tests say, leaving the limit at scale 1.
function(hvl_timeout_scale_millionths variable text)
  set(millionths 0)
  if(text STREQUAL "")
    set(millionths 1000000)
  elseif(text MATCHES "^([0-9]+)(\\.([0-9]*))?$")
    set(whole "${CMAKE_MATCH_1}")
    set(fraction "${CMAKE_MATCH_3}")
    # Leading zeros go by one match of the digits from the first nonzero one
    # on: REGEX REPLACE would apply an anchored pattern again after each
    # match ("0100" to "10").
    string(REGEX MATCH "[1-9][0-9]*$" whole "${whole}")
    if(whole STREQUAL "")
      set(whole 0)
    endif()
    string(LENGTH "${whole}" whole_digits)
    string(LENGTH "${fraction}" decimals)
    if(whole_digits LESS_EQUAL 3 AND decimals LESS_EQUAL 6)
      string(SUBSTRING "${fraction}000000" 0 6 fraction)
      string(REGEX MATCH "[1-9][0-9]*$" fraction "${fraction}")
      if(fraction STREQUAL "")
        set(fraction 0)
      endif()
      math(EXPR value "${whole} * 1000000 + ${fraction}")
      if(value GREATER_EQUAL 1000000 AND value LESS_EQUAL 100000000)
        set(millionths ${value})
      endif()
    endif()
  endif()
  set(${variable} ${millionths} PARENT_SCOPE)
endfunction()

function(hvl_scaled_timeout variable seconds)
  set(text "$ENV{HVL_TEST_TIMEOUT_SCALE}")
  hvl_timeout_scale_millionths(millionths "${text}")
  if(millionths EQUAL 0)
    message(WARNING "HVL_TEST_TIMEOUT_SCALE=\"${text}\" is refused: the scale is a number from 1 to 100 with at "
                    "most six decimals (3, 2.5); every bound stays at scale 1")
    set(millionths 1000000)
  endif()
  math(EXPR scaled "(${seconds} * ${millionths} + 999999) / 1000000")
  set(${variable} ${scaled} PARENT_SCOPE)
endfunction()
