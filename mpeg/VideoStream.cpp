#include "mpeg/VideoStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "mpeg/StartCodes.h"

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

namespace {

bool isGroupCode(uint8_t code) {
    return code == 0xB3 || code == 0xB8;
}

// The first group start among the start codes found, at or after `from` and below `limit` (whose
// code byte data[p + 3] is readable); -1 when there is none. A GOP header that follows the
// sequence header at the data's start belongs to its group.
int firstGroupStart(const uint8_t* data, const std::vector<int>& codes, int from, int limit, bool sequenceOpen) {
    for (int p : codes) {
        if (p < from)
            continue;
        if (p >= limit)
            break;
        const uint8_t code = data[p + 3];
        if (code == 0xB8 && sequenceOpen)
            sequenceOpen = false;
        else if (isGroupCode(code))
            return p;
        else if (code == 0x00)
            sequenceOpen = false; // a picture: the group has begun
    }
    return -1;
}

bool opensWithSequence(const uint8_t* data, int avail) {
    return avail >= 4 && data[0] == 0x00 && data[1] == 0x00 && data[2] == 0x01 && data[3] == 0xB3;
}

} // namespace

int findGroupStart(const uint8_t* data, int from, int end, int avail) {
    const int limit = std::min(end, avail - 3); // a start code needs its four bytes
    std::vector<int> codes;
    from = std::max(from, 0);
    if (limit > from)
        findStartCodes(data, from, limit, codes);
    return firstGroupStart(data, codes, from, limit, from > 0 && opensWithSequence(data, avail));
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
    const bool startsGroup =
        avail >= 4 && window[0] == 0x00 && window[1] == 0x00 && window[2] == 0x01 && isGroupCode(window[3]);
    int payload = std::min(n, startsGroup ? std::max(room - kFixedHeader - kGroupHeaderData, 0) : maxPayload);
    // One scan finds the start codes for both the packet's end and the parser.
    const int groupLimit = std::min(payload, avail - 3);
    codes.clear();
    findStartCodes(window, 0, std::max(groupLimit, payload - 2), codes);
    const int next = firstGroupStart(window, codes, 1, groupLimit, opensWithSequence(window, avail));
    if (next > 0)
        payload = next;
    input->giveBack(input->windowLength - payload);

    double ptsSeconds = -100.0, dtsSeconds = -100.0;
    bool hasDts = false, gopSeen = false;
    int64_t ptsTicks = 0, dtsTicks = 0;
    parser.parse(window, payload, codes, ptsSeconds, dtsSeconds, hasDts, gopSeen, ptsTicks, dtsTicks);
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
