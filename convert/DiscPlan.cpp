#include "convert/DiscPlan.h"

#include "foundation/DebugTrace.h"

#include <algorithm>

std::vector<uint64_t> PlanSplitSizes(int64_t estimate, int64_t mediaSize, int64_t bytesOnDisc, int64_t sectorBytes) {
    std::vector<uint64_t> sizes;
    if (mediaSize <= 0)
        return sizes;
    int64_t placed = bytesOnDisc; // a copy: the produced files advance the real count later
    if (placed >= mediaSize || placed < 0) {
        DbgTrace(1, "Ressetting totalBytes");
        placed = 0;
    }
    while (estimate > 0) {
        // A file is cut only where its disc is full: the estimate says how many discs the output
        // takes, and an output that comes out larger than estimated still fills its last disc whole.
        const int64_t room = mediaSize - placed;
        const int64_t piece = std::min(estimate, room);
        sizes.push_back(static_cast<uint64_t>(room > sectorBytes ? room - sectorBytes : room));
        DbgTrace(1, "Split Size %lld CD %lld total %lld avsize %lld", static_cast<long long>(piece),
                 static_cast<long long>(mediaSize), static_cast<long long>(placed), static_cast<long long>(estimate));
        estimate -= piece;
        placed += piece;
        if (placed >= mediaSize) {
            DbgTrace(1, "totalBytes > CD");
            placed = 0;
        }
    }
    return sizes;
}

std::vector<int32_t> PlaceOnDiscs(const std::vector<uint64_t>& fileSizes, int64_t mediaSize, int32_t& disc,
                                  int64_t& bytesOnDisc) {
    std::vector<int32_t> discs;
    for (uint64_t size : fileSizes) {
        const int64_t s = static_cast<int64_t>(size);
        if (bytesOnDisc == 0 || bytesOnDisc + s <= mediaSize) { // an empty disc takes any file
            bytesOnDisc += s;
        } else {
            ++disc;
            bytesOnDisc = s;
        }
        discs.push_back(disc);
    }
    return discs;
}
