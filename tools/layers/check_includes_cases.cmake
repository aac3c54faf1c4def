# Cases for check_includes.cmake: small source trees, each made in WORK_DIR and checked against
# the real allowed list (or a broken copy of it). A tree within the layering must pass; each
# planted fault must fail with its own message.
#
#   cmake -DWORK_DIR=<scratch folder> -P tools/layers/check_includes_cases.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED WORK_DIR)
  message(FATAL_ERROR "check_includes_cases: WORK_DIR is not set")
endif()
set(checker ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake)
set(real_list ${CMAKE_CURRENT_LIST_DIR}/allowed_includes.txt)
set(failed_cases "")

# run_case(NAME EXPECTED LIST FILE CONTENT [FILE CONTENT ...]): CONTENT lines are separated by
# "|", and "@" stands for ";" (which would split the arguments). EXPECTED is PASS, or a regular
# expression the failing check's output must match.
function(run_case name expected list_file)
  # A nameless case would fail into an empty entry of the failed list, unseen.
  if(name STREQUAL "")
    message(FATAL_ERROR "check_includes_cases: a case without a name (a row that did not parse)")
  endif()
  set(tree ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${tree})
  # Every tree has a clean file in each folder, so only the planted line can fail it.
  file(WRITE ${tree}/platform/window.h "#include <SDL.h>\n#include <unistd.h>\n")
  file(WRITE ${tree}/system/log.h "#include <cstdint>\n#include \"platform/window.h\"\n")
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs path content)
    string(REPLACE "|" "\n" content "${content}")
    string(REPLACE "@" ";" content "${content}")
    file(WRITE ${tree}/${path} "${content}\n")
  endwhile()
  # The tree named relative to where the check runs, as a hand-typed "." is.
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${name} -DALLOWED=${list_file}
                          -P ${checker}
                  WORKING_DIRECTORY ${WORK_DIR}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expected STREQUAL "PASS")
    if(NOT result EQUAL 0)
      message("case ${name}: expected to pass, failed:\n${output}")
      set(failed_cases ${failed_cases} ${name} PARENT_SCOPE)
    endif()
  elseif(result EQUAL 0)
    message("case ${name}: expected to fail, passed:\n${output}")
    set(failed_cases ${failed_cases} ${name} PARENT_SCOPE)
  elseif(NOT output MATCHES "${expected}")
    message("case ${name}: failed without the expected message '${expected}':\n${output}")
    set(failed_cases ${failed_cases} ${name} PARENT_SCOPE)
  endif()
endfunction()

# Within the layering: downward edges of the list, the movie header graphics may use, host
# headers in platform/ and the ones listed for a folder, headers beside the including file and
# one reached through ".." within its own folder, the macro includes the list allows for
# platform/fonts.cpp, #include_next in platform/, and includes that are no includes: in a
# comment (a line comment goes on over a continued line), in a string.
run_case(clean PASS ${real_list}
  system/window.cpp "#include \"system/log.h\"|#include \"platform/window.h\"|#include <mutex>"
  pixels/clip_rect.h "#include <cstdint>|#include \"system/log.h\""
  softrender/blit.cpp "#include \"pixels/clip_rect.h\"|#include <emmintrin.h>"
  sound/movie.h "#include \"pixels/clip_rect.h\""
  sound/pcm.cpp "#include <vorbis/vorbisfile.h>|#include \"sound/movie.h\""
  graphics/device/draw.cpp "#include \"sound/movie.h\"|#include <png.h>|#include \"draw.inc\""
  graphics/device/draw.inc "// table"
  graphics/draw_calls.h "#include \"system/log.h\""
  game/main.cpp "#include \"graphics/draw_calls.h\"|#include \"system/log.h\""
  system/files/reader.cpp "#include \"../log.h\""
  platform/fonts.cpp "#include <ft2build.h>|#include FT_FREETYPE_H|#include FT_OUTLINE_H"
  platform/shim.hpp "#include_next <stdio.h>"
  system/quiet.cpp "// #include \"graphics/screen.h\"|/* old:|#include \"graphics/screen.h\"|*/|// C:\\\\|#include \"graphics/screen.h\"|const char* line = \"#include <SDL.h>\"@")

# refused(NAME FILE HEADER WHY [LINE ...]): FILE holds the clean LINEs, then an include of
# HEADER (with its quotes or angle brackets); the real list must refuse it, the check saying
# "FILE: includes HEADER" and WHY.
function(refused name file header why)
  set(lines ${ARGN} "#include ${header}")
  list(JOIN lines "|" content)
  run_case(${name} "${file}: includes ${header}${why}" ${real_list} ${file} "${content}")
  set(failed_cases "${failed_cases}" PARENT_SCOPE)
