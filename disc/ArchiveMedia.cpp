/*
 * Gives a file's stream code and audio-only flag by looking up its lower-cased extension, without
 * opening the file.
 */
#include "disc/ArchiveMedia.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {
struct Kind {
    const char* extension;
    // STREAM_ bits combined: 0x1303 is VOB, program, MPEG, audio and video.
    int code;
    bool audioOnly;
};
constexpr Kind kKinds[] = {
    {".avi", 0x0005, false}, {".wmv", 0x0009, false},  {".asf", 0x0009, false}, {".vob", 0x1303, false},
    {".mpg", 0x0303, false}, {".mpeg", 0x0303, false}, {".m2p", 0x0303, false}, {".mpv", 0x0501, false},
    {".m2v", 0x0501, false}, {".ac3", 0x4002, true},   {".mpa", 0x0902, true},  {".m2a", 0x0902, true},
    {".mp2", 0x0902, true},  {".wav", 0x2002, true},
};
} // namespace

int ClassifyArchiveFile(const char* path, bool& audioOnly) {
    audioOnly = false;
    if (!path)
        return 0;
    const char* dot = strrchr(path, '.');
    // A separator after the last dot puts the dot in a folder name: "a.b\movie" gives 0.
    const char* slash = strpbrk(dot ? dot : path, "\\/");
    if (!dot || slash)
        return 0;
    std::string extension(dot);
    for (char& c : extension)
        c = char(tolower(static_cast<unsigned char>(c)));
    for (const Kind& k : kKinds)
        if (extension == k.extension) {
            audioOnly = k.audioOnly;
            return k.code;
        }
    return 0;
}
