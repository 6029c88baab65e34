#include "platform/dshow/filters/FfmpegLog.h"

#include "platform/mfc/ComponentLog.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <string>

namespace tlx::dshow {
namespace {

// FFmpeg's lines, each at the sink's level for FFmpeg's own.
constinit ComponentLog Ffmpeg{"ffmpeg"};

LogLevel LevelOf(int level) {
    if (level <= AV_LOG_ERROR)
        return LogLevel::Error;
    if (level <= AV_LOG_WARNING)
        return LogLevel::Warning;
    if (level <= AV_LOG_INFO)
        return LogLevel::Info;
    return LogLevel::Debug;
}

void ToTheLog(void* context, int level, const char* format, va_list args) {
    if (level > av_log_get_level())
        return;
    std::string text;
    // The part of FFmpeg that speaks, by its name ("mpeg2video"), as FFmpeg's own lines begin.
    const AVClass* part = context ? *static_cast<AVClass**>(context) : nullptr;
    if (part && part->item_name)
        text = std::string("[") + part->item_name(context) + "] ";
    char message[1024];
    std::vsnprintf(message, sizeof message, format, args);
    text += message;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!text.empty())
        Ffmpeg.Write(LevelOf(level), text.c_str());
}

} // namespace

void RouteFfmpegMessagesToTheLog() {
    av_log_set_level(AV_LOG_WARNING);
    av_log_set_callback(ToTheLog);
}

} // namespace tlx::dshow
