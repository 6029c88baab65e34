// The two stored forms of a profile: the keyed archive and the plain framework stream.
#include "convert/CompressSettings.h"

#include "convert/KeyedValue.h"

namespace {

// A disc range as 8 bytes, the lower bound first.
void KeyedRange(iArchive* archive, LPCSTR key, CompressSettings::MPEGProfile& p) {
    BYTE b[8] = {};
    if (archive->IsStoring()) {
        for (int i = 0; i < 4; ++i) {
            // The lowest byte goes first whatever the processor's byte order: 258 is stored as 02
            // 01 00 00. The cast to unsigned keeps the shifts well defined for negative bounds.
            b[i] = static_cast<BYTE>(static_cast<uint32_t>(p.minDiscs) >> (8 * i));
            b[4 + i] = static_cast<BYTE>(static_cast<uint32_t>(p.maxDiscs) >> (8 * i));
        }
        archive->SetData(key, b, 8);
        return;
    }
    // Anything but a full 8 bytes leaves both bounds as they were, so a range is never half
    // loaded.
    if (archive->GetData(key, b, 8) != 8)
        return;
    uint32_t low = 0, high = 0;
    for (int i = 0; i < 4; ++i) {
        low |= static_cast<uint32_t>(b[i]) << (8 * i);
        high |= static_cast<uint32_t>(b[4 + i]) << (8 * i);
    }
    p.minDiscs = static_cast<int32_t>(low);
    p.maxDiscs = static_cast<int32_t>(high);
}

// The archive's direction decides whether v is written or read, so one list of calls in Serialize
// serves both and the two orders cannot drift apart.
template <class T> void Plain(CArchive& ar, T& v) {
    if (ar.IsStoring())
        ar << v;
    else
        ar >> v;
}

// A byte-sized switch.
void Plain(CArchive& ar, bool& v) {
    // Passing a BYTE selects the template above. On loading, any value other than 0 becomes true;
    // on storing, v just gets its own value back.
    BYTE b = v ? 1 : 0;
    Plain(ar, b);
    v = b != 0;
}

void Plain(CArchive& ar, int64_t& v) {
    // The inner call must pick the template, which needs int64_t to be a different type from long
    // long.
    long long x = v;
    Plain(ar, x);
    v = x;
}

} // namespace

// The key strings are the stored format: a value saved under one key is looked up under the same
// text, so renaming a key cuts it off from profiles already saved.
void CompressSettings::Serialize(iArchive* archive) {
    archive->SerializeChild("AVIProfile", &aviProfile);
    KeyedValue<4>(archive, "VideoFormat", VideoFormat);
    KeyedValue<4>(archive, "TVStandard", TVStandard);
    KeyedValue<4>(archive, "DVDImageWidth", DVDImageWidth);
    KeyedValue<1>(archive, "DVDHalfHeight", DVDHalfHeight);
    KeyedValue<4>(archive, "MpegQuality", MpegQuality);
    KeyedValue<4>(archive, "EncodingFactor", EncodingFactor);
    KeyedValue<1>(archive, "AllowNonStandardBitrates", AllowNonStandardBitrates);
    KeyedValue<4>(archive, "AllowNonStandardResolutions", AllowNonStandardResolutions);
    KeyedValue<4>(archive, "vcd.bitrate", vcdProfile.bitrate);
    KeyedValue<4>(archive, "svcd.bitrate", svcdProfile.bitrate);
    KeyedValue<4>(archive, "dvd.bitrate", dvdProfile.bitrate);
    KeyedValue<4>(archive, "vcd.cdnum", vcdProfile.discs);
    KeyedValue<4>(archive, "svcd.cdnum", svcdProfile.discs);
    KeyedValue<4>(archive, "dvd.cdnum", dvdProfile.discs);
    KeyedRange(archive, "vcd.cdrange", vcdProfile);
    KeyedRange(archive, "svcd.cdrange", svcdProfile);
    KeyedRange(archive, "dvd.cdrange", dvdProfile);
    KeyedValue<4>(archive, "CDType", CDType);
    // Runs only on loading, and only once VideoFormat and CDType have both been read. The media
    // size has no key of its own in this form.
    if (!archive->IsStoring())
        SetCDType(CDType); // the media size follows the loaded type and format
    KeyedValue<1>(archive, "AutoFitToMediaSize", AutoFitToMediaSize);
    KeyedValue<4>(archive, "NumberOfMedia", NumberOfMedia);
    KeyedValue<1>(archive, "AutoCalcBitrate", AutoCalcBitrate);
    KeyedValue<4>(archive, "Interlaced", Interlaced);
    KeyedValue<4>(archive, "Prefilter", Prefilter);
    KeyedValue<4>(archive, "RvProfile", RvProfile);
    KeyedValue<4>(archive, "VDubFilter", VDubFilter);
    KeyedText(archive, "VDubFilterPath", VDubFilterPath);
    KeyedValue<1>(archive, "AllowDirectVideo", AllowDirectVideo);
    KeyedValue<1>(archive, "AllowRequantVideo", AllowRequantVideo);
    KeyedValue<1>(archive, "AllowDirectAudio", AllowDirectAudio);
    KeyedValue<8>(archive, "TotalMediaTime", TotalMediaTime);
}

// This form has no keys, so a value is known only by its place in the stream. Adding, removing or
// moving a line, or changing a member's width, shifts everything read after it in streams already
// stored.
void CompressSettings::Serialize(CArchive& ar) {
    aviProfile.Serialize(ar);
    wmvProfile.Serialize(ar);
    realProfile.Serialize(ar);
    Plain(ar, VideoFormat);
    Plain(ar, TVStandard);
    Plain(ar, DVDImageWidth);
    Plain(ar, DVDHalfHeight);
    Plain(ar, MpegQuality);
    Plain(ar, EncodingFactor);
    Plain(ar, AllowNonStandardBitrates);
    Plain(ar, AllowNonStandardResolutions);
    // The values are grouped by kind, not by profile: all bitrates, then all disc counts, then a
    // lower and upper bound per profile. The order of mpegProfiles is therefore part of the format
    // as well.
    for (MPEGProfile* p : mpegProfiles)
        Plain(ar, p->bitrate);
    for (MPEGProfile* p : mpegProfiles)
        Plain(ar, p->discs);
    for (MPEGProfile* p : mpegProfiles) {
        Plain(ar, p->minDiscs);
        Plain(ar, p->maxDiscs);
    }
    // The size itself is stored here, where the keyed form keeps CDType and derives the size
    // through SetCDType.
    Plain(ar, mediaSize);
    Plain(ar, AutoFitToMediaSize);
    Plain(ar, NumberOfMedia);
    Plain(ar, AutoCalcBitrate);
    Plain(ar, Interlaced);
    Plain(ar, Prefilter);
    Plain(ar, RvProfile);
    Plain(ar, VDubFilter);
    Plain(ar, VDubFilterPath);
    Plain(ar, AllowDirectVideo);
    Plain(ar, AllowRequantVideo);
    Plain(ar, AllowDirectAudio);
    Plain(ar, TotalMediaTime);
}
