// The numbers behind a profile: frame rate and size, disc sizes, disc ranges and bit rates.
#include "convert/CompressSettings.h"
#include "resources/EncodingOptionsIds.h"

#include <algorithm>
#include <cmath>

namespace {

struct CDTypeEntry {
    int32_t sectors; // 0: the custom size
    UINT nameId;
};

// CD types 1..17.
constexpr CDTypeEntry kCDTypes[17] = {
    {20552, ID_MEDIA_44MB},        {43104, ID_MEDIA_88MB},    {92720, ID_MEDIA_185MB},   {281648, ID_MEDIA_554MB},
    {331000, ID_MEDIA_650MB},      {358000, ID_MEDIA_700MB},  {380500, ID_MEDIA_743MB},  {443500, ID_MEDIA_870MB},
    {538000, ID_MEDIA_1GB},        {664000, ID_MEDIA_1_3GB},  {1118960, ID_MEDIA_2_6GB}, {1875000, ID_MEDIA_3_9GB},
    {2000000, ID_MEDIA_4_1GB_RAM}, {2350000, ID_MEDIA_4_7GB}, {3850000, ID_MEDIA_8GB},   {0, ID_MEDIA_CUSTOM},
    {4500, ID_MEDIA_9MB},
};
constexpr int64_t kCustomMediaSize = 20LL << 20;

// Whole discs for `bytes`, counting a started disc; at least 1.
int32_t DiscsFor(int64_t bytes, int64_t mediaSize, bool countStarted) {
    if (mediaSize <= 0)
        return 1;
    int64_t discs = bytes / mediaSize;
    if (countStarted && bytes % mediaSize != 0)
        ++discs;
    return static_cast<int32_t>(std::clamp<int64_t>(discs, 1, INT32_MAX));
}

// The audio bit rate the encoder writes for a format. VCD and SVCD audio is MPEG-1 Layer II at
// 224 kbit/s: what VCD players take, and what leaves the video room in the disc's fixed rate
// (VCD: 1,150,000 bit/s video in 1,411,200 bit/s; SVCD: video peaks of 2,516,000 bit/s in
// 2,788,800 bit/s, where 384 kbit/s audio overran). DVD carries 384 kbit/s. AVI keeps the
// source's sound.
int32_t AudioBitrate(int32_t format) {
    switch (format) {
    case CompressSettings::FormatAVI:
        return 0;
    case CompressSettings::FormatVCD:
    case CompressSettings::FormatSVCD:
        return 224000;
    default:
        return 384000;
    }
}

} // namespace

double CompressSettings::GetFrameRate() const {
    if (TVStandard == TvFromSource)
        return sourceLines == 240 || sourceLines == 480 ? 29.97 : 25.0;
    return TVStandard != TvPal ? 29.97 : 25.0;
}

void CompressSettings::GetFrameSize(int32_t& width, int32_t& height) const {
    bool ntsc = TVStandard != TvPal;
    if (TVStandard == TvFromSource) // the size follows the same choice as the rate
        ntsc = sourceLines == 240 || sourceLines == 480;
    const int32_t lines = ntsc ? 480 : 576;
    width = height = 0;
    switch (VideoFormat) {
    case FormatVCD:
        width = 352, height = lines / 2;
        break;
    case FormatSVCD:
        width = 480, height = lines;
        break;
    case FormatDVD:
        width = DVDImageWidth, height = lines;
        break;
    default:
        break;
    }
}

CompressSettings::MPEGProfile* CompressSettings::CurrentMPEGProfile() {
    switch (VideoFormat) {
    case FormatVCD:
        return &vcdProfile;
    case FormatSVCD:
        return &svcdProfile;
    case FormatDVD:
        return &dvdProfile;
    default:
        return nullptr;
    }
}

const CompressSettings::MPEGProfile* CompressSettings::CurrentMPEGProfile() const {
    return const_cast<CompressSettings*>(this)->CurrentMPEGProfile();
}

int32_t CompressSettings::GetBitrate(bool audio) const {
    if (audio)
        return AudioBitrate(VideoFormat);
    const MPEGProfile* mpeg = CurrentMPEGProfile();
    return mpeg ? mpeg->bitrate : 0;
}

void CompressSettings::SetCDType(int32_t type) {
    CDType = type;
    if (type < 1 || type > 17)
        return;
    const CDTypeEntry& entry = kCDTypes[type - 1];
    if (entry.sectors == 0) {
        mediaSize = kCustomMediaSize;
        return;
    }
    const int64_t sectorBytes = VideoFormat == FormatVCD || VideoFormat == FormatSVCD ? 2324 : 2048;
    mediaSize = static_cast<int64_t>(entry.sectors) * sectorBytes;
}

CString CompressSettings::GetCDTypeName() const {
    CString name;
    if (CDType >= 1 && CDType <= 17)
        name.LoadString(kCDTypes[CDType - 1].nameId);
    return name;
}

bool CompressSettings::CalcMedia(int) {
    const double seconds = static_cast<double>(TotalMediaTime) * 1e-7;
    const double wholeSeconds = std::trunc(seconds);
    // Each format's discs count that format's audio.
    const auto audioBytes = [seconds](const MPEGProfile* p) {
        return std::trunc(AudioBitrate(p->format) * seconds * 0.125);
    };
    const int64_t m = mediaSize;
    // 0.1375 = 1.1 / 8: the video's bytes with 10 % multiplexing overhead.
    for (MPEGProfile* p : mpegProfiles) {
        const double smin = audioBytes(p) + p->minBitrate * wholeSeconds * 0.1375;
        const double smax = audioBytes(p) + p->maxBitrate * wholeSeconds * 0.1375;
        p->minDiscs = DiscsFor(static_cast<int64_t>(smin), m, true);
        p->maxDiscs = DiscsFor(static_cast<int64_t>(smax), m, false);
    }
    if (AutoFitToMediaSize) {
        for (MPEGProfile* p : mpegProfiles) {
            p->discs = std::clamp(p->discs, p->minDiscs, std::max(p->minDiscs, p->maxDiscs));
            double rate = p->minBitrate;
            if (wholeSeconds >= 1)
                rate = std::trunc((p->discs * static_cast<double>(m) - audioBytes(p)) * (1 / 1.1) / wholeSeconds * 8);
            p->bitrate = static_cast<int32_t>(std::clamp<double>(rate, p->minBitrate, p->maxBitrate));
        }
        AllowNonStandardBitrates = true;
        return true;
    }
    for (MPEGProfile* p : mpegProfiles) {
        const double s = audioBytes(p) + p->bitrate * seconds * 0.1375;
        p->discs = DiscsFor(static_cast<int64_t>(s), m, true);
    }
    return true;
}

uint32_t CompressSettings::EncoderSpeedFlags(int32_t quality) {
    static constexpr uint32_t kFlags[9] = {0x1, 0x15, 0x30015, 0x32015, 0x32035, 0x32035, 0x32075, 0x320F5, 0x321F5};
    return quality >= 0 && quality <= 8 ? kFlags[quality] : 0;
}
