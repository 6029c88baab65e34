/*
 * Converts Windows file times into local calendar fields with a UTC offset, and writes those
 * fields in the three byte layouts of the image. imageTimeOf does the conversion for file dates
 * and the current time alike. The functions that write bytes only format its result.
 */
#include "dvd/ImageTime.h"

#include "dvd/ImageBytes.h"
#include "platform/win32/TimeApi.h"

#include <cstdio>

namespace mpdx {

namespace {

// A FILETIME counts units of 100 nanoseconds from 1601-01-01.
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kEpoch1601To1970 = 11'644'473'600;

int64_t ticksOf(const FILETIME& t) {
    return int64_t(uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime);
}

} // namespace

ImageTime imageTimeOf(const FILETIME& utc) {
    ImageTime t;
    FILETIME local;
    SYSTEMTIME parts;
    // When either conversion fails, the result keeps its zero fields.
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &parts))
        return t;
    t.year = parts.wYear, t.month = parts.wMonth, t.day = parts.wDay;
    t.hour = parts.wHour, t.minute = parts.wMinute, t.second = parts.wSecond;
    // Two hours ahead of UTC is a difference of 72,000,000,000 ticks, which is 7200 seconds or 120
    // minutes.
    t.offsetMinutes = int((ticksOf(local) - ticksOf(utc)) / kTicksPerSecond / 60);
    return t;
}

ImageTime imageTimeNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return imageTimeOf(now);
}

int64_t unixSecondsNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return ticksOf(now) / kTicksPerSecond - kEpoch1601To1970;
}

void putUdfTimestamp(uint8_t* p, const ImageTime& t) {
    // The offset is 12-bit two's complement below the type: -300 minutes becomes 0xED4 and the
    // field 0x1ED4.
    PutLe16(p, 0x1000 | (uint32_t(t.offsetMinutes) & 0x0FFF));
    PutLe16(p + 2, uint32_t(t.year));
    p[4] = uint8_t(t.month), p[5] = uint8_t(t.day), p[6] = uint8_t(t.hour);
    p[7] = uint8_t(t.minute), p[8] = uint8_t(t.second);
    p[9] = p[10] = p[11] = 0;
}

void putIsoRecordDate(uint8_t* p, const ImageTime& t) {
    p[0] = uint8_t(t.year - 1900), p[1] = uint8_t(t.month), p[2] = uint8_t(t.day);
    p[3] = uint8_t(t.hour), p[4] = uint8_t(t.minute), p[5] = uint8_t(t.second);
    // -300 minutes is -20 quarter hours, stored as 0xEC.
    p[6] = uint8_t(int8_t(t.offsetMinutes / 15));
}

void isoDateTime(uint8_t* p, const ImageTime& t) {
    char digits[32];
    // The remainders hold each field to its width, so that the text has the 16 digits copied
    // below.
    std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d00", t.year % 10000, t.month % 100, t.day % 100,
                  t.hour % 100, t.minute % 100, t.second % 100);
    std::memcpy(p, digits, 16);
    p[16] = uint8_t(int8_t(t.offsetMinutes / 15));
}

} // namespace mpdx
