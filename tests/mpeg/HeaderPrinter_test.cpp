/*
 * Feeds hand-made MPEG header bytes to the printing functions and compares the text they put on a
 * stream. Most cases sit in tables that pair an input with its expected text, and each row gets a
 * fresh string stream, so no text or formatting passes from one row to the next. Records of the
 * wrong kind are included, since a printer answers those with its nosync text instead of fields.
 */
#include "mpeg/HeaderPrinter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// An MPEG-2 pack header in the standard bit layout.
Bytes packHeader(uint64_t base, unsigned ext, unsigned muxRate, unsigned stuffing) {
    // The 33-bit base is split into groups of 3, 15 and 15 bits with marker bits set between them,
    // which is why the shifts look uneven. ext has 9 bits over two bytes, muxRate 22 bits over
    // three, and stuffing must be 0 to 7, because the upper five bits of its byte are already set.
    return {0,
            0,
            1,
            0xBA,
            uint8_t(0x44 | ((base >> 27) & 0x38) | ((base >> 28) & 3)),
            uint8_t(base >> 20),
            uint8_t(((base >> 12) & 0xF8) | 0x04 | ((base >> 13) & 3)),
            uint8_t(base >> 5),
            uint8_t(((base << 3) & 0xF8) | 0x04 | ((ext >> 7) & 3)),
            uint8_t(((ext << 1) & 0xFE) | 1),
            uint8_t(muxRate >> 14),
            uint8_t(muxRate >> 6),
            uint8_t((muxRate << 2) | 3),
            uint8_t(0xF8 | stuffing)};
}

TEST(HeaderPrinter, PrintsEachHeaderOrItsNoSyncText) {
    using namespace mpdx;
    // The rate comes from 0x01, 0x89, 0xC3: 16384 + 8768 + 48 = 25200, the last byte giving only
    // its upper six bits.
    const Bytes dvdFirstPack = {0, 0, 1, 0xBA, 0x44, 0, 0x04, 0, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
    // Reaches the top of the fields: the base needs its 33rd bit, printed apart as the 1 before
    // the bar, 299 needs both bytes of ext, and the rate and stuffing are at their largest.
    const Bytes wide = packHeader(0x1A2B3C4D5ull, 299, 0x3FFFFF, 7);
    Bytes mpeg1 = dvdFirstPack;
    // The start code stays the same, but these top bits mark an MPEG-1 pack, which the printer
    // must turn down.
    mpeg1[4] = 0x21;
    const Bytes pes = {0, 0, 1, 0xE0, 0x07, 0xEC};
    // The bit rate is 18 bits across three bytes: 0x24 gives 36864, 0x9F gives 636 and the top of
    // 0x23 gives 0, together 37500.
    const Bytes seq = {0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, 0x33, 0x24, 0x9F, 0x23, 0x83}; // 720x576, 16:9
    const Bytes pic = {0, 0, 1, 0x00, 0x00, 0x4F, 0xFF, 0xF8};                         // tempref 1, I, vbv 0xFFFF
    // The byte 0xC5 holds emphasis 1, mute 1 and frame number 5; 0x91 holds 2, 1 and 1.
    const Bytes lpcm = {1, 0x00, 0x04, 0xC5, 0x91, 0x80};
    const uint8_t streamFlags[3] = {0x81, 0xC1, 13};
    // The two scrambling bits are printed in place, not shifted down, so both set give 48. Between
    // them the two flag records cover each flag at least once.
    const uint8_t scrambled[3] = {0xBF, 0x3E, 0};

    const struct {
        std::ostream& (*printer)(std::ostream&, const uint8_t*);
        const uint8_t* record;
        std::string want;
    } records[] = {
        {printPackHeader, dvdFirstPack.data(), "scr:0|0 ext:0 muxrate:25200 stLength 0"},
        {printPackHeader, wide.data(), "scr:1|2729690325 ext:299 muxrate:4194303 stLength 7"},
        {printPackHeader, mpeg1.data(), "nosync( prs::PackHeader )"},
        {printPesHeader, pes.data(), "0xe0 2028"},
        {printPesHeader, pes.data() + 1, "nosync( pes::Header )"},
        {printStreamHeader, streamFlags, " ORI PTS DTS EXT 13"},
        {printStreamHeader, scrambled, "scr48 PRI ALI CPY ORI ESCR ESRT TM CINF CRC 0"},
        {printStreamHeader, pes.data(), "nosync( pes::StreamHeader )"},
        {printSequenceHeader, seq.data(),
         "hsize = 720, vsize = 576, aratio = 3, frate = 3, brate = 37500, mark = 1, vbv = 112, conpar = 0, "
         "iqmat = 1, xbit = 1"},
        {printSequenceHeader, pic.data(), "nosync( ves::SequenceHeader )"},
        {printPictureHeader, pic.data(), "tempref = 1 ctype1 vbv65535"},
        {printPictureHeader, seq.data(), "nosync( ves::PictureHeader )"},
        {printLpcmHeader, lpcm.data(),
         "numFrameHeaders 1, fauPointer 4, emphasis 1, mute 1, frameNum 5, quantWordLength 2, frequency 1, "
         "numChannels 1, dynamicRange 128"},
        {printAc3Header, lpcm.data(), "numFrameHeaders 1, fauPointer 4"},
    };
    for (size_t i = 0; i < std::size(records); ++i) {
        std::ostringstream os;
        records[i].printer(os, records[i].record);
        EXPECT_EQ(os.str(), records[i].want) << "record " << i;
    }

    const struct {
        uint32_t high, low;
        std::string want;
    } pairs[] = {{0, 200, "0|200"}, {1, 0xFFFFFFFFu, "1|4294967295"}};
    for (const auto& c : pairs) {
        std::ostringstream os;
        printScrPair(os, c.high, c.low);
        EXPECT_EQ(os.str(), c.want);
    }

    const struct {
        int kind;
        std::string want;
    } kinds[] = {{3, "SubPicture"}, {9, "UNDEFINED"}, {10, ""}, {-1, ""}};
    // 9 is the last kind with a text; 10 and -1 lie just outside the range on either side and
    // print nothing.
    for (const auto& c : kinds) {
        std::ostringstream os;
        printStreamKind(os, c.kind);
        EXPECT_EQ(os.str(), c.want) << "kind " << c.kind;
    }
}

// The hexadecimal stream id must not leave the stream in hexadecimal mode.
TEST(HeaderPrinter, LeavesTheStreamInDecimal) {
    const Bytes pes = {0, 0, 1, 0xBD, 0, 10};
    std::ostringstream os;
    // The printer returns the stream it was given, so more can be chained. Left in hexadecimal,
    // the stream would show the length as a and the 255 as ff.
    mpdx::printPesHeader(os, pes.data()) << " " << 255;
    EXPECT_EQ(os.str(), "0xbd 10 255");
}

} // namespace
