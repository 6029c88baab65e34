#include "disc/ArchiveMedia.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {
struct Kind {
    const char* extension;
    int code;
    bool audioOnly;
};
constexpr Kind kKinds[] = {
    {".avi", 0x0005, false}, {".wmv", 0x0009, false}, {".asf", 0x0009, false}, {".vob", 0x1303, false},
    {".mpg", 0x0303, false}, {".mpeg", 0x0303, false}, {".m2p", 0x0303, false}, {".mpv", 0x0501, false},
    {".m2v", 0x0501, false}, {".ac3", 0x4002, true},   {".mpa", 0x0902, true},   {".m2a", 0x0902, true},
    {".mp2", 0x0902, true},  {".wav", 0x2002, true},
};
} // namespace

int ClassifyArchiveFile(const char* path, bool& audioOnly) {
    audioOnly = false;
    if (!path)
        return 0;
    const char* dot = strrchr(path, '.');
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

const ArchiveMediumSize kArchiveMediumSizes[ARCHIVE_SIZE_COUNT] = {
    {2336, "9  MB (1 min)", 4500},         {2337, "44 MB (5 min)", 20552},    {2335, "88 MB (10 min)", 43104},
    {2322, "185 MB (21 min)", 92720},      {2323, "554 MB (63 min)", 281648}, {2324, "650 MB (74 min)", 331000},
    {2325, "700 MB (80 min)", 358000},     {2326, nullptr, 380500},           {2327, "870 MB (99 min)", 443500},
    {2328, "1.0 GB (120 min)", 538000},    {2329, "1.3 GB (148 min)", 664000}, {2330, "2.6 GB DVD", 1118960},
    {2331, "3.9 GB DVD", 1875000},         {2332, "4.1 GB DVD-RAM", 2000000}, {2333, "4.7 GB DVD", 2350000},
    {2334, "8.0 GB DVD", 3850000},         {ARCHIVE_SIZE_CUSTOM, "Custom", 0},
};

const ArchiveMediumSize* FindArchiveMediumSize(unsigned id) {
    for (const ArchiveMediumSize& s : kArchiveMediumSizes)
        if (s.id == id)
            return &s;
    return nullptr;
}

int VcdCdSize(int64_t capacityBytes) {
    if (capacityBytes > 358000LL * ARCHIVE_SECTOR_SIZE)
        return 2;
    if (capacityBytes > 331000LL * ARCHIVE_SECTOR_SIZE)
        return 1;
    return 0;
}
