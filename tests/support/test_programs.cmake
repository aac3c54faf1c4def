# How test programs are built and handed to CTest, in every kind of build.
#
# Build: test sources are optimised less than the code they test (see below) and, under
# AddressSanitizer, leave UndefinedBehaviorSanitizer and the instrumentation of their own globals
# to the library (both tripled their compile time and added hundreds of milliseconds to every
# process start); the library itself keeps every check. The common headers are precompiled once
# per program, and a program's test files compile eight to a unit: GoogleTest's templates and the
# standard library's are then made once per unit instead of once per file, which more than halves
# the test code's compile time. Inside a unit neither an anonymous namespace nor `static` keeps
# two files apart, and a new file moves the files after it into other units: so every
# declaration at namespace scope of a test file NAME.cpp, tests and helpers alike, stands in a
# namespace NAME (gametest::NAME where it reopens a shared namespace), which the suite checks
# (tests/tools/unity_namespaces_test.cpp). A fixture file (NAME.cpp beside the NAME.h whose
# namespace it defines) and a source from outside tests/ compile on their own instead: their
# helpers sit in a shared namespace, where a namespace of the file's own would hide them from
# the definitions beside them. They are few and short: compiled apart they cost a few seconds
# of a kind's build.
#
# Tests: after a program links, its test suites are listed (list_suites.cmake); CTest runs one
# program per suite, named CONFIG/LAYER/SUITE, and the program runs each test of the suite in a
# process of its own (process_per_test.cpp).

if(QV_SANITIZE)
  set(QV_TEST_CONFIG asan)
elseif(QV_TSAN)
  set(QV_TEST_CONFIG tsan)
else()
  set(QV_TEST_CONFIG release)
endif()

if(QV_SANITIZE)
  # SDL loads libudev when input starts. Loaded then, its thread-local block is one that
  # LeakSanitizer follows through __tls_get_addr, and under load its record of that block came
  # out wild: the leak check's tracer crashed after a passing test (the pad tests failed 8 runs
  # in 10 beside two busy loops). Loaded with the program, the block lies in the static
  # thread-local area, which the sanitizer reads from the thread itself.
  find_library(QV_UDEV_LIBRARY NAMES libudev.so.1 REQUIRED)
endif()

# Every test program of this build, for the target that builds the suite (`qv_suite`).
add_custom_target(qv_suite)

function(qv_test_program target)
  # Most test code costs more to compile than to run: unoptimised, but for the software
  # renderer's tests, whose references walk every pixel of every mode.
  if(target STREQUAL "test_softrender")
    target_compile_options(${target} PRIVATE -O1)
  else()
    target_compile_options(${target} PRIVATE -O0)
  endif()
  if(QV_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined --param=asan-globals=0)
    # libudev is linked in at start (see QV_UDEV_LIBRARY above).
    target_link_libraries(${target} PRIVATE "-Wl,--push-state,--no-as-needed" ${QV_UDEV_LIBRARY}
                          "-Wl,--pop-state")
  endif()
  if(NOT QV_TSAN)
    # Relocating a position-independent test program cost a third of its start.
    target_link_options(${target} PRIVATE -no-pie)
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # After the directory's last word on the program's sources (some are added later); the name
  # is put in now, as a deferred call reads its variables when it runs.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL qv_test_program_own_units [[${target}]])")
  # A test file included into a unit counts as a header to gcc, which then warns of every
  # fixture in its anonymous namespace that a TEST_F outside it derives from.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <algorithm> <cstdint> <cstring>
                            <filesystem> <string> <vector>)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(qv_suite ${target})
endfunction()

# Fixture files and sources from outside tests/ compile each on its own (see the top).
function(qv_test_program_own_units target)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    get_filename_component(path "${source}" ABSOLUTE)
    string(REGEX REPLACE "\\.cpp$" ".h" header "${path}")
    string(FIND "${path}" "${CMAKE_SOURCE_DIR}/tests/" at)
    if(NOT at EQUAL 0 OR (NOT header STREQUAL path AND EXISTS "${header}"))
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# Hands the suites of a test program to CTest.
#   LAYER name      the middle part of the CTest names (default: the target without "test_")
#   SUFFIX text     appended to each CTest name (a second run of the same suites)
#   FILTER filter   a gtest filter choosing the tests this build runs (default: all)
#   ENVIRONMENT     more NAME=VALUE pairs for the tests
#   PROPERTIES      more CTest properties, as pairs
function(qv_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LAYER;SUFFIX;FILTER" "ENVIRONMENT;PROPERTIES")
  if(NOT arg_LAYER)
    string(REGEX REPLACE "^test_" "" arg_LAYER ${target})
  endif()
  if(NOT arg_FILTER)
    set(arg_FILTER "*")
  endif()
  set(list_file ${CMAKE_BINARY_DIR}/tests/${target}${arg_SUFFIX}.suites)
  # Listed again whenever the program or the filter changes.
  add_custom_command(OUTPUT ${list_file}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> "-DFILTER=${arg_FILTER}"
            -DOUTPUT=${list_file} -P ${CMAKE_SOURCE_DIR}/tests/support/list_suites.cmake
    DEPENDS ${target} ${CMAKE_SOURCE_DIR}/tests/support/list_suites.cmake
    COMMENT "Test suites of ${target}${arg_SUFFIX}"
    VERBATIM)
  add_custom_target(${target}${arg_SUFFIX}_suites ALL DEPENDS ${list_file})
  add_dependencies(qv_suite ${target}${arg_SUFFIX}_suites)

  # The pairs go into the generated file as one quoted list, which CTest splits at its
  # semicolons: escaped, they would make one variable of them all. (The test programs' main lets
  # the device run on a software renderer, so every program it starts inherits that.)
  set(environment "QV_TEST_SCRATCH=${CMAKE_BINARY_DIR}/test-scratch" ${arg_ENVIRONMENT})
  set(properties "")
  foreach(item IN LISTS arg_PROPERTIES)
    string(APPEND properties " \"${item}\"")
  endforeach()
  set(prefix "${QV_TEST_CONFIG}/${arg_LAYER}/")
  # CTest's time for an entry covers the time limits of all its tests, so a hang is ended by
  # the runner, which names it and goes on, never by CTest, which would kill the whole program
  # with no summary; the margin is for the program's start and end outside any test. The
  # runner's switches that would change those limits or turn its checks off are not passed on.
  set(content "
if(NOT EXISTS \"${list_file}\")
  add_test(\"${prefix}${target}-not-built${arg_SUFFIX}\" /bin/false)
  return()
endif()
file(STRINGS \"${list_file}\" lines)
foreach(line IN LISTS lines)
  string(REPLACE \"\\t\" \";\" parts \"\${line}\")
  list(GET parts 0 suite)
  list(GET parts 1 filter)
  list(GET parts 2 seconds)
  math(EXPR timeout \"\${seconds} + 60\")
  set(name \"${prefix}\${suite}${arg_SUFFIX}\")
  add_test(\"\${name}\" \"$<TARGET_FILE:${target}>\" \"--gtest_filter=\${filter}\")
  set_tests_properties(\"\${name}\" PROPERTIES WORKING_DIRECTORY \"${CMAKE_BINARY_DIR}\"
                       LABELS \"${QV_TEST_CONFIG}\" ENVIRONMENT \"${environment}\"
                       ENVIRONMENT_MODIFICATION
                       \"QV_TEST_ONE_PROCESS=unset:;QV_TEST_TIME_LIMIT=unset:\"
                       TIMEOUT \"\${timeout}\"${properties})
endforeach()
")
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}${arg_SUFFIX}_suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
