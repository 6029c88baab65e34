/*
 * Keeps the table of media and finds its entries by CD type or by command. The VCD sizes build on
 * it: a capacity in bytes becomes a size code, and the code becomes a number of raw sectors.
 */
#include "maker/libraries/DiscSizes.h"

#include "resources/EncodingOptionsIds.h"

namespace maker {

// DiscSizeOfType indexes by type, so type n must stay in row n - 1, whatever its size.
const DiscSize kDiscSizes[kDiscSizeCount] = {
    {1, ID_MEDIA_44MB, 20552},         {2, ID_MEDIA_88MB, 43104},     {3, ID_MEDIA_185MB, 92720},
    {4, ID_MEDIA_554MB, 281648},       {5, ID_MEDIA_650MB, 331000},   {6, ID_MEDIA_700MB, 358000},
    {7, ID_MEDIA_743MB, 380500},       {8, ID_MEDIA_870MB, 443500},   {9, ID_MEDIA_1GB, 538000},
    {10, ID_MEDIA_1_3GB, 664000},      {11, ID_MEDIA_2_6GB, 1118960}, {12, ID_MEDIA_3_9GB, 1875000},
    {13, ID_MEDIA_4_1GB_RAM, 2000000}, {14, ID_MEDIA_4_7GB, 2350000}, {15, ID_MEDIA_8GB, 3850000},
    {16, ID_MEDIA_CUSTOM, 0},          {17, ID_MEDIA_9MB, 4500},
};

namespace {
constexpr uint64_t kRawSectorsPerMinute = 60 * 75;
// The VCD image tool's CD sizes: the largest medium (by CD type) each takes, and its length.
struct VideoCdSize {
    int32_t largestCdType; // 0: any larger
    uint64_t minutes;
};
constexpr VideoCdSize kVideoCdSizes[] = {{5, 74}, {6, 80}, {0, 90}};
} // namespace

const DiscSize* DiscSizeOfType(int32_t cdType) {
    return cdType >= 1 && cdType <= kDiscSizeCount ? &kDiscSizes[cdType - 1] : nullptr;
}

const DiscSize* DiscSizeOfCommand(unsigned id) {
    for (const DiscSize& size : kDiscSizes)
        if (size.id == id)
            return &size;
    return nullptr;
}

int VideoCdSizeFor(int64_t capacityBytes) {
    int code = 0;
    for (const VideoCdSize& size : kVideoCdSizes) {
        const DiscSize* largest = DiscSizeOfType(size.largestCdType);
        // Up to 331000 * 2048 = 677,888,000 bytes gives 0 and up to 733,184,000 gives 1; the last
        // row's type 0 finds no medium, which ends the search with 2.
        if (!largest || capacityBytes <= largest->sectors * kDataSectorBytes)
            return code;
        ++code;
    }
    return code - 1;
}

uint64_t VideoCdRawSectors(int cdSize) {
    const int last = int(sizeof kVideoCdSizes / sizeof kVideoCdSizes[0]) - 1;
    // A code outside 0..2 counts as 0: 74 * 4500 = 333000 sectors.
    return kVideoCdSizes[cdSize >= 0 && cdSize <= last ? cdSize : 0].minutes * kRawSectorsPerMinute;
}

} // namespace maker
