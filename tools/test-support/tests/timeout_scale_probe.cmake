# cmake -DSECONDS=<n> -P timeout_scale_probe.cmake: ctest's limit of a program
# of n seconds at the HVL_TEST_TIMEOUT_SCALE of the environment, as the
# build's CMake files compute it, printed as "-- limit <seconds>".
include(${CMAKE_CURRENT_LIST_DIR}/../TimeoutScale.cmake)
hvl_scaled_timeout(limit ${SECONDS})
message(STATUS "limit ${limit}")
