#include "mpeg/AudioStream.h"

#include <algorithm>
#include <cstring>

namespace mpdx::pes {

namespace {

constexpr int kHeaderBufferSize = 1000;

// kbit/s by bitrate_index (rows) for Layer I, II and III.
const int kBitRates[16][3] = {{0, 0, 0},       {32, 32, 32},    {64, 48, 40},    {96, 56, 48},
                              {128, 64, 56},   {160, 80, 64},   {192, 96, 80},   {224, 112, 96},
                              {256, 128, 112}, {288, 160, 128}, {320, 192, 160}, {352, 224, 192},
                              {384, 256, 224}, {416, 320, 256}, {448, 384, 320}, {-1, -1, -1}};

bool isFrameSync(const uint8_t* p) {
    return p[0] == 0xFF && (p[1] & 0xF0) == 0xF0;
}

} // namespace

int mpegAudioBitRate(const uint8_t* h) {
    const int index = h[2] >> 4;
    int layerColumn;
    switch ((h[1] >> 1) & 0x03) {
    case 3:
        layerColumn = 0;
        break;
    case 2:
        layerColumn = 1;
        break;
    case 1:
        layerColumn = 2;
        break;
    default:
        return 0;
    }
    const int kbps = kBitRates[index][layerColumn];
    return kbps > 0 ? kbps * 1000 : kbps;
}

int mpegAudioSampleRate(const uint8_t* h) {
    static const int rates[4] = {44100, 48000, 32000, 1};
    return rates[(h[2] >> 2) & 0x03];
}

AudioStream::AudioStream(InputBuffer* input, int streamNumber, int32_t startTime)
    : PacketStream(input, startTime, nullptr, nullptr), streamNumber(streamNumber),
      header(new uint8_t[kHeaderBufferSize]) {}

AudioStream::~AudioStream() {
    delete[] header;
}

void AudioStream::countFrame(const uint8_t* h, int& pos, bool beginsHere) {
    const int rate = mpegAudioBitRate(h);
    const int frequency = mpegAudioSampleRate(h);
    if (sampleRate == 0)
        sampleRate = frequency;
    if (audioBitRate == 0)
        audioBitRate = rate;
    if (beginsHere && ptsSeconds < 0 && sampleRate > 0) {
        ptsSeconds = static_cast<double>(samplePosition) / sampleRate;
        ptsSamplePosition = samplePosition;
    }
    ++frameCount;
    samplePosition += samplesPerFrame;
    const int length = rate > 0 ? rate * 144 / frequency + ((h[2] >> 1) & 0x01) : 0;
    pos += length >= 1 ? length : 1;
}

void AudioStream::scanFrames(const uint8_t* data, int n) {
    int pos = nextFrameOffset;
    if (cutLength > 0 && n > 0) {
        // A frame header cut by the last chunk end: complete it from this chunk. The frame began
        // in the last packet, so it gives this one no time stamp.
        const int missing = std::min(4 - cutLength, n);
        std::memcpy(cutHeader + cutLength, data, static_cast<size_t>(missing));
        pos = 0;
        if (cutLength + missing == 4 && isFrameSync(cutHeader)) {
            pos = -cutLength;
            countFrame(cutHeader, pos, false);
            // A header without a frame length moves on by one byte only, which still lies in the
            // last chunk: the search goes on at this chunk's start.
            pos = std::max(pos, 0);
        }
        cutLength = 0;
    }
    while (pos < n) {
        if (n - pos >= 4) {
            if (isFrameSync(data + pos))
                countFrame(data + pos, pos, true);
            else
                ++pos; // lost sync: look for the next frame header
            continue;
        }
        if (data[pos] == 0xFF && (n - pos == 1 || (data[pos + 1] & 0xF0) == 0xF0)) {
            cutLength = n - pos;
            std::memcpy(cutHeader, data + pos, static_cast<size_t>(cutLength));
            pos = n;
            break;
        }
        ++pos;
    }
    nextFrameOffset = pos - n;
}

int AudioStream::nextPacket(Packet& packet, int room, bool& /*groupStart*/) {
    if (isFinished())
        return endOfInput(packet);
    startHeader(header, 0xC0 + (streamNumber & 0x1F), firstPacket ? 0x85 : 0x81);
    uint8_t* flags = header + 6;
    flags[1] = 0x80;
    flags[2] = 5;
    const int n = input->peek(window, room - 14);
    ptsSeconds = -1.0;
    scanFrames(window, n);
    packet.pts = nullptr;
    packet.dts = nullptr;
    if (ptsSeconds >= 0) {
        // Whole ticks from the sample count: the product in seconds would lose a tick to rounding
        // error at many frame starts (1152 x 3 samples at 48 kHz give 6479.999... ticks).
        const int64_t ticks = ptsSamplePosition * 90000 / sampleRate;
        writeTimeStamp(header + 9, 2, static_cast<uint32_t>(ticks + startTime));
        packet.pts = header + 9;
    } else {
        flags[1] = 0; // the five header-data bytes go out as stuffing
    }
    putLength(header, n + 8);
    packet.valid = true;
    packet.header = header;
    packet.flags = flags;
    packet.extension = Extension{};
    packet.payload = window;
    packet.payloadLength = n;
    packet.hasLpcmHeader = packet.hasAc3Header = packet.hasSubstreamId = false;
    firstPacket = false;
    return 0;
}

} // namespace mpdx::pes
