/*
 * Wraps a sequence of size-prefixed units into private stream packets, one packet per nextPacket()
 * call. Each call peeks as much input as could fit, asks the tracker where in its unit that chunk
 * starts, and cuts the payload at the unit's end. Whatever was peeked but not sent goes back to
 * the input, and the tracker steps back with it, as the two must stay at the same byte.
 */
#include "mpeg/SubpictureStream.h"

#include "mpeg/HeaderPrinter.h"

#include <algorithm>
#include <iostream>
#include <sstream>

namespace mpdx::pes {

namespace {
constexpr int kHeaderBufferSize = 1000;
constexpr int kPacketOverhead = 13; // start code and length, flags, extension, substream id
constexpr int kPtsBytes = 5;
// The smallest unit that can hold its own size and control-sequence offset fields.
constexpr int kMinUnitSize = 4;
} // namespace

// Reports the position before this chunk, then advances over the part of it that belongs to the
// unit. The two size bytes count as part of the unit and stay in the payload.
bool SpuUnitTracker::next(const uint8_t* data, int n, int& position, int& size, bool& newUnit) {
    newUnit = false;
    if (unitPosition >= unitSize) {
        if (n < 2)
            return false;
        unitPosition = 0;
        unitSize = (data[0] << 8) | data[1];
        newUnit = true;
    }
    position = unitPosition;
    size = unitSize;
    unitPosition += std::min(n, unitSize - unitPosition);
    return true;
}

SubpictureStream::SubpictureStream(InputBuffer* input, int streamNumber, int32_t startTime, LogSink log,
                                   const char* timingFileName)
    : PacketStream(input, startTime, log, timingFileName), streamNumber(streamNumber),
      header(new uint8_t[kHeaderBufferSize]) {
    debug("SubpictureStream::SubpictureStream()");
}

SubpictureStream::~SubpictureStream() {
    delete[] header;
}

int SubpictureStream::nextPacket(Packet& packet, int room, bool& groupStart) {
    debug("SubpictureStream::nextPacket()");
    if (broken)
        return endOfInput(packet);
    if (isFinished()) {
        std::cout << "*sbuf.eof()*" << std::endl;
        return endOfInput(packet);
    }
    groupStart = false;
    startHeader(header, 0xBD, 0x80);
    const int n = input->peek(window, room - kPacketOverhead);
    int position = 0, size = 0;
    bool newUnit = false;
    if (!tracker.next(window, n, position, size, newUnit) || (newUnit && size < kMinUnitSize)) {
        // Without a usable size field the unit's end cannot be found: the rest is dropped
        // rather than sent as one endless unit.
        log.line(LogLevelWarning, "SubpictureStream: invalid subpicture unit (size ", size,
                 "), rest of the stream dropped");
        // Stays set, so every later call ends at once instead of reading a size from the middle of
        // the data.
        broken = true;
        return endOfInput(packet);
    }
    debug("spupos = ", position, ", spusize = ", size);
    debug("Timing: pos = ", timingPosition, ", pts = ", timingPts, ", dts = ", timingDts);
    const int taken = std::min(n, size - position);
    // hold is the number of peeked bytes to leave for later. With n = 2000 and a new unit of 1998
    // bytes it is 2, raised to 5 for the PTS: 1995 bytes are sent, the tracker goes back 3 and the
    // input 5. The unit's last 3 bytes then travel in a packet without a PTS.
    int hold = std::max(n - (size - position), 0);
    if (newUnit && hold < kPtsBytes)
        hold = kPtsBytes; // room for the unit's PTS
    int payload = n - hold;
    if (payload < 1)
        payload = taken; // a short last chunk leaves room for the PTS anyway
    tracker.unget(taken - payload);
    input->giveBack(n - payload);

    uint8_t* flags = header + 6;
    int used = 0;
    packet.pts = nullptr;
    packet.dts = nullptr;
    if (newUnit) {
        const int32_t pts = timingPts >= 0 ? timingPts : startTime;
        lastUnitPts = pts;
        writeTimeStamp(header + 9, 2, static_cast<uint32_t>(pts));
        packet.pts = header + 9;
        used = kPtsBytes;
        // Must follow the use of timingPts above, since it loads the entry for the next unit.
        readTimingEntry(); // one entry per unit
    }
    flags[1] = static_cast<uint8_t>((newUnit ? 0x80 : 0x00) | 0x01);
    putPstdExtension(header + 9 + used, kPrivateBufferKiB);
    usePstdExtension(packet, header + 9 + used);
    used += 3;
    header[9 + used] = substreamId(KindSubpicture, streamNumber);
    // The header data is 8 bytes long with a PTS and 3 without. The packet length adds 4 to that:
    // the three flag bytes and the substream id.
    flags[2] = static_cast<uint8_t>(used);
    putLength(header, payload + 4 + used);

    packet.valid = true;
    packet.header = header;
    packet.flags = flags;
    packet.hasSubstreamId = true;
    packet.substream = header + 9 + used;
    packet.hasLpcmHeader = packet.hasAc3Header = false;
    packet.payload = window;
    packet.payloadLength = payload;
    if (log.takes(LogLevelDebug)) {
        std::ostringstream pair;
        printScrPair(pair, 0, 200);
        debug("brate = ", spuBitRate, ", payloadsize = ", payload);
        debug("ndtso = ", pair.str());
    }
    // Packets are spaced by a fixed step, whatever their size or PTS.
    scheduleTime += 200;
    packet.scheduleTime = scheduleTime;
    return 0;
}

} // namespace mpdx::pes
