/*
 * Cuts raw LPCM into payloads of up to 2008 bytes and puts a private-stream header before each.
 * nextPacket takes a chunk from the input, lets the counter find the frames that begin in it, and
 * fills the header from the result. The counter's offset and the frame totals carry over from
 * packet to packet, so the time stamps hold only if the chunks are taken in order.
 */
#include "mpeg/PcmStream.h"

namespace mpdx::pes {

namespace {

constexpr int kHeaderBufferSize = 2000;
constexpr int kLpcmFrameBytes = 320;
constexpr int kLpcmFrameTicks = 150;
constexpr int kLpcmPayload = 2008;

} // namespace

// Chunks of 2008 bytes do not divide into whole frames: the first call finds 7 and leaves 232
// bytes of the last to the next chunk, where firstAccess (counted from 1) is 233 and 6 frames
// begin.
int LpcmFrameCounter::count(const uint8_t* /*data*/, int n, int& firstAccess, int& frames) {
    firstAccess = bytesToNextFrame + 1;
    const int after = n - bytesToNextFrame;
    frames = after > 0 ? (after + kLpcmFrameBytes - 1) / kLpcmFrameBytes : 0;
    bytesToNextFrame = kLpcmFrameBytes * frames - after;
    return 0;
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
    // Computed before the count grows, so it is the time of the first frame that begins here:
    // after 7 frames, startTime + 1050.
    const int64_t pts = static_cast<int64_t>(kLpcmFrameTicks) * lpcmFrameCount + startTime;
    writeTimeStamp(header + 9, 2, static_cast<uint32_t>(pts));
    lpcmFrameCount += frames;
    lpcmFrameNumber = (lpcmFrameNumber + frames) % 20;
    pointPrivatePacket(packet, header, window, n, firstPacket);
    packet.hasLpcmHeader = true;
    packet.lpcmHeader = header + 20;
    packet.hasAc3Header = false;
    // 26 header bytes less the 6 that the length does not count.
    putLength(header, n + 20);
    firstPacket = false;
    return 0;
}

} // namespace mpdx::pes
