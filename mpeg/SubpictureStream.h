// Subpicture packets (private stream 1, substream 0x20 + n): the input is a sequence of
// subpicture units, each starting with its 16-bit size. A packet never holds bytes of two
// units, and the packet in which a unit begins carries the unit's PTS: the next entry of the
// timing file, or the stream's start time without one.
#pragma once

#include "mpeg/PacketStream.h"

namespace mpdx::pes {

// Follows the units across packets.
struct SpuUnitTracker {
    int32_t unitSize = 0;
    int32_t unitPosition = 0;
    // data[0, n) continues the stream. Returns false when a new unit begins but its size field
    // is not complete in the chunk.
    bool next(const uint8_t* data, int n, int& position, int& size, bool& newUnit);
    void unget(int k) { unitPosition -= k; }
    void reset() { unitSize = unitPosition = 0; }
};

class SubpictureStream : public PacketStream {
public:
    SubpictureStream(InputBuffer* input, int streamNumber, int32_t startTime, LogSink log, const char* timingFileName);
    ~SubpictureStream() override;

    int nextPacket(Packet& packet, int room, bool& groupStart) override;
    int bitRate() override { return spuBitRate * 400; }

    int32_t streamNumber;
    int32_t spuBitRate = 0;
    uint8_t* window = nullptr;
    uint8_t* header;
    uint64_t scheduleTime = 0;
    SpuUnitTracker tracker;
    int32_t lastUnitPts = -1;
    bool broken = false; // a unit with an impossible size ended the stream
};

} // namespace mpdx::pes
