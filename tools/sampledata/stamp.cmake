# Writes OUTPUT, a header with the stamp of the sample set: a hash over the generator's
# sources, so any change to what makes the set makes it again in the folders that hold it.
# Called at build time with -DOUTPUT=... -DSOURCE_DIR=... -DSHARED=a,b (the game's tables the
# generator includes).
file(GLOB sources ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
list(SORT sources)
string(REPLACE "," ";" shared "${SHARED}")
list(APPEND sources ${shared})
set(all "")
foreach(source ${sources})
  file(SHA256 ${source} hash)
  get_filename_component(name ${source} NAME)
  string(APPEND all "${name}:${hash};")
endforeach()
string(SHA256 stamp "${all}")
string(SUBSTRING "${stamp}" 0 16 stamp)
set(text "// Made by stamp.cmake from the generator's sources.\n#pragma once\n#define QV_SAMPLEDATA_SOURCES_HASH \"${stamp}\"\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE ${OUTPUT} "${text}")
endif()
