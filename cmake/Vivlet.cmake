# Helpers every folder uses to declare its tests, fuzz targets and benchmarks.

# A test program's own files compile with -O1 in every preset, where the build's type gives -O2:
# a test's expansions of the test framework's macros are most of a build's work, and what the
# test checks (the engine, the layer, the writers, the fixtures) keeps the build's optimisation.
# The precompiled header the test programs share is made with the same level, as it must be.
function(vivlet_test_optimisation target)
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo" OR CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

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
  # The test framework's headers are most of what a test file compiles: parsed once per build.
  target_precompile_headers(${name} REUSE_FROM vivlet_test_headers)
  vivlet_test_optimisation(${name})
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
    # on a virtual X server; those with SERIAL cases alone, as ctest runs those cases).
    set(display headless)
    if("xvfb" IN_LIST T_LABELS)
      set(display xvfb)
    endif()
    if(T_SERIAL)
      string(APPEND display " alone")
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
    if("xvfb" IN_LIST T_LABELS)
      # One virtual X server serves a whole ctest run, and these tests move and grab its pointer
      # and send it keys as a user would: they run one at a time.
      list(APPEND props RESOURCE_LOCK x-display)
      list(APPEND T_LABELS_PROPERTY RESOURCE_LOCK x-display)
    endif()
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

# The precompiled header every test program uses: the test framework's headers and the standard
# headers most tests include, made once by a program of its own. Its compile options are those
# of a test program without a definition of its own, so that each test program can use it (a
# definition only on the command line of the user is allowed; compile options must match).
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/test-headers/TestHeaders.cpp CONTENT "int main() { return 0; }\n")
add_executable(vivlet_test_headers ${CMAKE_BINARY_DIR}/test-headers/TestHeaders.cpp)
vivlet_test_optimisation(vivlet_test_headers)
set_target_properties(vivlet_test_headers PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-headers)
target_link_libraries(vivlet_test_headers PRIVATE GTest::gmock GTest::gtest Threads::Threads)
target_precompile_headers(vivlet_test_headers PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector>
  <memory> <functional> <filesystem> <fstream> <thread>)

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
    add_executable(${name}_corpus ${F_SOURCES})
    target_link_libraries(${name}_corpus PRIVATE VivletFuzzCorpusMain ${F_LIBS})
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

# vivlet_bench(<name> SOURCES ... [LIBS ...] [HEADLESS_MAIN])
# A Google Benchmark program, built by the default preset only and run by tools/bench. With
# HEADLESS_MAIN its main is fixtures/HeadlessBenchMain.cpp: the scenes run on the headless display.
function(vivlet_bench name)
  cmake_parse_arguments(B "HEADLESS_MAIN" "" "SOURCES;LIBS" ${ARGN})
  if(NOT VIVLET_BENCH)
    return()
  endif()
  if(B_HEADLESS_MAIN)
    list(APPEND B_SOURCES ${CMAKE_SOURCE_DIR}/fixtures/HeadlessBenchMain.cpp)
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

# Unity builds: each target compiles its C++ files in batches, one source that includes several
# (CMake's UNITY_BUILD, in GROUP mode), which parses the headers they share once per batch. A
# file's batch follows from its own path alone: a hash of the path modulo the target's number of
# batches, the power of two at or below its file count / VIVLET_UNITY_BATCH. A file added
# elsewhere never moves another file, and when a target grows past a power of two each batch
# splits in two: files that never shared a batch never come to share one. So a clash between two
# files of a batch (a file-local name, a macro, a using directive) shows only in the build of
# whoever adds or changes one of them, and the batches of a target are listed under
# <build>/<folder>/CMakeFiles/<target>.dir/Unity/ (a compiler error still names the file and line
# of the source itself).
#   - A file that must compile alone: its path (from the top folder) in VIVLET_UNITY_ALONE below, or
#     set_source_files_properties(<file> PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON) in the
#     CMakeLists.txt that makes its target. Renaming the clashing file-local name does as well.
#   - A target that must compile file by file: set_target_properties(<target> PROPERTIES UNITY_BUILD OFF).
#   - A whole build file by file: -DVIVLET_UNITY_BUILD=OFF. A file that leans on an include of another
#     file of its batch shows in tools/compile-alone, which CI runs on the asan build.
option(VIVLET_UNITY_BUILD "Compile each target's C++ files in batches" ON)
set(VIVLET_UNITY_BATCH 8 CACHE STRING "About how many C++ files one batch of a unity build holds")
set(CMAKE_UNITY_BUILD ${VIVLET_UNITY_BUILD})

