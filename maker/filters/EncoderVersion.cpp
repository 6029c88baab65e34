/*
 * Builds version texts from what the FFmpeg libraries report at run time; the codec library packs
 * its three numbers into one integer, which is split here.
 */
#include "maker/filters/EncoderVersion.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
}

namespace maker {

std::string EncoderEngineVersion() {
    return std::string("FFmpeg ") + av_version_info();
}

std::string EncoderLibraryVersion() {
    const unsigned version = avcodec_version(); // the library loaded, not the headers built against
    return "libavcodec " + std::to_string(AV_VERSION_MAJOR(version)) + "." + std::to_string(AV_VERSION_MINOR(version)) +
           "." + std::to_string(AV_VERSION_MICRO(version));
}

} // namespace maker
