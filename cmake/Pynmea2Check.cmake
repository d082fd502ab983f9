# hvl_pynmea2_check(<test name> <script> <test program target>)
#
# Registers a check that runs <script> on a test program and reads the
# sentences it prints with Debian's python3-nmea2; only where the module is
# there (scripts/install-deps installs it).
function(hvl_pynmea2_check name script program)
  if(NOT HVL_TESTS OR NOT TARGET ${program})
    return()
  endif()
  if(NOT DEFINED CACHE{HVL_PYNMEA2_FOUND})
    execute_process(COMMAND /usr/bin/python3 -c "import pynmea2" RESULT_VARIABLE missing OUTPUT_QUIET ERROR_QUIET)
    if(missing EQUAL 0)
      set(HVL_PYNMEA2_FOUND ON CACHE INTERNAL "python3-nmea2 importable")
    else()
      set(HVL_PYNMEA2_FOUND OFF CACHE INTERNAL "python3-nmea2 importable")
    endif()
  endif()
  if(HVL_PYNMEA2_FOUND)
    add_test(NAME ${name} COMMAND /usr/bin/python3 ${script} $<TARGET_FILE:${program}>)
  else()
    message(STATUS "python3-nmea2 not found: ${name} is not registered")
  endif()
endfunction()
