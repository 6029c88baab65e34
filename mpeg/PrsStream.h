// An existing MPEG-2 program stream as the video input of the DVD muxer: the video elementary
// stream carried in its first video PES stream is taken out of its packs and packets and
// handed on in new video packets, timed like the video stream (times truncated to ticks).
#pragma once

#include "mpeg/VideoStream.h"

namespace mpdx::pes {

// The payload bytes of the first video PES stream (0xE0-0xEF) of a program stream; pack,
// system and PES headers and all other streams are skipped.
class ProgramStreamVideoSource : public Stream {
public:
    explicit ProgramStreamVideoSource(InputBuffer* programStream) : in(programStream) {}
    ~ProgramStreamVideoSource() override { delete in; }

    bool atEnd() override { return !findPayload(); }
    int read(void* buffer, int n) override;

    InputBuffer* in; // owned; its byte source belongs to the muxer
    int videoId = -1;
    int remaining = 0; // payload bytes of the current video packet not yet handed out

private:
    bool findPayload();
};

class PrsStream : public VideoStream {
public:
    PrsStream(InputBuffer* input, int streamNumber, int32_t startTime);

    int nextPacket(Packet& packet, int room, bool& groupStart) override;

private:
    std::unique_ptr<ProgramStreamVideoSource> video;
};

} // namespace mpdx::pes
