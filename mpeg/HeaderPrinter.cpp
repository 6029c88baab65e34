/*
 * Decodes header fields from raw bytes with shifts and masks and writes them as labelled text,
 * returning the stream so that calls can be chained. Printers whose header has a start code or
 * marker bits test those first and leave through noSync() on a mismatch. The LPCM and AC-3
 * printers share printFrameFields() and test nothing, so their pointer must be valid.
 */
#include "mpeg/HeaderPrinter.h"

namespace mpdx {

// A negative code accepts any fourth byte. A null pointer gives false, so it ends as a nosync
// text.
static bool startsWith(const uint8_t* p, int code) {
    return p && p[0] == 0 && p[1] == 0 && p[2] == 1 && (code < 0 || p[3] == code);
}

static std::ostream& noSync(std::ostream& os, const char* record) {
    return os << "nosync( " << record << " )";
}

std::ostream& printPackHeader(std::ostream& os, const uint8_t* p) {
    // The top bits 01 mark an MPEG-2 pack; an MPEG-1 pack has 0010 there and is refused.
    if (!startsWith(p, 0xBA) || (p[4] & 0xC0) != 0x40)
        return noSync(os, "prs::PackHeader");
    // The clock base has 33 bits, so its top bit is kept apart from the low 32, and the marker
    // bits between its parts are masked out. A p[4] of 0x64 with zero clock bits after it prints
    // 1|0, which is 2^32.
    const uint32_t high = (p[4] >> 5) & 1;
    const uint32_t low = (static_cast<uint32_t>((p[4] >> 3) & 3) << 30) | (static_cast<uint32_t>(p[4] & 3) << 28) |
                         (static_cast<uint32_t>(p[5]) << 20) | (static_cast<uint32_t>(p[6] >> 3) << 15) |
                         (static_cast<uint32_t>(p[6] & 3) << 13) | (static_cast<uint32_t>(p[7]) << 5) | (p[8] >> 3);
    const unsigned extension = ((p[8] & 3) << 7) | (p[9] >> 1);
    // The rate is 22 bits above two marker bits: 01 89 C3 gives 0x189C3 >> 2 = 25200.
    const unsigned muxRate = ((static_cast<unsigned>(p[10]) << 16) | (p[11] << 8) | p[12]) >> 2;
    os << "scr:";
    printScrPair(os, high, low);
    return os << " ext:" << extension << " muxrate:" << muxRate << " stLength " << (p[13] & 7);
}

std::ostream& printPesHeader(std::ostream& os, const uint8_t* p) {
    if (!startsWith(p, -1))
        return noSync(os, "pes::Header");
    // std::hex stays set on a stream; restoring the flags keeps the length and the caller's later
    // numbers as they were.
    const auto saved = os.flags();
    os << "0x" << std::hex << static_cast<unsigned>(p[3]);
    os.flags(saved);
    return os << " " << ((p[4] << 8) | p[5]);
}

std::ostream& printStreamHeader(std::ostream& os, const uint8_t* p) {
    if (!p || (p[0] & 0xC0) != 0x80)
        return noSync(os, "pes::StreamHeader");
    if (p[0] & 0x30)
        os << "scr" << (p[0] & 0x30);
    // Each entry gives the byte and the bit of one flag: the bytes 84 80 05 print ALI, PTS and
    // then the length 5.
    static const struct {
        int byte, bit;
        const char* name;
    } flags[] = {{0, 0x08, " PRI"}, {0, 0x04, " ALI"},  {0, 0x02, " CPY"},  {0, 0x01, " ORI"},
                 {1, 0x80, " PTS"}, {1, 0x40, " DTS"},  {1, 0x20, " ESCR"}, {1, 0x10, " ESRT"},
                 {1, 0x08, " TM"},  {1, 0x04, " CINF"}, {1, 0x02, " CRC"},  {1, 0x01, " EXT"}};
    for (const auto& f : flags)
        if (p[f.byte] & f.bit)
            os << f.name;
    return os << " " << static_cast<unsigned>(p[2]);
}

static std::ostream& printFrameFields(std::ostream& os, const uint8_t* p) {
    return os << "numFrameHeaders " << static_cast<unsigned>(p[0]) << ", fauPointer " << ((p[1] << 8) | p[2]);
}

std::ostream& printLpcmHeader(std::ostream& os, const uint8_t* p) {
    // The codes are printed raw: a p[4] of 0x91 gives quantWordLength 2, frequency 1 and
    // numChannels 1.
    return printFrameFields(os, p) << ", emphasis " << (p[3] >> 7) << ", mute " << ((p[3] >> 6) & 1) << ", frameNum "
                                   << (p[3] & 0x1F) << ", quantWordLength " << (p[4] >> 6) << ", frequency "
                                   << ((p[4] >> 4) & 3) << ", numChannels " << (p[4] & 7) << ", dynamicRange "
                                   << static_cast<unsigned>(p[5]);
}

std::ostream& printAc3Header(std::ostream& os, const uint8_t* p) {
    return printFrameFields(os, p);
}

std::ostream& printSequenceHeader(std::ostream& os, const uint8_t* p) {
    if (!startsWith(p, 0xB3))
        return noSync(os, "ves::SequenceHeader");
    // The two 12-bit sizes share p[5]: 2D 02 40 gives hsize 720 and vsize 576.
    return os << "hsize = " << ((p[4] << 4) | (p[5] >> 4)) << ", vsize = " << (((p[5] & 0x0F) << 8) | p[6])
              << ", aratio = " << (p[7] >> 4) << ", frate = " << (p[7] & 0x0F)
              << ", brate = " << ((p[8] << 10) | (p[9] << 2) | (p[10] >> 6)) << ", mark = " << ((p[10] >> 5) & 1)
              << ", vbv = " << (((p[10] & 0x1F) << 5) | (p[11] >> 3)) << ", conpar = " << (p[11] & 0x04)
              << ", iqmat = " << ((p[11] >> 1) & 1) << ", xbit = " << (p[11] & 1);
}

std::ostream& printPictureHeader(std::ostream& os, const uint8_t* p) {
    if (!startsWith(p, 0x00))
        return noSync(os, "ves::PictureHeader");
    // The bytes 01 50 give tempref 5 and ctype 2.
    return os << "tempref = " << ((p[4] << 2) | (p[5] >> 6)) << " ctype" << ((p[5] >> 3) & 7) << " vbv"
              << (((p[5] & 7) << 13) | (p[6] << 5) | (p[7] >> 3));
}

std::ostream& printScrPair(std::ostream& os, uint32_t high, uint32_t low) {
    return os << high << "|" << low;
}

std::ostream& printStreamKind(std::ostream& os, int kind) {
    static const char* const names[] = {"PCI", "DSI",  "RDI", "SubPicture", "AC3",
                                        "DTS", "SDDS", "PCM", "FREE",       "UNDEFINED"};
    // The bound must match the length of names, or the index would leave the array.
    if (kind >= 0 && kind < 10)
        os << names[kind];
    return os;
}

} // namespace mpdx
