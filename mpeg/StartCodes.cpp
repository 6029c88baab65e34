#include "mpeg/StartCodes.h"

#include <cstring>

namespace mpdx {

namespace {

using Block = uint8_t __attribute__((vector_size(16)));

// A bit per p in [at, at + 16) where data[p] and data[p + 1] are both zero.
uint32_t zeroPairs(const uint8_t* at) {
    Block a, b;
    std::memcpy(&a, at, sizeof a);
    std::memcpy(&b, at + 1, sizeof b);
    const auto both = (a == 0) & (b == 0);
    uint64_t halves[2];
    std::memcpy(halves, &both, sizeof halves);
    if ((halves[0] | halves[1]) == 0)
        return 0;
    uint32_t bits = 0;
    for (int k = 0; k < 16; ++k)
        if (both[k])
            bits |= 1u << k;
    return bits;
}

} // namespace

int nextStartCode(const uint8_t* data, int from, int end) {
    int p = from < 0 ? 0 : from;
    // Whole blocks of 16 candidates below end (reading up to data[end + 1]); zero pairs are rare in
    // coded data.
    for (; p + 16 <= end; p += 16) {
        for (uint32_t bits = zeroPairs(data + p); bits; bits &= bits - 1) {
            const int at = p + __builtin_ctz(bits);
            if (data[at + 2] == 1)
                return at;
        }
    }
    for (; p < end; ++p)
        if (data[p] == 0 && data[p + 1] == 0 && data[p + 2] == 1)
            return p;
    return end;
}

void findStartCodes(const uint8_t* data, int from, int end, std::vector<int>& out) {
    for (int p = nextStartCode(data, from, end); p < end; p = nextStartCode(data, p + 1, end))
        out.push_back(p);
}

} // namespace mpdx
