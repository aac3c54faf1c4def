# Reads every #include of the library's folders and the game and fails on one that breaks the
# layering: an include of another folder that allowed_includes.txt does not list, an edge of
# that list pointing up its order of folders, a host or third-party header outside platform/
# that the list does not name, or a library internal included by the game.
#
#   cmake -DSOURCE_DIR=<tree> [-DALLOWED=<list>] -P tools/layers/check_includes.cmake
#
# Prints one line per fault and exits non-zero when there is any.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED SOURCE_DIR)
  message(FATAL_ERROR "check_includes: SOURCE_DIR is not set")
endif()
# As given on the command line, often "." (relative to where it is run).
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
if(NOT DEFINED ALLOWED)
  set(ALLOWED ${CMAKE_CURRENT_LIST_DIR}/allowed_includes.txt)
endif()

# The C++ standard headers, allowed in every folder. <chrono> is left out: its literals have
# no Shift-JIS form, so only platform/ uses it.
set(standard_headers
    algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
    cinttypes climits clocale cmath compare complex concepts condition_variable coroutine
    csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
    deque exception execution filesystem format forward_list fstream functional future
    initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map
    memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio
    regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
    stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
    type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
    version)

# ---------------------------------------------------------------------------------------------
# The allowed list

set(faults "")
macro(fault text)
  list(APPEND faults "${text}")
endmacro()

if(NOT EXISTS "${ALLOWED}")
  message(FATAL_ERROR "check_includes: no allowed list at ${ALLOWED}")
endif()
file(STRINGS "${ALLOWED}" list_lines)
set(layers "")
set(edges "")          # "from>to" items
set(hosts "")          # "folder>header" items
set(internals "")
foreach(line IN LISTS list_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(line MATCHES "^layers[ \t]+(.+)$")
    string(REGEX REPLACE "[ \t]+" ";" layers "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^edge[ \t]+([^ \t]+)[ \t]+([^ \t]+)[ \t]+[^ \t]")
    list(APPEND edges "${CMAKE_MATCH_1}>${CMAKE_MATCH_2}")
  elseif(line MATCHES "^host[ \t]+([^ \t]+)[ \t]+([^ \t]+)[ \t]+[^ \t]")
    list(APPEND hosts "${CMAKE_MATCH_1}>${CMAKE_MATCH_2}")
  elseif(line MATCHES "^internal[ \t]+([^ \t]+)[ \t]+[^ \t]")
    list(APPEND internals "${CMAKE_MATCH_1}")
  else()
    fault("${ALLOWED}: a line this check does not read (or one without its reason): ${line}")
  endif()
endforeach()
if(NOT layers)
  fault("${ALLOWED}: no 'layers' line")
endif()

# Every allowed edge points down the order of folders, so no set of them can form a cycle.
foreach(edge IN LISTS edges)
  string(REPLACE ">" ";" parts "${edge}")
  list(GET parts 0 from)
  list(GET parts 1 to)
  string(REGEX REPLACE "/.*" "" to_folder "${to}")
  list(FIND layers "${from}" from_rank)
  list(FIND layers "${to_folder}" to_rank)
  if(from_rank EQUAL -1 OR to_rank EQUAL -1)
    fault("${ALLOWED}: edge ${from} -> ${to} names a folder that is not in the layers line")
  elseif(NOT to_rank LESS from_rank)
    fault("${ALLOWED}: edge ${from} -> ${to} points up the layers (a cycle in the making)")
  endif()
endforeach()

# ---------------------------------------------------------------------------------------------
# The includes

function(header_allowed_in folder header result)
  set(${result} FALSE PARENT_SCOPE)
  if(folder STREQUAL "platform")
    set(${result} TRUE PARENT_SCOPE)
    return()
  endif()
  list(FIND standard_headers "${header}" index)
  if(NOT index EQUAL -1)
    set(${result} TRUE PARENT_SCOPE)
    return()
  endif()
  foreach(host IN LISTS hosts)
    string(REPLACE ">" ";" parts "${host}")
    list(GET parts 0 host_folder)
    list(GET parts 1 host_header)
    if(host_folder STREQUAL folder)
      # A header folder (ending in "/") allows everything under it.
      string(FIND "${header}" "${host_header}" at)
      if(header STREQUAL host_header OR (host_header MATCHES "/$" AND at EQUAL 0))
        set(${result} TRUE PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
endfunction()

set(checked_files 0)
foreach(folder IN LISTS layers)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${folder}")
    continue()
  endif()
  file(GLOB_RECURSE sources LIST_DIRECTORIES false "${SOURCE_DIR}/${folder}/*.h"
       "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.inc")
  list(SORT sources)
  foreach(source IN LISTS sources)
    math(EXPR checked_files "${checked_files} + 1")
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    get_filename_component(source_dir "${source}" DIRECTORY)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
    foreach(include IN LISTS includes)
      if(include MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(path "${CMAKE_MATCH_1}")
        string(REGEX REPLACE "/.*" "" top "${path}")
        list(FIND layers "${top}" top_rank)
        if(NOT path MATCHES "/" OR top_rank EQUAL -1)
          # Beside the including file, or else a host header written with quotes.
          if(NOT EXISTS "${source_dir}/${path}")
            header_allowed_in("${folder}" "${path}" ok)
            if(NOT ok)
              fault("${shown}: includes \"${path}\", a header from outside the project")
            endif()
          endif()
          continue()
        endif()
        if(NOT top STREQUAL folder)
          if(NOT "${folder}>${top}" IN_LIST edges AND NOT "${folder}>${path}" IN_LIST edges)
            fault("${shown}: includes \"${path}\": ${folder}/ may not include ${top}/ (not in ${ALLOWED})")
          endif()
          if(folder STREQUAL "game")
            foreach(internal IN LISTS internals)
              string(LENGTH "${path}" path_length)
              string(LENGTH "${internal}" internal_length)
              if(path_length GREATER_EQUAL internal_length)
                math(EXPR start "${path_length} - ${internal_length}")
                string(SUBSTRING "${path}" ${start} -1 ending)
                if(ending STREQUAL internal)
                  fault("${shown}: includes \"${path}\", an internal of the library")
                endif()
              endif()
            endforeach()
          endif()
        endif()
      elseif(include MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
        set(header "${CMAKE_MATCH_1}")
        header_allowed_in("${folder}" "${header}" ok)
        if(NOT ok)
          fault("${shown}: includes <${header}>: a host header outside platform/ (not in ${ALLOWED})")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  foreach(text IN LISTS faults)
    message("${text}")
  endforeach()
  list(LENGTH faults count)
  message(FATAL_ERROR "check_includes: ${count} include(s) break the layering")
endif()
message("check_includes: ${checked_files} files, every include within the layering")
