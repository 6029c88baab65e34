// DVD AC-3 packets (private stream 1, substream 0x80 + n): fixed-size payloads that fill one
// pack, each with the count of sync frames that begin in it and a pointer to the first.
#pragma once

#include "mpeg/PacketStream.h"

namespace mpdx::pes {

// AC-3 sync frames. `avail` (>= n) bytes are readable, so a header that the chunk end cuts is
// completed and checked before its frame is counted.
struct Ac3FrameCounter {
    int32_t nextFrameOffset = 0; // where the scan resumes in the next chunk
    int count(const uint8_t* data, int n, int avail, int& firstAccess, int& frames);
    void reset() { nextFrameOffset = 0; }
};

// Bytes of an AC-3 sync frame from its header (0B 77, CRC, fscod | frmsizecod); 0 when invalid.
int ac3FrameBytes(const uint8_t* header);

class Ac3Stream : public PacketStream {
public:
    Ac3Stream(InputBuffer* input, int streamNumber, int32_t startTime, LogSink log,
              const char* timingFileName = nullptr);
    ~Ac3Stream() override;

    int nextPacket(Packet& packet, int room, bool& groupStart) override;
    int bitRate() override { return audioBitRate; }

    Ac3FrameCounter counter;
    int32_t audioBitRate = 384000;
    bool firstPacket = true;
    int64_t sampleCount = 0;
    int32_t streamNumber;
    uint8_t* header;
    uint8_t* window = nullptr;
    int32_t frameCount = 0;
};

} // namespace mpdx::pes
