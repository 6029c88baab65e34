// The stream-copy decision of a job: whether the source's video can be copied or requantised
// instead of re-encoded, whether its audio can be copied, and the names of the job's elementary
// streams. The media layer describes the source pins' media types as StreamType values.
#pragma once

#include "foundation/xFilePath.h"

#include <cstdint>

// What the decision needs of one media type.
struct StreamType {
    enum Kind {
        None,         // no type (a null major type)
        Mpeg1Video,   // MPEG-1 video elementary stream
        Mpeg1Payload, // MPEG-1 video as the payload of a system stream
        Mpeg2Video,
        Mpeg1AudioPayload, // MPEG-1 audio
        Mpeg2Audio,
        Ac3,
        Pcm,
        Other,
    };
    Kind kind = None;
    int32_t width = 0, height = 0; // video
    int32_t bitrate = 0;           // video, bit/s
    int32_t sampleRate = 0;        // audio, Hz
    int32_t layer = 0;             // MPEG audio layer, 0 unknown
};

struct StreamCopyInfo {
    enum { ModeEncode = 1, ModeCopy = 2, ModeRequant = 4 };
    enum { AudioKindNone = 0, AudioKindMpeg = 1, AudioKindLpcm = 2, AudioKindAc3 = 3 };

    void Reset() { *this = StreamCopyInfo(); }

    StreamType videoType;
    StreamType audioType;
    int32_t videoMode = ModeEncode;
    int32_t audioMode = ModeEncode;
    int32_t videoKind = 0; // 2 for a DVD target
    int32_t audioKind = AudioKindNone;
    xFilePath destination;
    xFilePath videoFile;
    xFilePath audioFile;
};
