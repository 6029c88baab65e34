// The requantiser's fallback where the requantising program cannot work (MPEG-1, or a failure):
// decodes an MPEG video elementary stream and codes it again, same codec, size and rate, at the
// average bit rate that makes the output about `percent` of the input.
#pragma once

#include <cstdio>

namespace maker::filters {

// Reads `in` from its start and writes the new stream to `out`; false when nothing was decoded
// or the encoder cannot be opened.
bool ReencodeStream(FILE* in, FILE* out, int percent);

} // namespace maker::filters
