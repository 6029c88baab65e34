// One picture of a video stream at a time, decoded with libavcodec and scaled with libswscale
// into a bottom-up 24-bit DIB (BGR, rows padded to 4 bytes), as the media detector hands out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tlx::dshow {
// The first frame at or after `seconds` (from the stream's start); the last frame when the time
// is at or past the end. False when the file or stream cannot be decoded.
bool GrabFrame(const std::string& path, int streamIndex, double seconds, int width, int height,
               std::vector<uint8_t>& dib);
} // namespace tlx::dshow
