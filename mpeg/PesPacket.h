// One PES packet on its way into a pack.  The record owns no bytes: its pointers lead into
// the header buffer of the packet stream that built it and into that stream's input window,
// and the bytes are copied only when read() serialises the packet.
#pragma once

#include <cstdint>

#include "mpeg/Stream.h"

namespace mpdx::pes {

// Private-stream-1 substream kinds (the first payload byte names kind and number).
enum SubstreamKind {
    KindPci = 0,
    KindDsi = 1,
    KindRdi = 2,
    KindSubpicture = 3,
    KindAc3 = 4,
    KindDts = 5,
    KindSdds = 6,
    KindLpcm = 7,
    KindFree = 8,
    KindUndefined = 9
};

// The substream id byte of stream n of a kind: subpicture 0x20 + n, AC-3 0x80 + n, LPCM 0xA0 + n ...
uint8_t substreamId(int kind, int n);
inline void substreamId(uint8_t& at, int kind, int n) {
    at = substreamId(kind, n);
}

// Stream ids whose packets carry no PES header extension (map, padding, private 2, ECM ...):
// their payload follows the 16-bit length at once.
bool isHeaderlessStream(int streamId);

// A 33-bit time stamp from its 5-byte PES form, and the 5-byte form of a 32-bit tick count
// (prefix nibble 2 for a PTS alone, 3 for a PTS before a DTS, 1 for that DTS).
uint64_t readTimeStamp(const uint8_t* at);
void writeTimeStamp(uint8_t* at, int prefix, uint32_t ticks);

// The PES extension: its flags byte and the fields it selects, in the standard's order.
struct Extension {
    uint8_t flags = 0;
    const uint8_t* privateData = nullptr;     // 0x80: 16 bytes
    const uint8_t* packHeader = nullptr;      // 0x40: a length byte, then that many bytes
    const uint8_t* sequenceCounter = nullptr; // 0x20: 2 bytes
    const uint8_t* pstd = nullptr;            // 0x10: 2 bytes (P-STD buffer scale and size)
    const uint8_t* extension2 = nullptr;      // 0x01: marker and 7-bit length, then that many bytes
};

class Packet : public Stream {
public:
    Packet() = default;

    // Writes the packet (L + 6 bytes) into out and returns the count written; never more than room.
    int read(void* out, int room) override;

    int streamId() const { return header ? header[3] : -1; }
    int length() const { return header ? (header[4] << 8) | header[5] : 0; } // L
    int headerDataLength() const { return flags ? flags[2] : 0; }            // H
    bool hasPts() const { return flags && !isHeaderlessStream(streamId()) && (flags[1] & 0x80); }
    bool hasDts() const { return hasPts() && (flags[1] & 0x40); }

    bool valid = false;
    const uint8_t* payload = nullptr;
    int32_t payloadLength = 0;
    bool hasLpcmHeader = false;
    bool hasAc3Header = false;
    bool hasSubstreamId = false;
    uint8_t* header = nullptr; // 00 00 01, stream id, L (big-endian)
    uint8_t* flags = nullptr;  // the two flag bytes and H
    const uint8_t* pts = nullptr;
    const uint8_t* dts = nullptr;
    Extension extension;
    const uint8_t* lpcmHeader = nullptr; // 6 bytes
    const uint8_t* ac3Header = nullptr;  // 3 bytes
    const uint8_t* substream = nullptr;  // the substream id byte
    uint64_t scheduleTime = 0;           // 90 kHz ordering time of a packet without time stamps
};

} // namespace mpdx::pes
