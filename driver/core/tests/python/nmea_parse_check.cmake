# The driver's sentences read by Debian's python3-nmea2.
hvl_pynmea2_check(driver_core_nmea_parse ${CMAKE_CURRENT_LIST_DIR}/nmea_parse_check.py driver_core_tests)
