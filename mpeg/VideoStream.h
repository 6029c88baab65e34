// Video PES packets (stream ids 0xE0 + n) from an MPEG-1/2 video elementary stream.
#pragma once

#include "mpeg/PacketStream.h"
#include "mpeg/VesParser.h"

#include <vector>

namespace mpdx::pes {

class VideoStream : public PacketStream {
public:
    VideoStream(InputBuffer* input, int streamNumber, int32_t startTime, LogSink log,
                const char* timingFileName = nullptr);
    ~VideoStream() override;

    int nextPacket(Packet& packet, int room, bool& groupStart) override;
    int bitRate() override { return 400 * parser.bitRateValue; }

    int32_t streamNumber;
    uint8_t* window = nullptr;
    uint8_t* header;
    uint64_t scheduleTime = 0;
    VesParser parser;

protected:
    // Builds one packet whose payload starts at `window`; shared with the program-stream input.
    // rounded: the parser's stamps (rounded ticks); else its times in seconds truncated to ticks.
    int buildPacket(Packet& packet, int room, bool& groupStart, bool rounded);

    std::vector<int> codes; // start codes of the packet being built
};

// The first sequence header or GOP start code (00 00 01 B3 / B8) at or after `from` whose first
// byte lies below `end`; the code's last byte may lie up to `avail`. -1 when there is none.
// Searching from 1 in data that opens with a sequence header skips the GOP header of that group.
int findGroupStart(const uint8_t* data, int from, int end, int avail);

} // namespace mpdx::pes
