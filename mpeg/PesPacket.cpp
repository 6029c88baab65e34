/*
 * Turns a Packet record into the bytes of a PES packet, and holds the substream-id and time-stamp
 * coding used when packets are built and ordered. Packet::read copies the pieces the record points
 * at, in stream order, through a BoundedWriter that stops at the caller's room or at the length
 * declared in the header, whichever is smaller.
 */
#include "mpeg/PesPacket.h"

#include <algorithm>
#include <cstring>

namespace mpdx::pes {

// Numbers are masked to the width of their range, so LPCM stream 9 gets 0xA1, the id of stream 1.
uint8_t substreamId(int kind, int n) {
    switch (kind) {
    case KindPci:
        return 0x00;
    case KindDsi:
        return 0x01;
    case KindRdi:
        return 0x50;
    case KindSubpicture:
        return static_cast<uint8_t>(0x20 + (n & 0x1F));
    case KindAc3:
        return static_cast<uint8_t>(0x80 + (n & 7));
    case KindDts:
        return static_cast<uint8_t>(0x88 + (n & 7));
    case KindSdds:
        return static_cast<uint8_t>(0x90 + (n & 7));
    case KindLpcm:
        return static_cast<uint8_t>(0xA0 + (n & 7));
    case KindFree:
        return 0xFF;
    default:
        return static_cast<uint8_t>(kind);
    }
}

bool isHeaderlessStream(int streamId) {
    switch (streamId) {
    case 0xBC:
    case 0xBE:
    case 0xBF:
    case 0xF0:
    case 0xF1:
    case 0xF2:
    case 0xF8:
    case 0xFF:
        return true;
    default:
        return false;
    }
}

uint64_t readTimeStamp(const uint8_t* at) {
    return (static_cast<uint64_t>((at[0] >> 1) & 0x07) << 30) | (static_cast<uint64_t>(at[1]) << 22) |
           (static_cast<uint64_t>(at[2] >> 1) << 15) | (static_cast<uint64_t>(at[3]) << 7) | (at[4] >> 1);
}

// Each marker bit takes a low bit that the next byte carries or that shifting left freed. With
// prefix 2, 90000 becomes 21 00 05 BF 21 (hex). Bit 32 of the stamp stays 0 because t has 32 bits.
void writeTimeStamp(uint8_t* at, int prefix, uint32_t t) {
    at[0] = static_cast<uint8_t>((prefix << 4) | 0x01 | ((t >> 29) & 0x0E));
    at[1] = static_cast<uint8_t>(t >> 22);
    at[2] = static_cast<uint8_t>((t >> 14) | 0x01);
    at[3] = static_cast<uint8_t>(t >> 7);
    at[4] = static_cast<uint8_t>((t << 1) | 0x01);
}

namespace {

// Appends bytes to the output, never past its limit.
struct BoundedWriter {
    uint8_t* out;
    int limit;
    int pos = 0;

    void put(const uint8_t* bytes, int n) {
        n = std::min(n, limit - pos);
        if (n <= 0)
            return;
        if (bytes)
            std::memcpy(out + pos, bytes, n);
        else
            std::memset(out + pos, 0xFF, n);
        pos += n;
    }
    // Writes nothing when pos has already reached offset, since put ignores counts of zero or
    // less.
    void fillTo(int offset) { put(nullptr, offset - pos); }
};

void writeExtension(BoundedWriter& w, const Extension& ext) {
    w.put(&ext.flags, 1);
    if ((ext.flags & 0x80) && ext.privateData)
        w.put(ext.privateData, 16);
    if ((ext.flags & 0x40) && ext.packHeader)
        w.put(ext.packHeader, 1 + ext.packHeader[0]);
    if ((ext.flags & 0x20) && ext.sequenceCounter)
        w.put(ext.sequenceCounter, 2);
    if ((ext.flags & 0x10) && ext.pstd)
        w.put(ext.pstd, 2);
    // The top bit of the length byte is the marker and must not count towards the size.
    if ((ext.flags & 0x01) && ext.extension2)
        w.put(ext.extension2, 1 + (ext.extension2[0] & 0x7F));
}

} // namespace

int Packet::read(void* out, int room) {
    if (!header || !out || room <= 0)
        return 0;
    // length() reads the header bytes anew, so stuffing the muxer added after the packet was built
    // is included.
    BoundedWriter w{static_cast<uint8_t*>(out), std::min(room, length() + 6)};
    w.put(header, 6);
    if (!isHeaderlessStream(streamId()) && flags) {
        w.put(flags, 3);
        if (hasPts())
            w.put(pts, 5);
        if (hasDts())
            w.put(dts, 5);
        if (flags[1] & 0x01)
            writeExtension(w, extension);
        // With a PTS and a 3-byte extension the fields end at offset 17; if H was raised from 8 to
        // 11, three 0xFF bytes follow, up to offset 20.
        w.fillTo(9 + headerDataLength()); // stuffing
        if (streamId() == 0xBD) {
            if (hasSubstreamId && substream)
                w.put(substream, 1);
            if (hasLpcmHeader && lpcmHeader)
                w.put(lpcmHeader, 6);
            else if (hasAc3Header && ac3Header)
                w.put(ac3Header, 3);
        }
    }
    if (payload && payloadLength > 0)
        w.put(payload, payloadLength);
    bytesProduced += w.pos;
    return w.pos;
}

} // namespace mpdx::pes
