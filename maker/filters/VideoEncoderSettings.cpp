#include "maker/filters/VideoEncoderSettings.h"

#include <algorithm>

namespace maker::filters {

VideoEncoderSettings SettingsFromRecord(const uint8_t* bytes) {
    using R = VideoEncoderRecord;
    const R r = R::Read(bytes);
    VideoEncoderSettings s;
    s.mpegVersion = r.Get(R::MpegVersion) == 1 ? 1 : 2;
    s.profile = r.Get(R::Profile);
    const bool ntsc = r.Get(R::Ntsc) != 0;
    const int fps1000 = r.Get(R::FrameRate) > 0 ? r.Get(R::FrameRate) : ntsc ? 29970 : 25000;
    // 29.97 and 23.976 are the NTSC rates 30000/1001 and 24000/1001.
    if (fps1000 % 1000 != 0 && (fps1000 == 29970 || fps1000 == 23976 || fps1000 == 59940)) {
        s.fpsNum = (fps1000 + 30) / 1000 * 1000;
        s.fpsDen = 1001;
    } else {
        s.fpsNum = fps1000;
        s.fpsDen = 1000;
    }
    const bool ntscSize = s.fpsDen == 1001 || fps1000 == 30000;
    // The format's size when the record gives none.
    const PresetPicture preset = PresetPictureOf(s.profile, ntscSize);
    s.width = r.Get(R::Width) > 0 ? r.Get(R::Width) : preset.width;
    s.height = r.Get(R::Height) > 0 ? r.Get(R::Height) : preset.height;
    s.bitrate = std::max<int64_t>(r.Get(R::Bitrate), 64000);
    s.vbr = r.Get(R::VariableRate) != 0;
    s.gop = r.Get(R::GopLength) > 0 ? r.Get(R::GopLength) : 15;
    s.bFrames = std::clamp(r.Get(R::ReferenceDistance) > 0 ? r.Get(R::ReferenceDistance) - 1 : 2, 0, 4);
    s.quality = (r.Get(R::QualityMode) & 16) != 0 && r.Get(R::SpeedFlags) == 0;
    s.noiseReduction = std::max(0, r.Get(R::Prefilter)) * 100;
    s.interlaced = r.Get(R::Interlaced) != 0;
    s.topFieldFirst = s.interlaced && r.Get(R::TopFieldFirst) != 0;
    s.wide = (r.Get(R::Flags) & R::kFlagWide) != 0;
    if (r.Get(R::SourceAspectX) > 0 && r.Get(R::SourceAspectY) > 0) {
        s.sourceAspectX = r.Get(R::SourceAspectX);
        s.sourceAspectY = r.Get(R::SourceAspectY);
    }
    const int turn = r.Get(R::Rotation);
    s.rotation = turn == 90 || turn == 180 || turn == 270 ? turn : 0;
    // The video buffer and peak rate of each format (what players and the multiplexer assume).
    switch (s.profile) {
    case R::ProfileVcd: // VCD: constant 1,150,000 bit/s in the 40 KiB buffer a player has
        s.mpegVersion = 1;
        s.vbr = false;
        s.bufferBits = 40 * 1024 * 8;
        // The multiplexer's run-in at the VCD rate brings some 15 KiB before the first picture is due.
        s.firstPictureBits = 15 * 1024 * 8;
        s.bitrate = std::min<int64_t>(s.bitrate, 1150000);
        break;
    case R::ProfileSvcd: // SVCD: at most 2,516,000 bit/s (what the multiplex leaves beside the audio)
        s.bufferBits = 224 * 1024 * 8;
        s.bitrate = std::min<int64_t>(s.bitrate, 2516000);
        s.maxrate = 2516000;
        s.svcdScanOffset = true;
        break;
    case R::ProfileDvd: // DVD: at most 9.8 Mbit/s; peaks keep below 9 Mbit/s unless the average asks for more
        s.bufferBits = 224 * 1024 * 8;
        s.bitrate = std::min<int64_t>(s.bitrate, 9800000);
        s.maxrate = std::clamp<int64_t>(s.bitrate, 9000000, 9800000);
        // On pictures with much movement B-frames cost more than they save (1.4 dB PSNR-Y at
        // 4.5 Mbit/s on a moving test picture); on slow zooms they gain 0.7 dB.
        s.adaptiveBFrames = true;
        break;
    default:
        s.bufferBits = 224 * 1024 * 8;
        s.maxrate = s.bitrate * 2;
        break;
    }
    if (!s.vbr) {
        s.maxrate = s.minrate = s.bitrate;
    }
    // In the small buffers of the CD formats the encoder's own limit, a third of what the buffer
    // holds, kept intra pictures as small as predicted ones; with up to 60 % of it they take the
    // finer quantiser the rate control weighs them with (intra over predicted over bidirectional
    // pictures), and the pictures after them still find 40 % of the buffer.
    if (s.profile == R::ProfileVcd || s.profile == R::ProfileSvcd)
        s.pictureShare = 0.6f;
    // At the VCD rate a B-frame of grain costs as much as a predicted picture and gets a coarser
    // quantiser: 0.1 dB PSNR-Y on a noisy picture. An SVCD gains nothing from it, and its first
    // predicted pictures of grain reach the coarsest quantiser, which turns trellis quantisation on.
    if (s.profile == R::ProfileVcd)
        s.predictGrain = true;
    return s;
}

} // namespace maker::filters
