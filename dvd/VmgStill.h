// The still picture of the video manager's menu, an MPEG-2 video elementary stream held in the program.
#pragma once

#include <cstdint>
#include <span>

namespace mpdx {

// tvsystem 1: 720 x 576 at 25 frames per second; 0: 720 x 480 at 30000/1001.
std::span<const uint8_t> vmgStill(int tvsystem);

} // namespace mpdx
