#include "mpeg/PcmStream.h"

#include <cmath>

namespace {

constexpr int kHeaderBufferSize = 2000;
constexpr int kLpcmFrameBytes = 320;
constexpr int kLpcmFrameTicks = 150;
constexpr int kLpcmPayload = 2008;
constexpr int kAc3Payload = 2011;
constexpr int kAc3FrameSamples = 1536;
constexpr int kPrivateBufferKiB = 58;

// Nominal kbit/s by frmsizecod / 2 (ATSC A/52).
const int kAc3Rates[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};

} // namespace

int ac3FrameBytes(const uint8_t* h) {
    if (h[0] != 0x0B || h[1] != 0x77)
        return 0;
    const int fscod = h[4] >> 6;
    const int code = h[4] & 0x3F;
    if (fscod >= 3 || code >= 38)
        return 0;
    const int rate = kAc3Rates[code / 2];
    int words;
    switch (fscod) {
    case 0: // 48 kHz
        words = rate * 2;
        break;
    case 1: // 44.1 kHz: 1536 samples of 16-bit words, rounded down, odd codes one word more
        words = rate * 960 / 441 + (code & 1);
        break;
    default: // 32 kHz
        words = rate * 3;
        break;
    }
    return words * 2;
}

int LpcmFrameCounter::count(const uint8_t* /*data*/, int n, int& firstAccess, int& frames) {
    firstAccess = bytesToNextFrame + 1;
    const int after = n - bytesToNextFrame;
    frames = after > 0 ? (after + kLpcmFrameBytes - 1) / kLpcmFrameBytes : 0;
    bytesToNextFrame = kLpcmFrameBytes * frames - after;
    return 0;
}

int Ac3FrameCounter::count(const uint8_t* data, int n, int avail, int& firstAccess, int& frames) {
    frames = 0;
    firstAccess = 0;
    int pos = nextFrameOffset;
    while (pos < n) {
        if (data[pos] == 0x0B && pos + 4 < avail) {
            const int size = ac3FrameBytes(data + pos);
            if (size > 0) {
                ++frames;
                if (firstAccess == 0)
                    firstAccess = pos + 1;
                pos += size;
                continue;
            }
        }
        ++pos;
    }
    nextFrameOffset = pos - n;
    return 0;
}

namespace mpdx::pes {

void startPrivateAudioHeader(uint8_t* header, bool first) {
    startHeader(header, 0xBD, 0x81);
    header[7] = first ? 0x81 : 0x80;
    header[8] = 10;
    for (int i = 14; i < 19; ++i)
        header[i] = 0xFF;
    if (first)
        putPstdExtension(header + 14, kPrivateBufferKiB);
}

static void pointPrivatePacket(Packet& packet, uint8_t* header, uint8_t* window, int n, bool first) {
    packet.valid = true;
    packet.header = header;
    packet.flags = header + 6;
    packet.pts = header + 9;
    packet.dts = nullptr;
    packet.extension = Extension{};
    if (first)
        usePstdExtension(packet, header + 14);
    packet.hasSubstreamId = true;
    packet.substream = header + 19;
    packet.payload = window;
    packet.payloadLength = n;
}

PcmStream::PcmStream(InputBuffer* input, int streamNumber, int32_t startTime)
    : PacketStream(input, startTime, nullptr, nullptr), streamNumber(streamNumber),
      header(new uint8_t[kHeaderBufferSize]) {}

PcmStream::~PcmStream() {
    delete[] header;
}

int PcmStream::nextPacket(Packet& packet, int /*room*/, bool& /*groupStart*/) {
    if (isFinished())
        return endOfInput(packet);
    startPrivateAudioHeader(header, firstPacket);
    const int n = input->peek(window, kLpcmPayload);
    int firstAccess = 0, frames = 0;
    counter.count(window, n, firstAccess, frames);
    header[19] = substreamId(KindLpcm, streamNumber);
    header[20] = static_cast<uint8_t>(frames);
    // The pointer counts past the three bytes that follow it; 0 when no frame begins here.
    const int pointer = frames > 0 ? firstAccess + 3 : 0;
    header[21] = static_cast<uint8_t>(pointer >> 8);
    header[22] = static_cast<uint8_t>(pointer);
    header[23] = static_cast<uint8_t>(lpcmFrameNumber & 0x1F);
    header[24] = static_cast<uint8_t>(channelsMinusOne);
    header[25] = 0x80;
    const int64_t pts = static_cast<int64_t>(kLpcmFrameTicks) * lpcmFrameCount + startTime;
    writeTimeStamp(header + 9, 2, static_cast<uint32_t>(pts));
    lpcmFrameCount += frames;
    lpcmFrameNumber = (lpcmFrameNumber + frames) % 20;
    pointPrivatePacket(packet, header, window, n, firstPacket);
    packet.hasLpcmHeader = true;
    packet.lpcmHeader = header + 20;
    packet.hasAc3Header = false;
    putLength(header, n + 20);
    firstPacket = false;
    return 0;
}

Ac3Stream::Ac3Stream(InputBuffer* input, int streamNumber, int32_t startTime, LogFunction log,
                     const char* timingFileName)
    : PacketStream(input, startTime, log, timingFileName), streamNumber(streamNumber),
      header(new uint8_t[kHeaderBufferSize]) {}

Ac3Stream::~Ac3Stream() {
    delete[] header;
}

int Ac3Stream::nextPacket(Packet& packet, int /*room*/, bool& /*groupStart*/) {
    if (isFinished())
        return endOfInput(packet);
    startPrivateAudioHeader(header, firstPacket);
    const int n = input->peek(window, kAc3Payload);
    // Four bytes beyond the payload complete a frame header that the payload's end cuts.
    const int avail = n > 0 ? input->ensure(4) : 0;
    int firstAccess = 0, frames = 0;
    counter.count(window, n, avail, firstAccess, frames);
    input->giveBack(avail - n);
    const int64_t pts = static_cast<int64_t>(std::floor(sampleCount * 90000.0 / 48000.0 + 0.5)) + startTime;
    writeTimeStamp(header + 9, 2, static_cast<uint32_t>(pts));
    sampleCount += static_cast<int64_t>(kAc3FrameSamples) * frames;
    frameCount += frames;
    header[19] = substreamId(KindAc3, streamNumber);
    header[20] = static_cast<uint8_t>(frames);
    header[21] = static_cast<uint8_t>(firstAccess >> 8);
    header[22] = static_cast<uint8_t>(firstAccess);
    pointPrivatePacket(packet, header, window, n, firstPacket);
    packet.hasLpcmHeader = false;
    packet.hasAc3Header = true;
    packet.ac3Header = header + 20;
    putLength(header, n + 17);
    firstPacket = false;
    return 0;
}

} // namespace mpdx::pes
