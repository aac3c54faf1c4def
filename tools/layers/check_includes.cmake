# Reads every #include of the library's folders and the game and fails on one that breaks the
# layering: an include of another folder that allowed_includes.txt does not list, an edge of
# that list pointing up its order of folders, a host or third-party header outside platform/
# that the list does not name, or a library internal included by the game. Each include is
# first resolved to the file the compiler would read, so a path through ".." or a project
# header written in angle brackets is judged by where that file lies.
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

# The file an include names, as the compiler finds it: a quoted name beside the including
# file first, then (quoted or in angle brackets) under the tree, which is the project's one
# include folder. The result is the real file (links followed, "." and ".." gone). A name that
# reaches no file is taken under the tree as written (the compiler would refuse it anyway) when
# it lies in one of the layer folders; otherwise the result is "", a header from outside.
function(resolve_include source_dir name quoted result)
  set(${result} "" PARENT_SCOPE)
  set(candidates "${real_source_dir}/${name}")
  if(quoted)
    list(PREPEND candidates "${source_dir}/${name}")
  endif()
  foreach(candidate IN LISTS candidates)
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      file(REAL_PATH "${candidate}" real)
      set(${result} "${real}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  cmake_path(SET written NORMALIZE "${real_source_dir}/${name}")
  string(FIND "${written}" "${real_source_dir}/" at)
  if(at EQUAL 0)
    file(RELATIVE_PATH path "${real_source_dir}" "${written}")
    string(REGEX REPLACE "/.*" "" top "${path}")
    if(path MATCHES "/" AND "${top}" IN_LIST layers)
      set(${result} "${written}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

# Checks an include of a project file, by where the file really is: its folder must be the
# including one or an allowed edge, and the game may not reach a library internal. NAME is the
# include as written, TEXT with its quotes or brackets.
function(check_project_include shown folder name text real)
  string(FIND "${real}" "${real_source_dir}/" at)
  if(NOT at EQUAL 0)
    fault("${shown}: includes ${text}, which is ${real}, outside the tree")
    set(faults "${faults}" PARENT_SCOPE)
    return()
  endif()
  file(RELATIVE_PATH path "${real_source_dir}" "${real}")
  string(REGEX REPLACE "/.*" "" top "${path}")
  list(FIND layers "${top}" top_rank)
  if(top_rank EQUAL -1 OR NOT path MATCHES "/")
    fault("${shown}: includes ${text}, which is ${path}, outside the library's folders")
    set(faults "${faults}" PARENT_SCOPE)
    return()
  endif()
  if(top STREQUAL folder)
    return()
  endif()
  if(NOT path STREQUAL name)
    string(APPEND text ", which is ${path}")
  endif()
  if(NOT "${folder}>${top}" IN_LIST edges AND NOT "${folder}>${path}" IN_LIST edges)
    fault("${shown}: includes ${text}: ${folder}/ may not include ${top}/ (not in ${ALLOWED})")
  endif()
  if(folder STREQUAL "game")
    foreach(internal IN LISTS internals)
      string(LENGTH "${path}" path_length)
      string(LENGTH "${internal}" internal_length)
      if(path_length GREATER_EQUAL internal_length)
        math(EXPR start "${path_length} - ${internal_length}")
        string(SUBSTRING "${path}" ${start} -1 ending)
        if(ending STREQUAL internal)
          fault("${shown}: includes ${text}, an internal of the library")
        endif()
      endif()
    endforeach()
  endif()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

file(REAL_PATH "${SOURCE_DIR}" real_source_dir)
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
        set(name "${CMAKE_MATCH_1}")
        set(quoted TRUE)
        set(text "\"${name}\"")
        set(outside ", a header from outside the project")
      elseif(include MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
        set(name "${CMAKE_MATCH_1}")
        set(quoted FALSE)
        set(text "<${name}>")
        set(outside ": a host header outside platform/ (not in ${ALLOWED})")
      else()
        continue()
      endif()
      resolve_include("${source_dir}" "${name}" ${quoted} real)
      if(real STREQUAL "")
        header_allowed_in("${folder}" "${name}" ok)
        if(NOT ok)
          fault("${shown}: includes ${text}${outside}")
        endif()
      else()
        check_project_include("${shown}" "${folder}" "${name}" "${text}" "${real}")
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
