// File times (100-nanosecond steps since 1601, UTC) as local dates.
#pragma once

#include <cstdint>

// year, month, day, hour, minute, second of the local time.
void FileTimeToDateTime(std::uint64_t fileTime, int date[6]);
