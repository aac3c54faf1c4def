# Run after a test program links: lists its tests (those FILTER selects) and writes one line per
# test suite to OUTPUT, "suite<TAB>filter<TAB>seconds", where the filter selects exactly the
# suite's chosen tests and the seconds add up their time limits. CTest runs one program per
# suite (see test_programs.cmake); the program runs each test of it in a process of its own.
# Every pattern of FILTER must match a test of the program: a misspelt one would drop tests from
# the suite (or keep long ones in) without a word.
#   cmake -DPROGRAM=... -DFILTER=... -DOUTPUT=... -P list_suites.cmake

# The program's standard output for the arguments after out_var; a failure ends the listing.
function(run_program out_var)
  execute_process(COMMAND "${PROGRAM}" ${ARGN}
                  OUTPUT_VARIABLE output RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} failed (${result}):\n${output}${errors}")
  endif()
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

function(list_tests filter out_var)
  run_program(listing --gtest_list_tests "--gtest_filter=${filter}")
  # A suite line ends in '.', a test line is indented; both may carry a "  # ..." comment.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(tests)
  set(suite "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "  #.*$" "" line "${line}")
    if(line MATCHES "^  ([^ ]+)")
      list(APPEND tests "${suite}|${CMAKE_MATCH_1}")
    elseif(line MATCHES "^([^ ]+)\\.$")
      set(suite "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out_var} "${tests}" PARENT_SCOPE)
endfunction()

# No listing of an earlier build may stand in for one that fails.
file(REMOVE "${OUTPUT}")

list_tests("*" all_tests)
list_tests("${FILTER}" chosen_tests)

# The filter's patterns: "POSITIVE[-NEGATIVE]", each a ':'-separated list.
string(REPLACE "-" ";" filter_parts "${FILTER}")
string(REPLACE ":" ";" patterns "${filter_parts}")
foreach(pattern IN LISTS patterns)
  if(pattern STREQUAL "" OR pattern STREQUAL "*")
    continue()
  endif()
  list_tests("${pattern}" matched)
  if(NOT matched)
    message(FATAL_ERROR "${PROGRAM}: the pattern \"${pattern}\" of the filter \"${FILTER}\" "
                        "matches no test")
  endif()
endforeach()
if(NOT chosen_tests)
  message(FATAL_ERROR "${PROGRAM}: the filter \"${FILTER}\" selects no test")
endif()

# Each chosen test's time limit, as the program runs it by default.
run_program(limits --qv_time_limits "--gtest_filter=${FILTER}")
string(REPLACE "\n" ";" limit_lines "${limits}")
foreach(line IN LISTS limit_lines)
  # "Suite.Test<TAB>seconds": a suite's name holds no '.'.
  if(line MATCHES "^([^.]+)\\.[^\t]+\t([0-9]+)$")
    string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}" key)
    if(NOT DEFINED seconds_${key})
      set(seconds_${key} 0)
    endif()
    math(EXPR seconds_${key} "${seconds_${key}} + ${CMAKE_MATCH_2}")
  endif()
endforeach()

set(suites)
# Entries are "suite|test"; parameterised suites and tests carry '/' in their names.
foreach(entry IN LISTS chosen_tests)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 suite)
  list(GET parts 1 test)
  string(MAKE_C_IDENTIFIER "${suite}" key)
  if(NOT DEFINED all_${key})
    list(APPEND suites "${suite}")
    set(all_${key} 0)
  endif()
  list(APPEND chosen_${key} "${suite}.${test}")
endforeach()
foreach(entry IN LISTS all_tests)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 suite)
  string(MAKE_C_IDENTIFIER "${suite}" key)
  if(DEFINED all_${key})
    math(EXPR all_${key} "${all_${key}} + 1")
  endif()
endforeach()

set(text "")
foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" key)
  list(LENGTH chosen_${key} chosen)
  if(chosen EQUAL all_${key})
    set(filter "${suite}.*")
  else()
    list(JOIN chosen_${key} ":" filter)
  endif()
  # A suite whose chosen tests are all disabled runs none: its entry fails, in no time.
  if(NOT DEFINED seconds_${key})
    set(seconds_${key} 0)
  endif()
  string(APPEND text "${suite}\t${filter}\t${seconds_${key}}\n")
endforeach()
file(WRITE "${OUTPUT}" "${text}")