endfunction()

# The upward edges the library had: each one is refused.
refused(system_includes_graphics system/window.cpp "\"graphics/screen.h\""
        ": system/ may not include graphics/" "#include \"system/log.h\"")
run_case(system_includes_sound_spaced
  "system/pump.cpp: includes \"sound/movie.h\": system/ may not include sound/"
  ${real_list} system/pump.cpp "  #  include   \"sound/movie.h\"")
refused(softrender_includes_graphics softrender/mem_img.cpp "\"graphics/screen.h\""
        ": softrender/ may not include graphics/")
refused(sound_includes_graphics sound/theora.cpp "\"graphics/screen.h\""
        ": sound/ may not include graphics/")
refused(pixels_includes_softrender pixels/image.cpp "\"softrender/mem_img.h\""
        ": pixels/ may not include softrender/")
# Graphics may include the movie headers of sound/, not the rest of it.
refused(graphics_includes_sound_beyond_movies graphics/draw.cpp "\"sound/sound_system.h\""
        ": graphics/ may not include sound/" "#include \"sound/movie.h\"")

# Includes judged by the file they reach: a path that climbs out of its folder, and a project
# header written as a host header (which platform/ may include).
run_case(system_climbs_into_graphics
  "system/window.cpp: includes \"../graphics/screen.h\", which is graphics/screen.h: system/ may not include graphics/"
  ${real_list} graphics/screen.h "// the screen"
  system/window.cpp "#include \"system/log.h\"|#include \"../graphics/screen.h\"")
run_case(platform_includes_graphics_in_angle_brackets
  "platform/window.cpp: includes <graphics/screen.h>: platform/ may not include graphics/"
  ${real_list} graphics/screen.h "// the screen"
  platform/window.cpp "#include <SDL.h>|#include <graphics/screen.h>")
run_case(game_climbs_into_a_state_block
  "game/frame.cpp: includes \"stage/../../system/system_state.h\", which is system/system_state.h, an internal of the library"
  ${real_list} system/system_state.h "// state" game/stage/stage.h "// stage"
  game/frame.cpp "#include \"stage/../../system/system_state.h\"")

# Host headers outside platform/.
refused(sdl_in_system system/input.cpp "<SDL.h>" ": a host header outside platform/")
refused(posix_in_game game/saves.cpp "<unistd.h>" ": a host header outside platform/")
refused(quoted_host_header_in_softrender softrender/blit.cpp "\"SDL.h\""
        ", a header from outside the project")
refused(ffmpeg_in_sound sound/graph.cpp "<libavformat/avformat.h>"
        ": a host header outside platform/")
refused(png_outside_graphics sound/cover.cpp "<png.h>" ": a host header outside platform/")
refused(chrono_outside_platform graphics/clock.cpp "<chrono>" ": a host header outside platform/")

# The game and the library's internals.
refused(game_includes_state_block game/frame.cpp "\"system/system_state.h\""
        ", an internal of the library")
refused(game_includes_step_table game/frame.cpp "\"system/library_steps.h\""
        ", an internal of the library")

# Each way of writing an include that the compiler reads as one, planted in system/ and
# naming graphics/screen.h: the check must read it and refuse the edge. Rows are a name, "~"
# and the planted text, in which "|" ends a line.
# A comment before, inside or split over the directive; continued lines (also with CR LF line
# ends); the "%:" spelling of "#"; #import; a byte-order mark. Then text that only a reader of
# literals and comments gets right: a "/*" in a string, a '"' in a character literal, a digit
# separator; each would otherwise open a comment that hides the include.
string(ASCII 239 187 191 byte_order_mark)
set(screen "\"graphics/screen.h\"")
foreach(row
    "comment_inside_directive~#include /* the screen */ ${screen}"
    "comment_between_hash_and_name~#/**/include ${screen}"
    "comment_before_directive~/* the screen */ #include ${screen}"
    "comment_over_lines_before_directive~int width = 0@ /* the|screen */|/* a|b */ #include ${screen}"
    "continued_directive~#include \\|${screen}"
    "continued_directive_name~#inc\\|lude ${screen}"
    "continued_with_crlf~#include \\\r|${screen}\r"
    "digraph_hash~%:include ${screen}"
    "import_directive~#import ${screen}"
    "byte_order_mark~${byte_order_mark}#include ${screen}"
    "comment_opener_in_string~const char* opener = \"/*\"@|#include ${screen}|// */"
    "quote_in_char_literal~char quote = '\"'@ const char* opener = \"/*\"@|#include ${screen}|// */"
    "digit_separator~int n = 1'2@ const char* s = \"'/*\"@|#include ${screen}|// */")
  string(REGEX MATCH "^([^~]+)~(.*)$" ignored "${row}")
  run_case(${CMAKE_MATCH_1}
    "system/window.cpp: includes \"graphics/screen.h\": system/ may not include graphics/"
    ${real_list} graphics/screen.h "// the screen" system/window.cpp "${CMAKE_MATCH_2}")
