# Helpers every folder uses to declare its tests, fuzz targets and benchmarks.

# vivlet_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [THREADS|SERIAL|BROWSER <gtest filter>])
# A GoogleTest program; each test case becomes its own ctest case, run with a fresh VIVLET_HOME
# by the shared test main. The cases THREADS names cross threads: they carry the label `threads`,
# which the tsan preset builds and runs alone (a program labelled `threads` crosses threads whole).
# The cases SERIAL names play or record sound in real time: ctest runs each of them while no other
# test runs, so the machine keeps pace with the sound (not with THREADS). The cases BROWSER names
# draw pages in a headless browser: they carry the label `browser` and skip where it is missing
# (with neither THREADS nor SERIAL).
function(vivlet_test name)
  cmake_parse_arguments(T "" "THREADS;SERIAL;BROWSER" "SOURCES;LIBS;LABELS" ${ARGN})
  if(VIVLET_TSAN AND T_THREADS AND NOT "threads" IN_LIST T_LABELS)
    # The thread-sanitizer build compiles only the files that hold the suites THREADS names.
    string(REPLACE ":" ";" patterns "${T_THREADS}")
    set(suites "")
    foreach(pattern ${patterns})
      string(REGEX REPLACE "\\..*$" "" suite "${pattern}")
      list(APPEND suites "${suite}")
    endforeach()
    list(REMOVE_DUPLICATES suites)
    list(JOIN suites "|" alternatives)
    set(kept "")
    foreach(source ${T_SOURCES})
      file(STRINGS "${source}" hits REGEX "^(TEST|TEST_F|TEST_P)\\((${alternatives}),")
      if(hits)
        list(APPEND kept "${source}")
      endif()
    endforeach()
    set(T_SOURCES ${kept})
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE VivletTestMain ${T_LIBS} GTest::gmock GTest::gtest Threads::Threads)
  # The test framework's headers are most of what a test file compiles: parsed once per program.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector>
    <memory> <functional> <filesystem> <fstream> <thread>)
  set(whole_threads OFF)
  if("threads" IN_LIST T_LABELS)
    set(whole_threads ON)
  endif()
  if(VIVLET_TSAN)
    if(NOT whole_threads AND NOT T_THREADS)
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
      return()
    endif()
    set_property(GLOBAL APPEND PROPERTY VIVLET_THREADS_TARGETS ${name})
    get_property(all GLOBAL PROPERTY VIVLET_THREADS_TARGETS)
    string(REPLACE ";" "\n" lines "${all}")
    file(WRITE ${CMAKE_BINARY_DIR}/threads-targets.txt "${lines}\n")
  endif()
  if(NOT VIVLET_TSAN)
    # tools/test-whole runs each program listed here whole, as one process (those labelled xvfb
    # on a virtual X server).
    set(display headless)
    if("xvfb" IN_LIST T_LABELS)
      set(display xvfb)
    endif()
    set_property(GLOBAL APPEND PROPERTY VIVLET_TEST_PROGRAMS "${name} ${display}")
    get_property(all GLOBAL PROPERTY VIVLET_TEST_PROGRAMS)
    string(REPLACE ";" "\n" lines "${all}")
    file(WRITE ${CMAKE_BINARY_DIR}/test-programs.txt "${lines}\n")
  endif()
  set(props "")
  set(T_LABELS_PROPERTY "")
  if(T_LABELS)
    set(props PROPERTIES LABELS "${T_LABELS}")
    set(T_LABELS_PROPERTY LABELS "${T_LABELS}")
  endif()
  if(T_THREADS AND NOT whole_threads)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      TEST_FILTER "${T_THREADS}" PROPERTIES LABELS "threads;${T_LABELS}")
    if(NOT VIVLET_TSAN)
      gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        TEST_FILTER "-${T_THREADS}" ${props})
    endif()
  elseif(T_SERIAL AND NOT VIVLET_TSAN)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      TEST_FILTER "${T_SERIAL}" PROPERTIES RUN_SERIAL TRUE ${T_LABELS_PROPERTY})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      TEST_FILTER "-${T_SERIAL}" ${props})
  elseif(T_BROWSER AND NOT VIVLET_TSAN)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      TEST_FILTER "${T_BROWSER}" PROPERTIES LABELS "browser;${T_LABELS}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      TEST_FILTER "-${T_BROWSER}" ${props})
  elseif(NOT VIVLET_TSAN OR whole_threads)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${props})
  endif()
endfunction()

# vivlet_fuzz(<name> SOURCES ... [LIBS ...] CORPUS <dir> [DICT <file>] [DEPENDS ...])
# A libFuzzer target (presets asan and fuzz, whose objects carry the fuzzer's instrumentation); in
# every preset its seed corpus also runs as a ctest case. tools/fuzz hands the fuzzer the
# dictionary of words of its input, when there is one. DEPENDS names what its runs load (a
# page-class library), built with it.
function(vivlet_fuzz name)
  cmake_parse_arguments(F "" "CORPUS;DICT" "SOURCES;LIBS;DEPENDS" ${ARGN})
  get_filename_component(corpus ${F_CORPUS} ABSOLUTE)
  set(dict "")
  if(F_DICT)
    get_filename_component(dict ${F_DICT} ABSOLUTE)
  endif()
  if(VIVLET_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    if(F_DEPENDS)
      add_dependencies(${name} ${F_DEPENDS})
    endif()
    add_test(NAME ${name}.corpus COMMAND ${name} -runs=0 ${corpus})
    set_tests_properties(${name}.corpus PROPERTIES ENVIRONMENT "VIVLET_DISPLAY=headless")
    # tools/fuzz runs every target listed here over its seed corpus.
    set_property(GLOBAL APPEND PROPERTY VIVLET_FUZZ_TARGETS "${name} ${corpus} ${dict}")
    get_property(all GLOBAL PROPERTY VIVLET_FUZZ_TARGETS)
    string(REPLACE ";" "\n" lines "${all}")
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${lines}\n")
  else()
    add_executable(${name}_corpus ${F_SOURCES} ${PROJECT_SOURCE_DIR}/testsupport/FuzzCorpusMain.cpp)
    target_link_libraries(${name}_corpus PRIVATE ${F_LIBS})
    if(F_DEPENDS)
      add_dependencies(${name}_corpus ${F_DEPENDS})
    endif()
    if(VIVLET_TSAN)
      set_target_properties(${name}_corpus PROPERTIES EXCLUDE_FROM_ALL ON)
      return()
    endif()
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

# vivlet_folder_tests(<name> [LIBS ...] [LABELS ...] [THREADS|SERIAL|BROWSER <gtest filter>])
# One test program per folder from its tests/*_test.cpp.
function(vivlet_folder_tests name)
  cmake_parse_arguments(T "" "THREADS;SERIAL;BROWSER" "LIBS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(sources)
    vivlet_test(${name} SOURCES ${sources} LIBS ${T_LIBS} LABELS ${T_LABELS} THREADS "${T_THREADS}"
      SERIAL "${T_SERIAL}" BROWSER "${T_BROWSER}")
  endif()
endfunction()
