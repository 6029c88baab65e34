/*
 * Cuts an AC-3 stream into packets and notes in each header how many frames begin there and where
 * the first one does. nextPacket hands its window to the counter, which steps from frame to frame
 * by the sizes that ac3FrameBytes works out. The counter's offset carries over between packets, so
 * windows must be scanned once each and in stream order.
 */
#include "mpeg/Ac3Stream.h"

#include <cmath>

namespace mpdx::pes {

namespace {

constexpr int kHeaderBufferSize = 2000;
constexpr int kAc3Payload = 2011;
constexpr int kAc3FrameSamples = 1536;

// Nominal kbit/s by frmsizecod / 2 (ATSC A/52).
const int kAc3Rates[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};

} // namespace

int ac3FrameBytes(const uint8_t* h) {
    if (h[0] != 0x0B || h[1] != 0x77)
        return 0;
    const int fscod = h[4] >> 6;
    const int code = h[4] & 0x3F;
    // Codes below 38 keep code / 2 inside the 19 rates.
    if (fscod >= 3 || code >= 38)
        return 0;
    const int rate = kAc3Rates[code / 2];
    int words;
    switch (fscod) {
    case 0: // 48 kHz
        words = rate * 2;
        break;
    case 1: // 44.1 kHz: 1536 samples of 16-bit words, rounded down, odd codes one word more
        // Code 28 (384 kbit/s) gives 835 words, code 29 gives 836.
        words = rate * 960 / 441 + (code & 1);
        break;
    default: // 32 kHz
        words = rate * 3;
        break;
    }
    return words * 2;
}

int Ac3FrameCounter::count(const uint8_t* data, int n, int avail, int& firstAccess, int& frames) {
    frames = 0;
    firstAccess = 0;
    int pos = nextFrameOffset;
    while (pos < n) {
        // The size code sits in the fifth byte, so pos + 4 must be readable.
        if (data[pos] == 0x0B && pos + 4 < avail) {
            const int size = ac3FrameBytes(data + pos);
            if (size > 0) {
                ++frames;
                // Stored counting from 1, since 0 means that no frame begins here.
                if (firstAccess == 0)
                    firstAccess = pos + 1;
                pos += size;
                continue;
            }
        }
        ++pos;
    }
    // With 1792-byte frames and n = 2011, frames begin at 0 and 1792, the scan stops at 3584 and
    // the next window resumes at 1573.
    nextFrameOffset = pos - n;
    return 0;
}

Ac3Stream::Ac3Stream(InputBuffer* input, int streamNumber, int32_t startTime, LogSink log, const char* timingFileName)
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
    // Computed before this packet's frames are added, so it is the time of the first frame that
    // begins here: two earlier frames, 3072 samples, give 5760 ticks.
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
    // Header bytes 6 to 22 follow the length field and count along with the payload.
    putLength(header, n + 17);
    firstPacket = false;
    return 0;
}

} // namespace mpdx::pes
