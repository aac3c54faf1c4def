# The event text tables: each UTF-8 source in game/text/ becomes a C++ file of Shift-JIS rows
# at build time (tools/eventtext), which fails the build on any line that breaks a rule.
add_executable(eventtext ${CMAKE_SOURCE_DIR}/tools/eventtext/eventtext.cpp)
set_target_properties(eventtext PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
target_include_directories(eventtext PRIVATE ${CMAKE_SOURCE_DIR})

# name, source, longest row in bytes, events, per stage, articles (headline required)
set(qv_event_texts
    "StageStoryData story 48 8 1 0"
    "RemarkData remarks 48 16 0 0"
    "FollowUpNewsData news_followup 51 16 0 0"
    "NewsData news 51 64 0 0"
    "ArticleData articles 51 200 0 1"
    "StageConversationData conversations 51 4 1 0")
set(qv_event_text_outputs)
foreach(entry ${qv_event_texts})
  separate_arguments(fields UNIX_COMMAND "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 file)
  list(GET fields 2 limit)
  list(GET fields 3 events)
  list(GET fields 4 staged)
  list(GET fields 5 headline)
  set(source ${CMAKE_SOURCE_DIR}/game/text/${file}.txt)
  set(output ${CMAKE_BINARY_DIR}/generated/text/${name}.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/text
    COMMAND eventtext ${name} ${source} ${output} ${limit} ${events} ${staged} ${headline}
    DEPENDS eventtext ${source}
    COMMENT "Event texts: ${file}.txt")
  list(APPEND qv_event_text_outputs ${output})
endforeach()

# The fixed label tables (one text per index): name, source, longest text in bytes, count.
set(qv_label_texts
    "AchievementNameTexts achievement_names 32 20"
    "AchievementConditionTexts achievement_conditions 76 20"
    "WallpaperCaptionTexts wallpaper_captions 80 10"
    "TuneTitleTexts tune_titles 40 15")
foreach(entry ${qv_label_texts})
  separate_arguments(fields UNIX_COMMAND "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 file)
  list(GET fields 2 limit)
  list(GET fields 3 count)
  set(source ${CMAKE_SOURCE_DIR}/game/text/${file}.txt)
  set(output ${CMAKE_BINARY_DIR}/generated/text/${name}.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/text
    COMMAND eventtext --list ${name} ${source} ${output} ${limit} ${count}
    DEPENDS eventtext ${source}
    COMMENT "Label texts: ${file}.txt")
  list(APPEND qv_event_text_outputs ${output})
endforeach()
