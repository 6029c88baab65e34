// The demultiplexer's entry points for other programs, each a thin front for mpegdemuxtracks.
#include "mpeg/mpegdemux.h"

#include "mpeg/DemuxRun.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A stream or substream id text: "0x" + hexadecimal, or decimal with an optional minus sign
// (mpegdemux2 passes its number as decimal text; a negative one means the whole payload).
// False when it is neither.
bool parseId(const char* text, int32_t& value) {
    if (!text)
        return false;
    const bool hex = (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'));
    const bool negative = !hex && text[0] == '-';
    const char* digits = hex ? text + 2 : negative ? text + 1 : text;
    if (!*digits || *digits == '-' || *digits == '+' || *digits == ' ')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(digits, &end, hex ? 16 : 10);
    if (errno || *end || v > (negative ? 0x80000000ull : 0xFFFFFFFFull))
        return false;
    if (negative)
        value = static_cast<int32_t>(-static_cast<int64_t>(v));
    else
        value = static_cast<int32_t>(static_cast<uint32_t>(v)); // "0xffffffff" is -1: the whole payload
    return true;
}

std::string hexText(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
    return text;
}

} // namespace

extern "C" MPEGDEMUX_API int mpegdemux1(int argCount, const char* input, const char* streamId, const char* output,
                                        const char* substreamId, DemuxProgress progress) {
    DemuxTrack track{};
    track.argCount = argCount;
    if (!parseId(streamId, track.streamId)) {
        std::printf("Stream ID must be in the range 0..0xFF\n");
        return 1;
    }
    track.substream = -1;
    if (substreamId && !parseId(substreamId, track.substream)) {
        std::printf("Substream ID must be in the range 0..0xFF\n");
        return 1;
    }
    track.outputFile = output;
    track.next = nullptr;
    return mpegdemuxtracks(input, &track, progress);
}

namespace {

// The first video stream and the first MPEG audio stream: the runs of mpegdemux1(4, "0xE0") and
// mpegdemux1(4, "0xC0", substream), made in one pass over the input when that gives the same result.
int videoAndAudio(const char* input, const char* videoOutput, const char* audioOutput, const char* substream) {
    int32_t substreamId = -1;
    if (!substream || parseId(substream, substreamId)) {
        const DemuxTrack video{4, 0xE0, -1, videoOutput, nullptr};
        const DemuxTrack audio{4, 0xC0, substreamId, audioOutput, nullptr};
        int results[2];
        if (mpdx::demux::runTwoInOnePass(input, video, audio, results))
            return results[0] || results[1] ? 1 : 0;
    }
    const int video = mpegdemux1(4, input, "0xE0", videoOutput, nullptr, nullptr);
    const int audio = mpegdemux1(4, input, "0xC0", audioOutput, substream, nullptr);
    return video || audio ? 1 : 0;
}

} // namespace

extern "C" MPEGDEMUX_API int mpegdemux(const char* input, const char* videoOutput, const char* audioOutput) {
    return videoAndAudio(input, videoOutput, audioOutput, nullptr);
}

extern "C" MPEGDEMUX_API int mpegdemux2(const char* input, const char* videoOutput, const char* audioOutput,
                                        int number) {
    return videoAndAudio(input, videoOutput, audioOutput, std::to_string(number).c_str());
}

extern "C" MPEGDEMUX_API int mpegdemux_audio(const char* input, const char* output, int streamId, int substreamId) {
    return mpegdemux1(4, input, hexText(streamId).c_str(), output, hexText(substreamId).c_str(), nullptr) ? 1 : 0;
}
