// The numbers behind a profile: frame rate and size, disc sizes, disc ranges and bit rates.
#include "convert/CompressSettings.h"
#include "convert/OutputFormats.h"

#include "maker/libraries/DiscSizes.h"

#include <algorithm>
#include <cmath>

namespace {

// Whole discs for `bytes`, counting a started disc; at least 1.
int32_t DiscsFor(int64_t bytes, int64_t mediaSize, bool countStarted) {
    // An unset medium size would divide by zero; it counts as one disc.
    if (mediaSize <= 0)
        return 1;
    // 1500 bytes on discs of 700 give 2 with 100 left over: 3 when the started disc counts,
    // otherwise 2.
    int64_t discs = bytes / mediaSize;
    if (countStarted && bytes % mediaSize != 0)
        ++discs;
    return static_cast<int32_t>(std::clamp<int64_t>(discs, 1, INT32_MAX));
}

// The sound bit rate a format counts.
int32_t AudioBitrate(int32_t format) {
    return OutputFormatOf(format).sound.bitrate;
}

} // namespace

double CompressSettings::GetFrameRate() const {
    // Only 240 or 480 source lines mean 29.97; any other count, an unknown one included, gives 25.
    if (TVStandard == TvFromSource)
        return sourceLines == 240 || sourceLines == 480 ? 29.97 : 25.0;
    return TVStandard != TvPal ? 29.97 : 25.0;
}

void CompressSettings::GetFrameSize(int32_t& width, int32_t& height) const {
    bool ntsc = TVStandard != TvPal;
    if (TVStandard == TvFromSource) // the size follows the same choice as the rate
        ntsc = sourceLines == 240 || sourceLines == 480;
    const OutputPicture& picture = Output().picture;
    width = picture.widthFromProfile ? DVDImageWidth : picture.width;
    height = ntsc ? picture.ntscLines : picture.palLines;
}

CompressSettings::MPEGProfile* CompressSettings::CurrentMPEGProfile() {
    for (MPEGProfile* p : mpegProfiles)
        if (p->format == VideoFormat)
            return p;
    return nullptr;
}

const CompressSettings::MPEGProfile* CompressSettings::CurrentMPEGProfile() const {
    // The cast is harmless because the other overload only searches and changes no member.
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
    const maker::DiscSize* size = maker::DiscSizeOfType(type);
    if (!size)
        return;
    // mediaSize keeps the product for the output current at this call; a later output with another
    // sector size needs a new call. An unknown type returns above with the old size in place.
    mediaSize = size->sectors == 0 ? maker::kCustomDiscBytes : size->sectors * Output().sectorBytes;
}

CString CompressSettings::GetCDTypeName() const {
    CString name;
    if (const maker::DiscSize* size = maker::DiscSizeOfType(CDType))
        name.LoadString(size->id);
    return name;
}

bool CompressSettings::CalcMedia(int) {
    // TotalMediaTime counts 100 ns units: 72,000,000,000 is 7200 s.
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
        // The minimum rounds up, since everything must fit even at the lowest rate. The maximum
        // rounds down, to discs the highest rate can fill completely.
        p->minDiscs = DiscsFor(static_cast<int64_t>(smin), m, true);
        p->maxDiscs = DiscsFor(static_cast<int64_t>(smax), m, false);
    }
    if (AutoFitToMediaSize) {
        for (MPEGProfile* p : mpegProfiles) {
            // Rounding can put the maximum below the minimum: 1.5 discs at both rates give 2 and
            // 1. std::clamp needs ordered bounds, hence the inner max.
            p->discs = std::clamp(p->discs, p->minDiscs, std::max(p->minDiscs, p->maxDiscs));
            double rate = p->minBitrate;
            // The formula above solved for the video rate. One disc of 4.7e9 bytes, 7200 s and
            // 224,000 bit/s sound: 4.7e9 - 201,600,000 leaves 4,498,400,000, divided by 1.1 and
            // 7200, times 8, gives 4,543,838 bit/s. Under one second the minimum rate stands,
            // which avoids dividing by zero.
            if (wholeSeconds >= 1)
                rate = std::trunc((p->discs * static_cast<double>(m) - audioBytes(p)) * (1 / 1.1) / wholeSeconds * 8);
            p->bitrate = static_cast<int32_t>(std::clamp<double>(rate, p->minBitrate, p->maxBitrate));
        }
        AllowNonStandardBitrates = true;
        return true;
    }
    for (MPEGProfile* p : mpegProfiles) {
        // Without fitting the rate is fixed and the disc count follows from it.
        const double s = audioBytes(p) + p->bitrate * seconds * 0.1375;
        p->discs = DiscsFor(static_cast<int64_t>(s), m, true);
    }
    return true;
}

uint32_t CompressSettings::EncoderSpeedFlags(int32_t quality) {
    static constexpr uint32_t kFlags[9] = {0x1, 0x15, 0x30015, 0x32015, 0x32035, 0x32035, 0x32075, 0x320F5, 0x321F5};
    // Levels outside 0 to 8 give no flags; 4 and 5 share the same ones.
    return quality >= 0 && quality <= 8 ? kFlags[quality] : 0;
}
