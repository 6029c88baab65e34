/*
 * Recognises packs by their start codes, using the first packet's length field to find the second.
 */
#include "dvd/NavPackDetect.h"

namespace mpdx {

namespace {
constexpr int kSectorSize = 2048;

bool privateStream2At(const uint8_t* b, int at) {
    // The bound keeps a large length field from leading to a read behind the sector.
    return at + 6 <= kSectorSize && b[at] == 0 && b[at + 1] == 0 && b[at + 2] == 1 && b[at + 3] == 0xBF;
}
} // namespace

bool startsWithPackHeader(const uint8_t* b) {
    return b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0xBA && (b[4] & 0xC0) == 0x40;
}

bool startsWithNavPack(const uint8_t* b) {
    if (!startsWithPackHeader(b))
        return false;
    const int pci = 38 + (b[13] & 7); // behind the pack header, its stuffing and the system header
    if (!privateStream2At(b, pci))
        return false;
    // With no stuffing and a length of 980, the second packet is expected at 38 + 6 + 980 = 1024.
    const int length = b[pci + 4] << 8 | b[pci + 5];
    return privateStream2At(b, pci + 6 + length);
}

} // namespace mpdx
