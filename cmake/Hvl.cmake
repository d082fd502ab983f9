# The fuzz tree instruments every library it builds for coverage, so that
# libFuzzer is guided by the code under test and not just by the entry file.
if(HVL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The standard headers nearly every library unit parses, precompiled once
# (GCC) and shared by the libraries and the fuzz entries, which are built with
# the same flags. A unit whose flags differ in a way that matters gets a
# warning (-Winvalid-pch) and parses the headers itself.
set(HVL_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex> <optional> <set>
  <sstream> <stdexcept> <string> <string_view> <unordered_map> <utility> <variant> <vector>)
if(HVL_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT TARGET hvl_pch)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/hvl_pch/hvl_pch.cpp CONTENT "// The precompiled standard headers' own unit.\n")
  add_library(hvl_pch STATIC ${CMAKE_BINARY_DIR}/hvl_pch/hvl_pch.cpp)
  target_precompile_headers(hvl_pch PRIVATE ${HVL_PCH_HEADERS})
endif()

# hvl_use_pch(<target>)
#
# The target's units start from the shared precompiled headers.
function(hvl_use_pch target)
  if(TARGET hvl_pch)
    target_precompile_headers(${target} REUSE_FROM hvl_pch)
  endif()
endfunction()

# hvl_test_code(<target>)
#
# Test programs are compiled without optimisation: most of their compile
# time goes into optimising GoogleTest's assertion expansions, while the code
# they test keeps the libraries' flags. The sanitizers stay on.
# Under the address sanitizer the checks of their many memory accesses are
# calls rather than inline code: the same checks, a smaller unit to compile.
# Their own code leaves out three checks of UndefinedBehaviorSanitizer that
# guard every pointer and member access of the assertion expansions, 40 % of
# a test unit's compile time: alignment, null (a null access still ends the
# test, as a fault AddressSanitizer reports) and vptr. The libraries keep
# every check.
function(hvl_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
  if(HVL_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE --param=asan-instrumentation-with-call-threshold=0
                           -fno-sanitize=alignment,null,vptr)
  endif()
endfunction()

# hvl_test_batches(<target>)
#
# A test program's files are compiled in as few units as HVL_TEST_BATCH_MAX
# and HVL_TEST_BATCH_BYTES allow: each unit parses GoogleTest and the
# fixtures' headers and emits their inline code once, which is most of a small
# unit's cost. The files keep their order and are shared out by size, so
# that the units of one program take about as long as each other and the
# largest programs do not leave one long unit at the end of the build.
function(hvl_test_batches target)
  if(NOT HVL_UNITY_TESTS)
    return()
  endif()
  get_target_property(files ${target} SOURCES)
  list(FILTER files INCLUDE REGEX "\\.cpp$")
  list(LENGTH files count)
  if(count EQUAL 0)
    return()
  endif()
  set(total 0)
  set(sizes)
  foreach(file IN LISTS files)
    file(SIZE ${file} size)
    list(APPEND sizes ${size})
    math(EXPR total "${total} + ${size}")
  endforeach()
  math(EXPR batches "(${count} + ${HVL_TEST_BATCH_MAX} - 1) / ${HVL_TEST_BATCH_MAX}")
  math(EXPR by_size "(${total} + ${HVL_TEST_BATCH_BYTES} - 1) / ${HVL_TEST_BATCH_BYTES}")
  if(by_size GREATER batches)
    set(batches ${by_size})
  endif()
  # A file goes to the batch in which the middle of its bytes falls.
  set(done 0)
  set(index 0)
  foreach(file IN LISTS files)
    list(GET sizes ${index} size)
    math(EXPR batch "(2 * ${done} + ${size}) * ${batches} / (2 * ${total} + 1)")
    set_source_files_properties(${file} PROPERTIES UNITY_GROUP "batch_${batch}")
    math(EXPR done "${done} + ${size}")
    math(EXPR index "${index} + 1")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # The test files of a batch are one unit, not headers shared between
  # units: their fixtures in anonymous namespaces are meant to be local.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# Replays given fewer seeded mutations than the replay driver's 3000 (each
# corpus file is still replayed). Each run of catalogue_add_wkt resolves the
# text over the EPSG dataset, about 8 ms of processor time under the
# sanitizers: 3000 runs took 23 s, 1000 take 8.
set(HVL_FUZZ_REPLAY_ROUNDS catalogue_add_wkt=1000)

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
    hvl_use_pch(${name})
    if(HVL_UNITY_LIBS)
      # Fewer units: the headers and inline code a library's files share
      # compile once per batch of eight, so a file-scope name must be unique
      # within its library. A batch's files are one unit, not headers, so
      # their anonymous-namespace types are meant to be local there.
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()

  if(HVL_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(tests)
      add_executable(${name}_tests ${tests})
      hvl_test_batches(${name}_tests)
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
      hvl_use_pch(fuzz_replay_${entry})
      set(rounds)
      foreach(setting IN LISTS HVL_FUZZ_REPLAY_ROUNDS)
        if(setting MATCHES "^${entry}=([0-9]+)$")
          set(rounds ${CMAKE_MATCH_1})
        endif()
      endforeach()
      add_test(NAME fuzz_${entry} COMMAND fuzz_replay_${entry} ${corpus} ${rounds})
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
            ${CMAKE_SOURCE_DIR}/dtm/engine/data/attributes.adf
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
