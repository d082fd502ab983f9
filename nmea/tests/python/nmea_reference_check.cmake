# The library's sentences read by Debian's python3-nmea2.
hvl_pynmea2_check(nmea_reference_check ${CMAKE_CURRENT_LIST_DIR}/nmea_reference_check.py nmea_tests)
