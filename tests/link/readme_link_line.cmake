# Builds a small program with the one link line README.md gives for programs built outside
# CMake, and starts it. The system and the two layers whose registrations it calls need each
# other, so no single-pass order of the layers' static libraries links; the line's group must,
# and the program must start with graphics and sound.
#
#   cmake -DSOURCE_DIR=<tree> -DLIBRARY_DIR=<folder of libqv_*.a> -DPROGRAM=<source>
#         -DWORK_DIR=<scratch folder> [-DEXTRA_FLAGS=<flags the archives were built with>]
#         -P tests/link/readme_link_line.cmake
#
# The line reads the libraries from "$rudur"/build/release, where ./run builds them; here
# they come from LIBRARY_DIR, the build under test.
cmake_minimum_required(VERSION 3.25)

foreach(variable SOURCE_DIR LIBRARY_DIR PROGRAM WORK_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "readme_link_line: ${variable} is not set")
  endif()
endforeach()

# The command: from "g++" through the lines its trailing backslashes continue.
file(READ "${SOURCE_DIR}/README.md" readme)
string(REGEX MATCHALL "g\\+\\+ ([^\n]*\\\\\n)*[^\n]*" commands "${readme}")
list(FILTER commands INCLUDE REGEX "--start-group")
list(LENGTH commands count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "readme_link_line: README.md gives ${count} link lines with a group, "
                      "not one")
endif()
string(REGEX REPLACE "\\\\\n[ \t]*" " " command "${commands}")
set(library_folder "-L\"$rudur\"/build/release")
string(FIND "${command}" "${library_folder}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "readme_link_line: the line takes the libraries from elsewhere than "
                      "${library_folder}: ${command}")
endif()
string(REPLACE "${library_folder}" "-L\"${LIBRARY_DIR}\"" command "${command}")
string(REGEX REPLACE "^g\\+\\+ " "g++ ${EXTRA_FLAGS} " command "${command}")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
configure_file("${PROGRAM}" "${WORK_DIR}/my_program.cpp" COPYONLY)
message("${command}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "rudur=${SOURCE_DIR}" sh -c "${command}"
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "readme_link_line: the line does not link:\n${output}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
                        ./my_program
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result
                OUTPUT_VARIABLE output ERROR_VARIABLE log)
if(NOT result EQUAL 0 OR NOT output MATCHES "graphics: started\nsound: started")
  message(FATAL_ERROR "readme_link_line: the program linked by the line did not start "
                      "(status ${result}):\n${output}")
endif()
message("readme_link_line: linked and started:\n${output}")
