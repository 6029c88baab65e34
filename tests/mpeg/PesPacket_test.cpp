/*
 * Checks the byte layout of a PES packet against hand-built expectations. Each packet test fills
 * local arrays, points a Packet at them and compares what its read call writes; the arrays must
 * therefore outlive the packet. Header and flag bytes are supplied by the test, so the lengths in
 * them have to agree with the parts attached. Substream ids and time stamps, which such packets
 * carry, are tested separately as plain functions.
 */
#include "mpeg/PesPacket.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using mpdx::pes::Packet;
using Bytes = std::vector<uint8_t>;

// The buffer is exactly as large as the room passed to read, then shrinks to the count read
// returns, so the size of the result is the number of bytes written.
Bytes serialise(Packet& p, int room = 4096) {
    Bytes out(room);
    out.resize(p.read(out.data(), room));
    return out;
}

TEST(SubstreamId, KindsAndNumbers) {
    // Numbers wrap within their kind's range instead of spilling into the next: 33 in kind 3 keeps
    // its low five bits and gives 0x21, 9 in kind 4 keeps three and gives 0x81. Kinds 0, 1 and 8
    // ignore the number, and 0x42 comes back unchanged.
    const struct {
        int kind, n, id;
    } cases[] = {{0, 5, 0x00}, {1, 5, 0x01}, {2, 0, 0x50}, {3, 0, 0x20},  {3, 33, 0x21}, {4, 0, 0x80},   {4, 9, 0x81},
                 {5, 2, 0x8A}, {6, 3, 0x93}, {7, 1, 0xA1}, {7, 15, 0xA7}, {8, 3, 0xFF},  {0x42, 0, 0x42}};
    for (const auto& c : cases) {
        EXPECT_EQ(mpdx::pes::substreamId(c.kind, c.n), c.id) << c.kind << "," << c.n;
        uint8_t at = 0;
        mpdx::pes::substreamId(at, c.kind, c.n);
        EXPECT_EQ(at, c.id);
    }
}

TEST(TimeStamp, FiveByteFormRoundTripsAndKeepsBit32Clear) {
    uint8_t b[5];
    mpdx::pes::writeTimeStamp(b, 2, 0xFFFFFFFFu);
    // 0x27 is prefix 2, then bits 32 to 30 as 011, then a marker bit of 1.
    EXPECT_EQ(Bytes(b, b + 5), (Bytes{0x27, 0xFF, 0xFF, 0xFF, 0xFF}));
    for (uint32_t t : {0u, 1u, 20145u, 0x12345678u, 0x80000000u, 0xFFFFFFFFu}) {
        mpdx::pes::writeTimeStamp(b, 3, t);
        EXPECT_EQ(b[0] >> 4, 3);
        EXPECT_EQ(mpdx::pes::readTimeStamp(b), t);
    }
    const uint8_t high[5] = {0x2F, 0xFF, 0xFF, 0xFF, 0xFF}; // all 33 bits set
    EXPECT_EQ(mpdx::pes::readTimeStamp(high), 0x1FFFFFFFFull);
}

