// The sizes of the discs a conversion or an archive project is made for, in one table: the media a
// user chooses by command (a profile's "CD type" 1..17), their sectors, and the three CD sizes the
// VCD image tool knows.
#pragma once

#include <cstdint>

namespace maker {

// The user data of one sector: a VCD or SVCD sector carries one 2324-byte pack (Mode 2 Form 2),
// a DVD's or a data disc's 2048 bytes.
constexpr int32_t kVideoCdSectorBytes = 2324;
constexpr int32_t kDataSectorBytes = 2048;

struct DiscSize {
    int32_t cdType;  // the profile's stored medium, 1..17
    unsigned id;     // its command, and the string of its name
    int64_t sectors; // 0: the custom size
};
constexpr int kDiscSizeCount = 17;
// In CD-type order.
extern const DiscSize kDiscSizes[kDiscSizeCount];
// The custom medium's bytes, whatever the sector.
constexpr int64_t kCustomDiscBytes = 20LL << 20;

// The entry of a CD type or of a command; null for any other.
const DiscSize* DiscSizeOfType(int32_t cdType);
const DiscSize* DiscSizeOfCommand(unsigned id);

// The VCD image tool's CD size for a medium of that many bytes (of 2048-byte sectors): 0 up to the
// 650 MB CD (74 minutes), 1 up to the 700 MB CD (80 minutes), 2 above (90 minutes).
int VideoCdSizeFor(int64_t capacityBytes);
// Sectors of 2352 bytes a disc of the CD size holds.
uint64_t VideoCdRawSectors(int cdSize);

} // namespace maker
