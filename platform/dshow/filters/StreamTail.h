// The length of a program stream read from its tail.
#pragma once

#include "platform/dshow/Interfaces.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace tlx::dshow {

// FFmpeg estimates the length of an MPEG program or transport stream from the last time stamps it
// finds, but only the packet in which a frame starts carries one, so the frames after it are left
// out (a 5-second file reads as 4.9 s). This reads the stream's last bytes frame by frame: a frame
// ends its duration after its showing time, or after its decoding time where it has none.
// The answer is the end of the last frame of any sound or picture stream less `start`, both in
// AV_TIME_BASE units; -1 when the tail cannot be read.
int64_t LengthFromTail(IAsyncReader* reader, LONGLONG size, const AVInputFormat* format, int64_t start);

} // namespace tlx::dshow
