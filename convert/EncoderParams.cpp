#include "convert/EncoderParams.h"

#include "convert/OutputFormats.h"
#include "convert/tlxCompressProfile.h"

EncoderParams MakeEncoderParams(const tlxCompressProfile& p, int wideScreenSource, const SourcePicture& source) {
    using R = EncoderParams;
    R r = R::Defaults();
    const OutputFormat& format = p.Output();
    const OutputEncoderPreset& preset = format.encoder;
    const bool ntsc = p.GetFrameRate() != 25.0; // as the frame size chooses
    r.Set(R::MpegVersion, preset.mpegVersion);
    r.Set(R::Profile, preset.profile);
    r.Set(R::Bitrate, p.GetBitrate(false));
    if (p.MpegQuality > 3)
        r.Set(R::QualityMode, 16);
    r.Set(R::VariableRate, preset.variableRate ? 1 : 0);
    r.Set(R::SpeedFlags, static_cast<int32_t>(tlxCompressProfile::EncoderSpeedFlags(p.MpegQuality)));
    r.Set(R::FrameRate, ntsc ? 29970 : 25000);
    // The longest group of pictures the discs allow, 0.6 s: 15 pictures at 25 a second, 18 at 29.97.
    // Each I picture costs the bits of several predicted ones, so the longer group gives the pictures
    // of a 30-picture second more of the rate.
    r.Set(R::GopLength, ntsc ? 18 : 15);
    int32_t width = 0, height = 0;
    p.GetFrameSize(width, height);
    r.Set(R::Width, width);
    r.Set(R::Height, height);
    r.Set(R::Flags, format.picture.mayBeWide && wideScreenSource == 3 ? 1 | R::kFlagWide : 1);
    r.Set(R::Ntsc, ntsc ? 1 : 0);
    r.Set(R::Prefilter, p.Prefilter < 0 ? preset.prefilterAuto : p.Prefilter);
    const int32_t interlaced = p.Interlaced == 2 || p.Interlaced == 3 ? 1 : p.Interlaced;
    r.Set(R::Interlaced, !preset.interlacedCoding || p.Interlaced < 0 ? 0 : interlaced);
    r.Set(R::TopFieldFirst, p.Interlaced == 2 ? 1 : 0);
    if (source.Known()) {
        r.Set(R::SourceAspectX, source.aspectX);
        r.Set(R::SourceAspectY, source.aspectY);
        r.Set(R::Rotation, source.rotation);
    }
    r.Set(R::EndCode, 1);
    return r;
}
