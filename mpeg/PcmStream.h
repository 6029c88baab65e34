// DVD linear-PCM packets (private stream 1, substream 0xA0 + n) of 48 kHz 16-bit stereo input:
// fixed-size payloads that fill one pack, each with the count of 320-byte audio frames that
// begin in it, a pointer to the first and the frame number.
#pragma once

#include "mpeg/PacketStream.h"

namespace mpdx::pes {

// Frames of 320 bytes (1/600 s of 48 kHz 16-bit stereo).
struct LpcmFrameCounter {
    int32_t bytesToNextFrame = 0; // where the next frame begins in the next chunk
    int count(const uint8_t* data, int n, int& firstAccess, int& frames);
    void reset() { bytesToNextFrame = 0; }
};

class PcmStream : public PacketStream {
public:
    PcmStream(InputBuffer* input, int streamNumber, int32_t startTime);
    ~PcmStream() override;

    int nextPacket(Packet& packet, int room, bool& groupStart) override;
    int bitRate() override { return audioBitRate; }

    int32_t audioBitRate = 1536000;
    bool firstPacket = true;
    int32_t streamNumber;
    uint8_t* header;
    uint8_t* window = nullptr;
    int32_t channelsMinusOne = 1;
    int32_t lpcmFrameNumber = 0;
    int32_t lpcmFrameCount = 0;
    LpcmFrameCounter counter;
};

} // namespace mpdx::pes
