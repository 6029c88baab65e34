// MPEG-1 audio PES packets (stream ids 0xC0 + n), each filling the space offered and stamped
// with the time of the first frame whose header begins in it.
#pragma once

#include "mpeg/PacketStream.h"

namespace mpdx::pes {

class AudioStream : public PacketStream {
public:
    AudioStream(InputBuffer* input, int streamNumber, int32_t startTime);
    ~AudioStream() override;

    int nextPacket(Packet& packet, int room, bool& groupStart) override;
    int bitRate() override { return audioBitRate; }

    int32_t streamNumber;
    int32_t audioBitRate = 0;
    int32_t samplesPerFrame = 1152;
    // 64-bit: input of sync bytes alone counts a frame per byte.
    int64_t frameCount = 0;
    int64_t samplePosition = 0;
    int32_t sampleRate = 0;
    bool firstPacket = true;
    double ptsSeconds = -1.0;
    uint8_t* header;
    uint8_t* window = nullptr;
    int32_t nextFrameOffset = 0;

    // Counts the frames whose headers begin in data[0, n) and carries the next frame's offset.
    void scanFrames(const uint8_t* data, int n);

private:
    void countFrame(const uint8_t* frameHeader, int& pos, bool beginsHere);
    int64_t ptsSamplePosition = 0; // the sample position behind ptsSeconds
    uint8_t cutHeader[4] = {};
    int cutLength = 0;
};

// Bit rate in bits per second of an MPEG-1 audio header (0 free format, -1 invalid index).
int mpegAudioBitRate(const uint8_t* frameHeader);
// Sampling frequency in Hz of an MPEG-1 audio header (1 for the reserved code).
int mpegAudioSampleRate(const uint8_t* frameHeader);

} // namespace mpdx::pes
