// Start codes (00 00 01 xx) of MPEG video and system streams, found sixteen bytes at a time.
#pragma once

#include <cstdint>
#include <vector>

namespace mpdx {

// The first p in [from, end) with data[p], data[p + 1], data[p + 2] = 00 00 01; end when there is
// none. Reads data[from] up to data[end + 1].
int nextStartCode(const uint8_t* data, int from, int end);

// Appends every such p in [from, end) to out, in order; overlapping ones included (00 00 00 01
// gives one, at its second zero; 00 00 01 00 00 01 two).
void findStartCodes(const uint8_t* data, int from, int end, std::vector<int>& out);

} // namespace mpdx
