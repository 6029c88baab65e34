// A local date and time with its offset from UTC, as the image's time stamps record it.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>

namespace mpdx {

struct ImageTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int offsetMinutes = 0; // local time minus UTC
};

// The local time of a UTC file time, with the offset in force at that instant.
ImageTime imageTimeOf(const FILETIME& utc);
ImageTime imageTimeNow();
// Seconds since 1970-01-01 UTC.
int64_t unixSecondsNow();

// ECMA-167 timestamp (12 bytes): type 1 (local time) with the offset in minutes, fractions 0.
void putUdfTimestamp(uint8_t* p, const ImageTime& t);
// ECMA-119 directory record date (7 bytes): years since 1900, month, day, hour, minute, second, and the
// offset in 15-minute units.
void putIsoRecordDate(uint8_t* p, const ImageTime& t);
// ECMA-119 volume descriptor date (17 bytes): 16 digits (hundredths 00) and the offset byte.
void isoDateTime(uint8_t* p, const ImageTime& t);

} // namespace mpdx
