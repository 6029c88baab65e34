// The versions of the FFmpeg libraries the maker's encoders run on, as texts for the user.
#pragma once

#include <string>

namespace maker {
// "FFmpeg <release>" of the FFmpeg the program runs with.
std::string EncoderEngineVersion();
// "libavcodec <major>.<minor>.<micro>" of the codec library the encoders run on.
std::string EncoderLibraryVersion();
} // namespace maker
