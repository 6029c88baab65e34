// The still-picture encoder behind the z2o_vur library: FFmpeg's MPEG-1 or MPEG-2 video encoder
// making intra pictures of one still at a fixed quantiser. In size-limited mode the quantiser
// grows with the step, so a larger step gives a smaller stream; plain mode uses the finest.
#pragma once

#include <cstdint>

namespace maker {

constexpr int StillEncoderVersion = 4000;

// 0 when encoding could start; the state is then in the block.
int StillEncoderStart(uint8_t* block);
// Encodes the next group of pictures; 0 when it went well.
int StillEncoderGroup(uint8_t* block);
void StillEncoderFinish(uint8_t* block);
// Sets the library's defaults in a fresh block.
void StillEncoderDefaults(uint8_t* block);

} // namespace maker
