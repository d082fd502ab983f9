# The driver's sentences read by Debian's python3-nmea2. Without the module
# the check reports a skip, or a failure under HVL_REQUIRE_REFERENCE_DATA=1
# (scripts/install-deps installs it).
if(HVL_TESTS AND TARGET driver_core_tests)
  add_test(NAME driver_core_nmea_parse
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/nmea_parse_check.py $<TARGET_FILE:driver_core_tests>)
  set_tests_properties(driver_core_nmea_parse PROPERTIES SKIP_RETURN_CODE 77)
endif()
