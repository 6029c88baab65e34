// The video elementary-stream parser: finds sequence, GOP and picture headers in consecutive
// chunks of an MPEG-1/2 video stream and times the pictures from the frame rate, each picture's
// temporal reference and its place in decoding order. Start codes cut by a chunk end are found
// in the next chunk.
#pragma once

#include <cstdint>
#include <vector>

#include "mpeg/LogCallback.h"

namespace mpdx {

class VesParser {
public:
    VesParser() { init(nullptr); }

    void init(LogSink log);
    void setTimeOffset(int32_t ticks) { timeOffset = ticks; }

    // Parses n bytes that continue the stream. ptsSeconds and dtsSeconds must come in negative;
    // they and the tick values are set from the first picture of the call. Returns the number
    // of sequence end codes met.
    int parse(const uint8_t* data, int n, double& ptsSeconds, double& dtsSeconds, bool& hasDts, bool& gopSeen,
              int64_t& ptsTicks, int64_t& dtsTicks);
    // As parse(), with the start codes of the chunk already found (findStartCodes over [0, n - 2)):
    // codes at n - 2 or later are ignored.
    int parse(const uint8_t* data, int n, const std::vector<int>& codes, double& ptsSeconds, double& dtsSeconds,
              bool& hasDts, bool& gopSeen, int64_t& ptsTicks, int64_t& dtsTicks);
    // parse() into the fields ptsSeconds, dtsSeconds, hasDts and gopSeen.
    void scan(const uint8_t* data, int n);
    void saveState();
    void restoreState();
    void release() {}

    uint8_t pictureHeader[8];
    uint8_t sequenceHeader[12];
    int32_t pictureHeaderFill;
    int32_t savedZeroCount;
    int32_t savedStartCodeState;
    int32_t savedGopBase;
    int32_t savedPictureCount;
    int32_t gopBase;
    int32_t startCodeState; // 0 searching, 1 after 00 00 01
    int32_t zeroCount;
    int32_t picturesInGop;
    double frameRate; // -1.0 while unknown
    int32_t temporalReference;
    int32_t picturesSinceGop;
    int32_t picturesInLastGop;
    double ptsSeconds;
    double dtsSeconds;
    bool hasDts;
    bool gopSeen;
    int32_t aspectRatio;
    int32_t timeOffset;
    int64_t bytePosition;
    int64_t savedBytePosition;
    LogSink log;
    int32_t bitRateValue; // units of 400 bit/s
    int32_t pictureCount;

private:
    // Acts on the code byte at data[at]; returns 1 for a sequence end.
    int startCode(const uint8_t* data, int at, int n, double& pts, double& dts, bool& dtsFound, bool& gop,
                  int64_t& ptsTicks, int64_t& dtsTicks);
    void pictureStart(const uint8_t* data, int at, int n, double& ptsSeconds, double& dtsSeconds, bool& hasDts,
                      int64_t& ptsTicks, int64_t& dtsTicks);
    void sequenceStart(const uint8_t* data, int at, int n);
    std::vector<int> found; // start codes of the chunk parse() was given

    template <class... T> void debug(const T&... parts) const { log.line(LogLevelDebug, parts...); }
};

// The frame rate of an MPEG-2 frame_rate_code, 0 for none.
double frameRateOfCode(int code);

} // namespace mpdx