endforeach()

# Every suffix a C or C++ file goes by is read, and a file of any other name when an include
# reaches it.
foreach(suffix c cc cpp cxx c++ C h hh hpp hxx h++ H inl inc ipp tpp tcc)
  string(REPLACE "+" "\\+" suffix_pattern "${suffix}")
  run_case(suffix_${suffix}
    "system/window\\.${suffix_pattern}: includes \"graphics/screen.h\": system/ may not include graphics/"
    ${real_list} graphics/screen.h "// the screen" system/window.${suffix} "#include ${screen}")
endforeach()
run_case(reached_file_of_another_name
  "system/table.def: includes \"graphics/screen.h\": system/ may not include graphics/"
  ${real_list} graphics/screen.h "// the screen" system/table.def "#include ${screen}"
  system/window.cpp "#include \"table.def\"")

# What the check cannot follow fails it: each row is a name, the message (a regular
# expression, starting with the file to plant in) and the planted text, separated by "~".
foreach(row
    "macro_include_unlisted~system/window.cpp: includes SCREEN_H, a macro this check cannot follow \\(not in .*allowed_includes.txt\\)~#define SCREEN_H ${screen}|#include SCREEN_H"
    "listed_macro_in_another_file~platform/window.cpp: includes FT_FREETYPE_H, a macro this check cannot follow \\(not in .*allowed_includes.txt\\)~#include <ft2build.h>|#include FT_FREETYPE_H"
    "function_like_macro_include~system/window.cpp: an include this check cannot read: #include HEADER\\(screen\\)~#include HEADER(screen)"
    "include_of_a_number~system/window.cpp: an include this check cannot read: #include 42~#include 42"
    "include_without_name~system/window.cpp: an include this check cannot read: #include\n~#include"
    "unclosed_quote~system/window.cpp: an include this check cannot read: #include \"system/log.h~#include \"system/log.h"
    "comment_in_angle_brackets~system/window.cpp: an include this check cannot read: #include <sys~#include <sys//types.h>"
    "include_next_outside_platform~system/window.cpp: includes <SDL.h> through #include_next: a host header outside platform/~#include_next <SDL.h>"
    "missing_project_header~game/frame.cpp: includes \"graphics/missing.h\", which reaches no file~#include \"graphics/missing.h\""
    "missing_climb~platform/window.cpp: includes \"../tools/missing.h\", which reaches no file~#include \"../tools/missing.h\""
    "missing_absolute~platform/window.cpp: includes </nowhere/missing.h>, which reaches no file~#include </nowhere/missing.h>"
    "raw_string~system/window.cpp: a raw string literal, which this check does not read~const char* text = R\"x(a \" /* b)x\"@|#include ${screen}|// */")
  string(REGEX MATCH "^([^~]+)~(([^/]+/[^:]+)[^~]*)~(.*)$" ignored "${row}")
  run_case(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}" ${real_list} graphics/screen.h "// the screen"
           ${CMAKE_MATCH_3} "${CMAKE_MATCH_4}")
endforeach()

# A list that would let a folder include one above it, or that gives an edge no reason.
file(READ ${real_list} list_text)
file(WRITE ${WORK_DIR}/upward_list.txt "${list_text}\nedge system graphics the screen size\n")
run_case(upward_edge_in_list "edge system -> graphics points up the layers"
  ${WORK_DIR}/upward_list.txt system/log.cpp "#include \"system/log.h\"")
file(WRITE ${WORK_DIR}/reasonless_list.txt "${list_text}\nedge graphics pixels\n")
run_case(edge_without_reason "one without its reason\\): edge graphics pixels"
  ${WORK_DIR}/reasonless_list.txt system/log.cpp "#include \"system/log.h\"")

if(failed_cases)
  message(FATAL_ERROR "check_includes_cases: failed: ${failed_cases}")
endif()
message("check_includes_cases: every case as expected")
