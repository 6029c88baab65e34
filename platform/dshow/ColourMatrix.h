// Moves the colours of a limited-range 8-bit 4:2:0 picture from the BT.709 matrix (HD sources) to
// the BT.601 one (SD pictures and discs) in place: the same colours, coded as an SD player decodes
// them. libswscale does it in its scaling call only through a slow generic path (three times the
// scaling's cost), this on the scaled picture for little.
#pragma once

#include <cstdint>

namespace tlx::dshow {

// Whether a picture coded with `from` becomes one coded with `to` by Bt709ToBt601 (AVColorSpace
// values; an unspecified source is left as it is).
bool TakesBt709ToBt601(int from, int to);

// Luma takes the colour of the chroma sample it shares (the chroma as it was), then the chroma is
// moved; values past the 8-bit range are clipped.
void Bt709ToBt601(uint8_t* const planes[3], const int strides[3], int width, int height);

} // namespace tlx::dshow
