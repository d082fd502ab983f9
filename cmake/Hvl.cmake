# The fuzz tree instruments every library it builds for coverage, so that
# libFuzzer is guided by the code under test and not just by the entry file.
if(HVL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# hvl_test_code(<target>)
#
# Test programs are compiled without optimisation: most of their compile
# time goes into optimising GoogleTest's assertion expansions, while the code
# they test keeps the libraries' flags. The sanitizers stay on.
function(hvl_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
endfunction()

# hvl_library(<name> [DEPS <targets...>] [TEST_DEPS <targets...>])
#
# One static library per folder from the .cpp files beside its CMakeLists.txt,
# one GoogleTest program from tests/*.cpp, and one replay test for each fuzz
# entry point in fuzz/*.cpp. Sources are globbed so that a new file needs no
# edit here.
function(hvl_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()

  if(HVL_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(tests)
      add_executable(${name}_tests ${tests})
      # The test files of a folder are compiled a few at a time in one unit:
      # GoogleTest and the fixtures' headers are parsed once per batch.
      if(HVL_UNITY_TESTS)
        set_target_properties(${name}_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${HVL_UNITY_BATCH})
        # The test files of a batch are one unit, not headers shared between
        # units: their fixtures in anonymous namespaces are meant to be local.
        target_compile_options(${name}_tests PRIVATE -Wno-subobject-linkage)
      endif()
      target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gmock GTest::gtest_main Threads::Threads)
      hvl_test_code(${name}_tests)
      target_compile_definitions(${name}_tests PRIVATE
        HVL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
        HVL_EPSG_DATASET="${HVL_EPSG_DATASET}"
        HVL_BINARY_DIR="${CMAKE_BINARY_DIR}")
      add_test(NAME ${name} COMMAND ${name}_tests)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "HVL_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp")
    endif()
  endif()

  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  foreach(fuzzer IN LISTS fuzzers)
    get_filename_component(entry ${fuzzer} NAME_WE)
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${entry})
    if(HVL_FUZZ)
      # The libraries carry the coverage instrumentation (below); only the
      # entry point links libFuzzer's main.
      add_executable(fuzz_${entry} ${fuzzer})
      target_link_options(fuzz_${entry} PRIVATE -fsanitize=fuzzer)
      target_link_libraries(fuzz_${entry} PRIVATE ${name})
      set_property(GLOBAL APPEND PROPERTY HVL_FUZZ_TARGETS "fuzz_${entry}|${corpus}")
    elseif(HVL_TESTS)
      # Under the sanitizers the same entry point replays its corpus and
      # seeded mutations of it.
      add_executable(fuzz_replay_${entry} ${fuzzer})
      target_link_libraries(fuzz_replay_${entry} PRIVATE ${name} hvl_fuzz_replay)
      add_test(NAME fuzz_${entry} COMMAND fuzz_replay_${entry} ${corpus})
    endif()
  endforeach()
endfunction()

# The replay driver every fuzz entry point links against outside libFuzzer builds.
if(HVL_TESTS AND NOT HVL_FUZZ AND NOT TARGET hvl_fuzz_replay)
  add_library(hvl_fuzz_replay STATIC ${CMAKE_SOURCE_DIR}/tools/fuzz_replay/replay_main.cpp)
endif()

# hvl_ship_dtm_attributes(<target>)
#
# Programs that open PRO projects find the attribute definitions beside
# themselves: the file is copied next to the executable after each build.
function(hvl_ship_dtm_attributes target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            ${CMAKE_SOURCE_DIR}/platform/imports/dtm_engine/data/attributes.adf
            $<TARGET_FILE_DIR:${target}>/attributes.adf
    VERBATIM)
endfunction()

# hvl_fuzz_ship_dtm_attributes(<entry>...)
#
# The same for fuzz entries that open PRO projects, in both their forms.
function(hvl_fuzz_ship_dtm_attributes)
  foreach(entry IN LISTS ARGN)
    foreach(target fuzz_${entry} fuzz_replay_${entry})
      if(TARGET ${target})
        hvl_ship_dtm_attributes(${target})
      endif()
    endforeach()
  endforeach()
endfunction()
