// File times as local dates, for find results.
#include "system/files/file_time.h"

#include "platform/files.h"

void FileTimeToDateTime(std::uint64_t fileTime, int date[6]) {
    const platform::LocalDate local = platform::FileTimeToLocalDate(fileTime);
    date[0] = local.year;
    date[1] = local.month;
    date[2] = local.day;
    date[3] = local.hour;
    date[4] = local.minute;
    date[5] = local.second;
}
