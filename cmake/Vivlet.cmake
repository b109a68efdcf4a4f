# Helpers every folder uses to declare its tests, fuzz targets and benchmarks.

# vivlet_test(<name> SOURCES ... [LIBS ...] [LABELS ...])
# A GoogleTest program; each test case becomes its own ctest case, run with a fresh VIVLET_HOME
# by the shared test main.
function(vivlet_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE VivletTestMain ${T_LIBS} GTest::gmock GTest::gtest Threads::Threads)
  set(props "")
  if(T_LABELS)
    set(props PROPERTIES LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${props})
endfunction()

# vivlet_fuzz(<name> SOURCES ... [LIBS ...] CORPUS <dir>)
# A libFuzzer target (fuzz preset); in every preset its seed corpus also runs as a ctest case.
function(vivlet_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  get_filename_component(corpus ${F_CORPUS} ABSOLUTE)
  if(VIVLET_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name}.corpus COMMAND ${name} -runs=0 ${corpus})
  else()
    add_executable(${name}_corpus ${F_SOURCES} ${PROJECT_SOURCE_DIR}/testsupport/FuzzCorpusMain.cpp)
    target_link_libraries(${name}_corpus PRIVATE ${F_LIBS})
    add_test(NAME ${name}.corpus COMMAND ${name}_corpus ${corpus})
    set_tests_properties(${name}.corpus PROPERTIES LABELS fuzz-corpus
      ENVIRONMENT "VIVLET_DISPLAY=headless")
  endif()
endfunction()

# vivlet_bench(<name> SOURCES ... [LIBS ...])
# A Google Benchmark program, built by the default preset only and run by tools/bench.
function(vivlet_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT VIVLET_BENCH)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY VIVLET_BENCHMARKS ${name})
  get_property(all GLOBAL PROPERTY VIVLET_BENCHMARKS)
  string(REPLACE ";" "\n" lines "${all}")
  file(WRITE ${CMAKE_BINARY_DIR}/benchmarks.txt "${lines}\n")
endfunction()

# vivlet_folder_tests(<name> [LIBS ...] [LABELS ...])
# One test program per folder from its tests/*_test.cpp.
function(vivlet_folder_tests name)
  cmake_parse_arguments(T "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(sources)
    vivlet_test(${name} SOURCES ${sources} LIBS ${T_LIBS} LABELS ${T_LABELS})
  endif()
endfunction()
