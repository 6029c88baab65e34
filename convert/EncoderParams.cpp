#include "convert/EncoderParams.h"

#include "convert/tlxCompressProfile.h"

std::array<uint8_t, EncoderParams::kBytes> EncoderParams::bytes() const {
    std::array<uint8_t, kBytes> out{};
    for (size_t i = 0; i < values.size(); ++i)
        for (size_t b = 0; b < 4; ++b)
            out[i * 4 + b] = static_cast<uint8_t>(static_cast<uint32_t>(values[i]) >> (8 * b));
    return out;
}

EncoderParams MakeEncoderParams(const tlxCompressProfile& p, int wideScreenSource, const SourcePicture& source) {
    EncoderParams r;
    r.at(0) = 2;
    r.at(4) = 2;
    r.at(8) = 3;
    r.at(12) = 4500000;
    r.at(24) = 15;
    r.at(28) = 3;

    const bool vcd = p.VideoFormat == tlxCompressProfile::FormatVCD;
    const bool svcd = p.VideoFormat == tlxCompressProfile::FormatSVCD;
    const bool ntsc = p.GetFrameRate() != 25.0; // as the frame size chooses
    r.at(4) = vcd ? 1 : 2;
    r.at(8) = vcd ? 1 : svcd ? 2 : 0;
    r.at(12) = p.GetBitrate(false);
    if (p.MpegQuality > 3)
        r.at(40) = 16;
    r.at(52) = vcd ? 0 : 1;
    r.at(60) = static_cast<int32_t>(tlxCompressProfile::EncoderSpeedFlags(p.MpegQuality));
    r.at(68) = ntsc ? 29970 : 25000;
    int32_t width = 0, height = 0;
    p.GetFrameSize(width, height);
    r.at(72) = width;
    r.at(76) = height;
    r.at(80) = 1;
    if (!vcd && wideScreenSource == 3) // 16:9 for SVCD and DVD alike
        r.at(80) |= EncoderParams::kFlagWide;
    r.at(84) = ntsc ? 1 : 0;
    r.at(88) = p.Prefilter < 0 ? (vcd ? 1 : 0) : p.Prefilter;
    r.at(92) = vcd || p.Interlaced < 0 ? 0 : (p.Interlaced == 2 || p.Interlaced == 3) ? 1 : p.Interlaced;
    r.at(96) = p.Interlaced == 2 ? 1 : 0;
    if (source.Known()) {
        r.at(100) = source.aspectX;
        r.at(104) = source.aspectY;
        r.at(108) = source.rotation;
    }
    r.at(204) = 1;
    return r;
}