TEST(PesPacket, HeaderlessStreamIsHeaderThenPayload) {
    uint8_t header[6] = {0, 0, 1, 0xBE, 0, 4};
    uint8_t flags[3] = {0x81, 0x80, 5}; // must be ignored for a padding packet
    const uint8_t fill[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    Packet p;
    p.header = header;
    p.flags = flags;
    p.payload = fill;
    p.payloadLength = 4;
    EXPECT_EQ(serialise(p), (Bytes{0, 0, 1, 0xBE, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_FALSE(p.hasPts());
    EXPECT_EQ(p.bytesProduced, 10);
}

// A video packet with PTS, DTS and the P-STD extension, and three stuffing bytes the muxer
// asked for by raising H and L.
TEST(PesPacket, VideoPacketWithStampsExtensionAndStuffing) {
    uint8_t pts[5], dts[5];
    mpdx::pes::writeTimeStamp(pts, 3, 23745);
    mpdx::pes::writeTimeStamp(dts, 1, 20145);
    const uint8_t pstd[2] = {0x60, 0xE8};
    const uint8_t payload[4] = {0, 0, 1, 0xB3};
    // The length counts what follows these six bytes: 3 flag bytes, 16 of header data and 4 of
    // payload, 23 in all.
    uint8_t header[6] = {0, 0, 1, 0xE0, 0, 3 + 16 + 4};
    // 0xC1 announces PTS, DTS and an extension. They take 5 + 5 + 3 bytes, so a header data length
    // of 16 leaves 3 to be filled with 0xFF.
    uint8_t flags[3] = {0x81, 0xC1, 13 + 3};
    Packet p;
    p.header = header;
    p.flags = flags;
    p.pts = pts;
    p.dts = dts;
    p.extension.flags = 0x1E;
    p.extension.pstd = pstd;
    p.payload = payload;
    p.payloadLength = 4;
    const Bytes got = serialise(p);
    Bytes want = {0, 0, 1, 0xE0, 0, 23, 0x81, 0xC1, 16};
    want.insert(want.end(), pts, pts + 5);
    want.insert(want.end(), dts, dts + 5);
    want.insert(want.end(), {0x1E, 0x60, 0xE8, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0xB3});
    EXPECT_EQ(got, want);
    EXPECT_EQ(int(got.size()), p.length() + 6);
    EXPECT_TRUE(p.hasDts());
    EXPECT_EQ(mpdx::pes::readTimeStamp(p.dts), 20145u);
}

TEST(PesPacket, PrivateStreamCarriesSubstreamIdAndItsHeader) {
    uint8_t pts[5];
    mpdx::pes::writeTimeStamp(pts, 2, 20145);
    const uint8_t ac3[3] = {2, 0, 1};
    const uint8_t lpcm[6] = {1, 0, 4, 0, 0x01, 0x80};
    const uint8_t payload[2] = {0x0B, 0x77};
    const struct {
        bool ac3, lpcm;
        Bytes tail;
    } cases[] = {{true, false, {0x80, 2, 0, 1, 0x0B, 0x77}},
                 {false, true, {0x80, 1, 0, 4, 0, 0x01, 0x80, 0x0B, 0x77}},
                 {false, false, {0x80, 0x0B, 0x77}}};
    for (const auto& c : cases) {
        const int length = 3 + 5 + int(c.tail.size());
        uint8_t header[6] = {0, 0, 1, 0xBD, 0, uint8_t(length)};
        uint8_t flags[3] = {0x81, 0x80, 5};
        uint8_t id = 0x80;
        Packet p;
        p.header = header;
        p.flags = flags;
        p.pts = pts;
        p.hasSubstreamId = true;
        p.substream = &id;
        // Both header pointers are set in every case, so the two booleans alone decide which
        // header is written after the substream id.
        p.hasAc3Header = c.ac3;
        p.ac3Header = ac3;
        p.hasLpcmHeader = c.lpcm;
        p.lpcmHeader = lpcm;
        p.payload = payload;
        p.payloadLength = 2;
        Bytes want = {0, 0, 1, 0xBD, 0, uint8_t(length), 0x81, 0x80, 5};
        want.insert(want.end(), pts, pts + 5);
        want.insert(want.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(serialise(p), want);
    }
}

// A packet never writes past the room it is given, nor past its own length.
TEST(PesPacket, RoomAndLengthBoundTheOutput) {
    const Bytes payload(100, 0x55);
    uint8_t header[6] = {0, 0, 1, 0xC0, 0, 3 + 100};
    uint8_t flags[3] = {0x81, 0, 0};
    Packet p;
    p.header = header;
    p.flags = flags;
    p.payload = payload.data();
    p.payloadLength = 100;
    EXPECT_EQ(serialise(p, 50).size(), 50u); // exact-size buffer: overflow would be caught
    header[5] = 3 + 10;                      // payload longer than L says
    // The packet reads the length through its header pointer, so the edit above takes effect: 6 +
    // 13 = 19 bytes, of which 10 are payload.
    EXPECT_EQ(serialise(p).size(), 19u);
    Packet empty;
    EXPECT_EQ(serialise(empty).size(), 0u);
}

} // namespace