# Files that compile alone, in every target that holds them. The engine library's entry must come
# last in its link (its statics are set up after every other file's), and a batch would move it.
# With the other files of its class in its batch, clang finds that COAnimPage's m_outer is only
# ever set, and says so. Each of the others declares a file-local name (or a macro) that another
# file of its batch declares too.
set(VIVLET_UNITY_ALONE
  VivletDLL/libmain/LibMain.cpp
  VivletDLL/pages/COAnimPage.cpp
  Sources/TraceLogStd.cpp
  VivletDLL/commonobject/CommonObjectList.cpp
  VivletDLL/commonobject/tests/Companions_test.cpp
  VivletDLL/commonobject/tests/ComFilterLifetime_test.cpp
  VivletDLL/commonobject/tests/ListListeners_test.cpp
  VivletDLL/commonobject/tests/PageWidgets_test.cpp
  VivletDLL/commonobject/tests/ScriptedWidgets_test.cpp
  VivletDLL/core/StringPool.cpp
  VivletDLL/core/tests/KwZlibStreams_test.cpp
  VivletDLL/pages/DynaStepCommands.cpp
  VivletDLL/pages/tests/DescribedMenus_test.cpp
  VivletDLL/pages/tests/FormPage_test.cpp
  VivletDLL/pages/tests/MenuListRecords_test.cpp
  VivletDLL/pages/tests/PageDragDrop_test.cpp
  VivletDLL/runtime/MovingIPaths.cpp
  VivletDLL/runtime/tests/PlacingIPaths_test.cpp
  VivletDLL/text/tests/FormattedTextPictureUpdate_test.cpp
  VivletDLL/text/tests/FormattedTextProperty_test.cpp
  VivletDLL/text/tests/RTFExport_test.cpp
  launcher/SettingsPreferences.cpp
  launcher/tests/StartFerrovanta_test.cpp
  platform/win32/GdiObjects.cpp
  platform/win32/Mci.cpp
  platform/win32/RegistryStore.cpp
  platform/win32/WindowTable.cpp
  writers/MenuListRecords.cpp
  writers/PageElementRecords.cpp
  writers/ScriptRecords.cpp
)

function(vivlet_unity_targets_of dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    vivlet_unity_targets_of(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Runs once every folder is read, when every target has all its sources.
function(vivlet_unity_groups)
  vivlet_unity_targets_of(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(unity ${target} UNITY_BUILD)
    get_target_property(type ${target} TYPE)
    if(NOT unity OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(files "")
    foreach(source ${sources})
      if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
        continue()
      endif()
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
      file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${path})
      if(name IN_LIST VIVLET_UNITY_ALONE)
        set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
      list(APPEND files ${path})
    endforeach()
    list(REMOVE_DUPLICATES files)
    list(LENGTH files count)
    if(count LESS 2)
      set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
      continue()
    endif()
    set(batches 1)
    math(EXPR limit "${count} / ${VIVLET_UNITY_BATCH}")
    while(batches LESS limit)
      math(EXPR batches "${batches} * 2")
    endwhile()
    if(batches GREATER limit AND batches GREATER 1)
      math(EXPR batches "${batches} / 2")
    endif()
    # gcc takes the files of a batch for headers, and a test fixture in an anonymous namespace
    # for a type that a header should not give to a class of its own.
    set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP UNITY_BUILD_CODE_BEFORE_INCLUDE
      "#if defined(__GNUC__) && !defined(__clang__)\n#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"\n#endif")
    # A file that two targets of one folder share carries one group: the name holds the number of
    # batches, so the other target compiles it in a batch of its own kind, alone at worst.
    foreach(path ${files})
      file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${path})
      string(MD5 hash "${name}")
      string(SUBSTRING ${hash} 0 6 hash)
      math(EXPR group "0x${hash} % ${batches}")
      set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP b${batches}_${group})
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vivlet_unity_groups)
