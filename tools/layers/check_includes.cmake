# Reads every #include of the library's folders and the game and fails on one that breaks the
# layering: an include of another folder that allowed_includes.txt does not list, an edge of
# that list pointing up its order of folders, a host or third-party header outside platform/
# that the list does not name, or a library internal included by the game. Each include is
# first resolved to the file the compiler would read, so a path through ".." or a project
# header written in angle brackets is judged by where that file lies.
#
# Every C and C++ source in the folders is read (and any other file an include reaches), as
# the compiler reads it: line continuations joined, comments taken out (so a comment before or
# inside a directive changes nothing), #include_next and #import as includes. What the check
# cannot follow fails it: an include through a macro that the list does not allow for that
# file, an include it cannot read, a project path that reaches no file, a raw string literal.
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
set(macros "")         # "file>MACRO" items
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
  elseif(line MATCHES "^macro[ \t]+([^ \t]+)[ \t]+([^ \t]+)[ \t]+[^ \t]")
    list(APPEND macros "${CMAKE_MATCH_1}>${CMAKE_MATCH_2}")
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
# include folder. RESULT is the real file (links followed, "." and ".." gone). A name that
# reaches no file is a header from outside (RESULT "") unless it is a path the project would
# have to hold: absolute, through "." or "..", or under one of the layer folders. Then MISSING
# is set, and a name under a layer folder is still judged as written (RESULT the path it names).
function(resolve_include source_dir name quoted result missing)
  set(${result} "" PARENT_SCOPE)
  set(${missing} FALSE PARENT_SCOPE)
  if(IS_ABSOLUTE "${name}")
    set(candidates "${name}")
  else()
    set(candidates "${real_source_dir}/${name}")
    if(quoted)
      list(PREPEND candidates "${source_dir}/${name}")
    endif()
  endif()
  foreach(candidate IN LISTS candidates)
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      file(REAL_PATH "${candidate}" real)
      set(${result} "${real}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  string(REGEX REPLACE "/.*" "" top "${name}")
  if(IS_ABSOLUTE "${name}" OR name MATCHES "(^|/)\\.\\.?(/|$)")
    set(${missing} TRUE PARENT_SCOPE)
  elseif(name MATCHES "/" AND "${top}" IN_LIST layers)
    set(${missing} TRUE PARENT_SCOPE)
    set(${result} "${real_source_dir}/${name}" PARENT_SCOPE)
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

# ---------------------------------------------------------------------------------------------
# Reading a source as the compiler does

# Every suffix a C or C++ source or header goes by. A file with another name is read when an
# include reaches it.
set(source_suffixes c cc cp cpp cxx c++ C h hh hp hpp hxx h++ H inl inc ipp tpp tcc txx ixx cppm)

# The list commands would split the text at ";" and pair "[" with "]": those three travel as
# control characters while the text is a list.
string(ASCII 1 semicolon_stand_in)
string(ASCII 2 open_bracket_stand_in)
string(ASCII 3 close_bracket_stand_in)
string(ASCII 239 187 191 byte_order_mark)
string(ASCII 11 vertical_tab)
string(ASCII 12 form_feed)
set(blank "[ \t${vertical_tab}${form_feed}]")

# The tokens that decide where a comment starts, each on one line but the block comment, and a
# run of other text, so that every character of a file belongs to one token. A number takes
# its digit separators ("1'000"), so they do not open a character literal.
set(string_literal "\"[^\"\\\\\n]*(\\\\.[^\"\\\\\n]*)*\"")
set(char_literal "'[^'\\\\\n]*(\\\\.[^'\\\\\n]*)*'")
set(number "[0-9][0-9A-Za-z_.]*('[0-9A-Za-z_][0-9A-Za-z_.]*)*")
set(block_comment "/\\*[^*]*\\*+([^*/][^*]*\\*+)*/")
set(line_comment "//[^\n]*")
set(other_text "[^\"'/0-9]*[A-Za-z_][0-9A-Za-z_]*|[^\"'/0-9]+|[\"'/]")
set(token
    "${block_comment}|${line_comment}|${string_literal}|${char_literal}|${number}|${other_text}")

# The include directives of SOURCE, one list item each from its "#" on, as the compiler sees
# them: continued lines joined, each comment one blank (a block comment over several lines
# joins them, as it does for the compiler). FAULT_TEXT is set when the file holds what this
# reading does not follow.
function(read_include_directives source result fault_text)
  set(${fault_text} "" PARENT_SCOPE)
  file(READ "${source}" text)
  string(REGEX REPLACE "^${byte_order_mark}" "" text "${text}")
  string(REGEX REPLACE "\\\\${blank}*\n" "" text "${text}")
  string(REPLACE ";" "${semicolon_stand_in}" text "${text}")
  string(REPLACE "[" "${open_bracket_stand_in}" text "${text}")
  string(REPLACE "]" "${close_bracket_stand_in}" text "${text}")
  string(REGEX MATCHALL "${token}" tokens "${text}")
  list(TRANSFORM tokens REPLACE "^/[*/].*" " ")
  list(JOIN tokens "" code)
  # A raw string ends where its own delimiter says, which these tokens cannot tell: a file
  # with one fails rather than be read wrong past it.
  string(FIND "${code}" "R\"" raw_at)
  if(NOT raw_at EQUAL -1)
    list(TRANSFORM tokens REPLACE "^[\"'].*" "\"\"")
    list(JOIN tokens "" blanked)
    if(blanked MATCHES "(^|[^0-9A-Za-z_])(u8|u|U|L)?R\"")
      set(${fault_text} "a raw string literal, which this check does not read" PARENT_SCOPE)
    endif()
  endif()
  string(REGEX MATCHALL "\n${blank}*(#|%:)${blank}*(include|import)[^\n]*" directives
         "\n${code}")
  list(TRANSFORM directives REPLACE "^\n${blank}*(#|%:)${blank}*" "#")
  set(${result} "${directives}" PARENT_SCOPE)
endfunction()

# ---------------------------------------------------------------------------------------------
# The includes

# Checks every include of SOURCE, a file in FOLDER shown as SHOWN. Adds the tree's files the
# includes reach to "reached".
function(check_source source shown folder)
  get_filename_component(source_dir "${source}" DIRECTORY)
  read_include_directives("${source}" directives unread)
  if(unread)
    fault("${shown}: ${unread}")
  endif()
  foreach(directive IN LISTS directives)
    string(REPLACE "${semicolon_stand_in}" ";" directive "${directive}")
    string(REPLACE "${open_bracket_stand_in}" "[" directive "${directive}")
    string(REPLACE "${close_bracket_stand_in}" "]" directive "${directive}")
    string(REGEX MATCH "^#${blank}*([0-9A-Za-z_]+)(.*)$" ignored "${directive}")
    set(kind "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" operand)
    string(STRIP "${directive}" directive)
    if(NOT kind MATCHES "^(include|include_next|import)$")
      continue() # another directive, such as #imports (which the compiler refuses)
    endif()
    if(operand MATCHES "^\"([^\"]+)\"$")
      set(name "${CMAKE_MATCH_1}")
      set(quoted TRUE)
      set(text "\"${name}\"")
      set(outside ", a header from outside the project")
    elseif(operand MATCHES "^<([^>]+)>$")
      set(name "${CMAKE_MATCH_1}")
      set(quoted FALSE)
      set(text "<${name}>")
      set(outside ": a host header outside platform/ (not in ${ALLOWED})")
    elseif(operand MATCHES "^[A-Za-z_][0-9A-Za-z_]*$")
      if(NOT "${shown}>${operand}" IN_LIST macros)
        fault("${shown}: includes ${operand}, a macro this check cannot follow (not in ${ALLOWED})")
      endif()
      continue()
    else()
      fault("${shown}: an include this check cannot read: ${directive}")
      continue()
    endif()
    if(kind STREQUAL "include_next")
      # The search goes on past the folder the including file was found in, the tree: what it
      # finds is a header from outside.
      set(text "<${name}> through #include_next")
      set(outside ": a host header outside platform/ (not in ${ALLOWED})")
      set(real "")
      set(missing FALSE)
    else()
      resolve_include("${source_dir}" "${name}" ${quoted} real missing)
    endif()
    if(missing)
      fault("${shown}: includes ${text}, which reaches no file")
    endif()
    if(real STREQUAL "")
      if(NOT missing)
        header_allowed_in("${folder}" "${name}" ok)
        if(NOT ok)
          fault("${shown}: includes ${text}${outside}")
        endif()
      endif()
    else()
      check_project_include("${shown}" "${folder}" "${name}" "${text}" "${real}")
      if(NOT missing)
        list(APPEND reached "${real}")
      endif()
    endif()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
  set(reached "${reached}" PARENT_SCOPE)
endfunction()

file(REAL_PATH "${SOURCE_DIR}" real_source_dir)
set(checked "")  # real paths
set(reached "")
foreach(folder IN LISTS layers)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${folder}")
    continue()
  endif()
  set(patterns "")
  foreach(suffix IN LISTS source_suffixes)
    list(APPEND patterns "${SOURCE_DIR}/${folder}/*.${suffix}")
  endforeach()
  file(GLOB_RECURSE sources LIST_DIRECTORIES false ${patterns})
  list(SORT sources)
  foreach(source IN LISTS sources)
    file(REAL_PATH "${source}" real)
    if(real IN_LIST checked)
      continue()
    endif()
    list(APPEND checked "${real}")
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    check_source("${source}" "${shown}" "${folder}")
  endforeach()
endforeach()

# Files of other names that an include reaches, and what they reach in turn.
while(TRUE)
  list(REMOVE_DUPLICATES reached)
  list(REMOVE_ITEM reached ${checked})
  if(NOT reached)
    break()
  endif()
  list(POP_FRONT reached source)
  list(APPEND checked "${source}")
  file(RELATIVE_PATH shown "${real_source_dir}" "${source}")
  string(REGEX REPLACE "/.*" "" folder "${shown}")
  if("${folder}" IN_LIST layers AND shown MATCHES "/")
    check_source("${source}" "${shown}" "${folder}")
  endif()
endwhile()

list(LENGTH checked checked_files)
if(faults)
  foreach(text IN LISTS faults)
    message("${text}")
  endforeach()
  list(LENGTH faults count)
  message(FATAL_ERROR "check_includes: ${count} include(s) break the layering")
endif()
message("check_includes: ${checked_files} files, every include within the layering")
