// FFmpeg's own messages ("[mpeg2video] Invalid frame dimensions 0x0") go to the one log sink as the
// component "ffmpeg", at the level FFmpeg gave them, instead of to the standard error; the program's
// log keeps them in its trace. Notes below FFmpeg's warnings are not formatted at all.
#pragma once

namespace tlx::dshow {
void RouteFfmpegMessagesToTheLog();
} // namespace tlx::dshow
