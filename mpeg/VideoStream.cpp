#include "mpeg/VideoStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mpdx::pes {

namespace {
constexpr int kHeaderBufferSize = 1000;
constexpr int kFixedHeader = 9;      // start code, length, two flag bytes, header data length
constexpr int kGroupHeaderData = 13; // PTS, DTS and the P-STD extension
constexpr int kVideoBufferKiB = 232;

int64_t truncatedTicks(double seconds) {
    const double ticks = seconds * 90000.0;
    return static_cast<int64_t>(ticks + (ticks < 0 ? -1e-6 : 1e-6));
}
} // namespace

int findGroupStart(const uint8_t* data, int from, int end, int avail) {
    // A GOP header that follows the sequence header at the packet start belongs to its group.
    bool sequenceOpen =
        from > 0 && avail >= 4 && data[0] == 0x00 && data[1] == 0x00 && data[2] == 0x01 && data[3] == 0xB3;
    const int limit = std::min(end, avail - 3); // a start code needs its four bytes
    for (int p = std::max(from, 0); p < limit; ++p) {
        const void* zero = std::memchr(data + p, 0, static_cast<size_t>(limit - p));
        if (!zero)
            break;
        p = static_cast<int>(static_cast<const uint8_t*>(zero) - data);
        if (data[p + 1] != 0x00 || data[p + 2] != 0x01)
            continue;
        if (data[p + 3] == 0xB8 && sequenceOpen) {
            sequenceOpen = false;
            continue;
        }
        if (data[p + 3] == 0xB3 || data[p + 3] == 0xB8)
            return p;
        if (data[p + 3] == 0x00)
            sequenceOpen = false; // a picture: the group has begun
    }
    return -1;
}

VideoStream::VideoStream(InputBuffer* input, int streamNumber, int32_t startTime, LogSink log,
                         const char* timingFileName)
    : PacketStream(input, startTime, log, timingFileName), streamNumber(streamNumber),
      header(new uint8_t[kHeaderBufferSize]) {
    parser.init(log);
    parser.setTimeOffset(startTime);
}

VideoStream::~VideoStream() {
    delete[] header;
}

int VideoStream::nextPacket(Packet& packet, int room, bool& groupStart) {
    if (isFinished())
        return endOfInput(packet);
    return buildPacket(packet, room, groupStart, true);
}

// A packet that begins a group of pictures (a sequence header or GOP start at its first byte)
// reserves room for PTS, DTS and the P-STD extension; any other packet ends before the next
// group start, so that the navigation pack the muxer puts before a group is followed by the
// group's own first bytes and every video object unit opens with its sequence header.
int VideoStream::buildPacket(Packet& packet, int room, bool& groupStart, bool rounded) {
    const int maxPayload = std::max(room - kFixedHeader, 0);
    const int n = input->peek(window, maxPayload);
    // Three bytes more show a start code that the chunk end would cut.
    const int avail = n > 0 ? input->ensure(3) : 0;
    const bool startsGroup = findGroupStart(window, 0, 1, avail) == 0;
    int payload = std::min(n, startsGroup ? std::max(room - kFixedHeader - kGroupHeaderData, 0) : maxPayload);
    const int next = findGroupStart(window, 1, payload, avail);
    if (next > 0)
        payload = next;
    input->giveBack(input->windowLength - payload);

    double ptsSeconds = -100.0, dtsSeconds = -100.0;
    bool hasDts = false, gopSeen = false;
    int64_t ptsTicks = 0, dtsTicks = 0;
    parser.parse(window, payload, ptsSeconds, dtsSeconds, hasDts, gopSeen, ptsTicks, dtsTicks);
    if (!rounded) {
        // The program-stream input truncates the parser's times instead of rounding them. A whole
        // number of ticks may come out of the division a hair below itself (35 / 25 x 90000 gives
        // 125999.99...), so the tiny tolerance keeps it whole while 3753.75 still gives 3753.
        ptsTicks = truncatedTicks(ptsSeconds) + startTime;
        dtsTicks = truncatedTicks(dtsSeconds) + startTime;
    }
    // Only a packet that begins at the group's start code carries its stamps; the look-ahead
    // above cuts every other packet before such a code.
    gopSeen = gopSeen && startsGroup;
    groupStart = gopSeen;

    startHeader(header, 0xE0 + (streamNumber & 0x0F), 0x81);
    uint8_t* flags = header + 6;
    flags[1] = 0;
    packet.pts = nullptr;
    packet.dts = nullptr;
    packet.extension = Extension{};
    int used = 0;
    bool stamped = false;
    // The decoding time of the first picture lies one frame before the start value; a stamp is
    // never negative.
    const int64_t dts = std::max<int64_t>(dtsTicks, 0);
    const int64_t pts = std::max<int64_t>(ptsTicks, dts);
    if (gopSeen && ptsSeconds >= 0) {
        lastPts = static_cast<int32_t>(pts);
        if (hasDts) {
            lastDts = static_cast<int32_t>(dts);
            flags[1] = 0xC0;
            writeTimeStamp(header + 9, 3, static_cast<uint32_t>(pts));
            writeTimeStamp(header + 14, 1, static_cast<uint32_t>(dts));
            packet.pts = header + 9;
            packet.dts = header + 14;
            used = 10;
        } else {
            // A group that opens with a B picture (not allowed by the video syntax) still gets
            // the PTS of that picture: a player needs a stamp at the start of every video
            // object unit, and a B picture is decoded when it is shown.
            flags[1] = 0x80;
            writeTimeStamp(header + 9, 2, static_cast<uint32_t>(pts));
            packet.pts = header + 9;
            used = 5;
        }
        stamped = true;
    }
    if (gopSeen) {
        flags[1] |= 0x01;
        putPstdExtension(header + 9 + used, kVideoBufferKiB);
        usePstdExtension(packet, header + 9 + used);
        used += 3;
    }
    const int headerData = startsGroup ? std::max(used, kGroupHeaderData) : used;
    flags[2] = static_cast<uint8_t>(headerData);
    putLength(header, payload + 3 + headerData);

    packet.valid = true;
    packet.header = header;
    packet.flags = flags;
    packet.payload = window;
    packet.payloadLength = payload;
    packet.hasLpcmHeader = packet.hasAc3Header = packet.hasSubstreamId = false;
    if (stamped)
        scheduleTime = static_cast<uint64_t>(hasDts ? lastDts : lastPts);
    else
        scheduleTime += 200;
    packet.scheduleTime = scheduleTime;
    return 0;
}

} // namespace mpdx::pes
