# hvl_pynmea2_check(<test name> <script> <test program target>)
#
# Registers a check that runs <script> on a test program and reads the
# sentences it prints with Debian's python3-nmea2. tools/test-support/run-python
# starts it with /usr/bin/python3 and the script takes the module from
# tools/test-support/pynmea2_reference.py: without either the check skips, or
# fails under HVL_REQUIRE_REFERENCE_DATA=1, naming what is absent.
function(hvl_pynmea2_check name script program)
  if(NOT HVL_TESTS OR NOT TARGET ${program})
    return()
  endif()
  add_test(NAME ${name} COMMAND sh ${CMAKE_SOURCE_DIR}/tools/test-support/run-python ${script} $<TARGET_FILE:${program}>)
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77
                       ENVIRONMENT "PYTHONPATH=${CMAKE_SOURCE_DIR}/tools/test-support")
endfunction()
