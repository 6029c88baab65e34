#include "mpeg/VesParser.h"

#include "mpeg/HeaderPrinter.h"
#include "mpeg/StartCodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>

namespace mpdx {

double frameRateOfCode(int code) {
    switch (code) {
    case 1:
        return 24000.0 / 1001.0;
    case 2:
        return 24.0;
    case 3:
        return 25.0;
    case 4:
        return 30000.0 / 1001.0;
    case 5:
        return 30.0;
    case 6:
        return 50.0;
    case 7:
        return 60000.0 / 1001.0;
    case 8:
        return 60.0;
    default:
        return 0.0;
    }
}

void VesParser::init(LogSink logSink) {
    std::memset(pictureHeader, 0, sizeof pictureHeader);
    std::memset(sequenceHeader, 0, sizeof sequenceHeader);
    pictureHeader[2] = 0x01;
    sequenceHeader[2] = 0x01;
    sequenceHeader[3] = 0xB3;
    pictureHeaderFill = 3;
    savedZeroCount = savedStartCodeState = savedGopBase = savedPictureCount = 0;
    gopBase = startCodeState = zeroCount = picturesInGop = 0;
    frameRate = -1.0;
    temporalReference = picturesSinceGop = picturesInLastGop = 0;
    ptsSeconds = dtsSeconds = -1.0;
    hasDts = gopSeen = false;
    aspectRatio = 0;
    timeOffset = 0;
    bytePosition = savedBytePosition = 0;
    log = logSink;
    bitRateValue = 0;
    pictureCount = 0;
}

void VesParser::saveState() {
    savedZeroCount = zeroCount;
    savedStartCodeState = startCodeState;
    savedGopBase = gopBase;
    savedPictureCount = pictureCount;
    savedBytePosition = bytePosition;
}

void VesParser::restoreState() {
    zeroCount = savedZeroCount;
    startCodeState = savedStartCodeState;
    gopBase = savedGopBase;
    pictureCount = savedPictureCount;
    bytePosition = savedBytePosition;
}

void VesParser::scan(const uint8_t* data, int n) {
    ptsSeconds = dtsSeconds = -1.0;
    hasDts = gopSeen = false;
    int64_t pts = 0, dts = 0;
    parse(data, n, ptsSeconds, dtsSeconds, hasDts, gopSeen, pts, dts);
}

namespace {
// A header printed only when a log line takes it: without a log nothing is formatted.
struct HeaderDump {
    std::ostream& (*printer)(std::ostream&, const uint8_t*);
    const uint8_t* record;
};
std::ostream& operator<<(std::ostream& os, const HeaderDump& d) {
    return d.printer(os, d.record);
}
HeaderDump dump(std::ostream& (*printer)(std::ostream&, const uint8_t*), const uint8_t* record) {
    return {printer, record};
}
} // namespace

// `at` indexes the byte after 00 00 01 00.
void VesParser::pictureStart(const uint8_t* data, int at, int n, double& pts, double& dts, bool& dtsFound,
                             int64_t& ptsTicks, int64_t& dtsTicks) {
    const int have = std::min(4, n - at);
    std::memcpy(pictureHeader + 4, data + at, static_cast<size_t>(std::max(have, 0)));
    pictureHeader[3] = 0x00;
    pictureHeaderFill = 4 + std::max(have, 0);
    if (pictureHeaderFill < 8)
        debug("*********PPPPPPPPPPPPPHHHHHHHHHHHHHHH************ ", have + 1, " phsize = ", pictureHeaderFill);
    const int tr = (pictureHeader[4] << 2) | (pictureHeader[5] >> 6);
    const int codingType = (pictureHeader[5] >> 3) & 0x07;
    // Without a known frame rate no picture can be timed; the packet then carries no stamps.
    if (pts < 0 && frameRate > 0) {
        pts = (tr + gopBase) / frameRate;
        ptsTicks = static_cast<int64_t>(std::floor(pts * 90000.0 + 0.5)) + timeOffset;
        if (codingType != 3) {
            dts = (pictureCount - 1) / frameRate;
            dtsTicks = static_cast<int64_t>(std::floor(dts * 90000.0 + 0.5)) + timeOffset;
            dtsFound = true;
        }
    }
    ++picturesInGop;
    ++picturesSinceGop;
    temporalReference = tr;
    debug("P ", pictureCount, dump(printPictureHeader, pictureHeader), " , pts = ", pts, " sec, dts =  ", dts, "sec, ",
          gopBase, gopBase + tr);
    ++pictureCount;
}

// `at` indexes the byte after 00 00 01 B3.
void VesParser::sequenceStart(const uint8_t* data, int at, int n) {
    const int have = std::clamp(n - at, 0, 8);
    std::memcpy(sequenceHeader + 4, data + at, static_cast<size_t>(have));
    if (have < 8)
        log.line(LogLevelWarning, "sequence header incomplete");
    debug("*********SSSSSSSSSSSHHHHHHHHHHHHHHH************");
    aspectRatio = sequenceHeader[7] >> 4;
    bitRateValue = (sequenceHeader[8] << 10) | (sequenceHeader[9] << 2) | (sequenceHeader[10] >> 6);
    int code = sequenceHeader[7] & 0x0F;
    if (code > 8)
        code = 0;
    debug("Framerate = ", frameRate);
    if (code != 0 && frameRate < 0)
        frameRate = frameRateOfCode(code);
    debug("R", frameRate > 0 ? 10000000.0 / frameRate : 0.0, "R", "S ", dump(printSequenceHeader, sequenceHeader));
}

int VesParser::parse(const uint8_t* data, int n, double& pts, double& dts, bool& dtsFound, bool& gop, int64_t& ptsTicks,
                     int64_t& dtsTicks) {
    found.clear();
    if (n > 2)
        findStartCodes(data, 0, n - 2, found);
    return parse(data, n, found, pts, dts, dtsFound, gop, ptsTicks, dtsTicks);
}

// `at` indexes the byte after 00 00 01.
int VesParser::startCode(const uint8_t* data, int at, int n, double& pts, double& dts, bool& dtsFound, bool& gop,
                         int64_t& ptsTicks, int64_t& dtsTicks) {
    int ends = 0;
    switch (data[at]) {
    case 0x00:
        pictureStart(data, at + 1, n, pts, dts, dtsFound, ptsTicks, dtsTicks);
        break;
    case 0xB8:
        gopBase = pictureCount;
        gop = true;
        picturesInGop = 0;
        picturesInLastGop = picturesSinceGop;
        picturesSinceGop = 0;
        break;
    case 0xB3:
        sequenceStart(data, at + 1, n);
        break;
    case 0xB2:
        debug("U");
        break;
    case 0xB7:
        ++ends;
        break;
    default:
        break;
    }
    startCodeState = 0;
    zeroCount = 0;
    return ends;
}

int VesParser::parse(const uint8_t* data, int n, const std::vector<int>& codes, double& pts, double& dts,
                     bool& dtsFound, bool& gop, int64_t& ptsTicks, int64_t& dtsTicks) {
    ptsTicks = 0;
    dtsTicks = 0;
    gop = false;
    int ends = 0;
    if (n <= 0)
        return 0;
    if (pictureHeaderFill < 8) {
        // The last picture header was cut by the chunk end: complete it from this chunk.
        const int missing = std::min(8 - pictureHeaderFill, n);
        std::memcpy(pictureHeader + pictureHeaderFill, data, static_cast<size_t>(missing));
        pictureHeaderFill += missing;
        debug("***COPY REST***", dump(printPictureHeader, pictureHeader));
    }
    bytePosition += n;
    // A zero counts towards a start code unless it is the last byte of the code before.
    auto plainByte = [&](int i) {
        if (data[i] == 0x00)
            ++zeroCount;
        else if (data[i] == 0x01 && zeroCount >= 2)
            startCodeState = 1;
        else
            zeroCount = 0;
    };
    int i = 0;
    // A start code that the end of the previous chunk cut: byte by byte until nothing carries over.
    for (; i < n && (startCodeState != 0 || zeroCount != 0); ++i) {
        if (startCodeState != 0)
            ends += startCode(data, i, n, pts, dts, dtsFound, gop, ptsTicks, dtsTicks);
        else
            plainByte(i);
    }
    // From there on each start code is one of those found, unless its zeros began within the last.
    for (int code : codes) {
        if (code < i)
            continue;
        if (code + 2 >= n)
            break;
        i = code + 3;
        if (i == n) { // the code's last byte comes with the next chunk
            startCodeState = 1;
            zeroCount = 2;
            break;
        }
        ends += startCode(data, i, n, pts, dts, dtsFound, gop, ptsTicks, dtsTicks);
        ++i;
    }
    // After the last start code the chunk's last two bytes may begin one that the next chunk ends.
    if (startCodeState == 0)
        for (int j = std::max(i, n - 2); j < n; ++j)
            plainByte(j);
    return ends;
}

} // namespace mpdx
