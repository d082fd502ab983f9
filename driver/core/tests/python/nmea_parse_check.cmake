# The driver's sentences read by Debian's python3-nmea2; registered only
# where the module is there (scripts/install-deps installs it).
if(HVL_TESTS AND TARGET driver_core_tests)
  execute_process(COMMAND /usr/bin/python3 -c "import pynmea2" RESULT_VARIABLE hvl_pynmea2_missing
                  OUTPUT_QUIET ERROR_QUIET)
  if(hvl_pynmea2_missing EQUAL 0)
    add_test(NAME driver_core_nmea_parse
             COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/nmea_parse_check.py $<TARGET_FILE:driver_core_tests>)
  else()
    message(STATUS "python3-nmea2 not found: the driver's NMEA parse check is not registered")
  endif()
endif()
