#include "maker/filters/VideoEncoderSettings.h"

#include "maker/filters/MakerInterfaces.h"

#include <algorithm>
#include <cstring>

namespace maker::filters {

int32_t RecordField(const uint8_t* r, int offset) {
    return int32_t(uint32_t(r[offset]) | uint32_t(r[offset + 1]) << 8 | uint32_t(r[offset + 2]) << 16 |
                   uint32_t(r[offset + 3]) << 24);
}

void SetRecordField(uint8_t* r, int offset, int32_t value) {
    for (int i = 0; i < 4; ++i)
        r[offset + i] = uint8_t(uint32_t(value) >> (8 * i));
}

void DefaultVideoRecord(uint8_t* r) {
    std::memset(r, 0, kVideoRecordSize);
    SetRecordField(r, 0, 2);
    SetRecordField(r, 4, 2);
    SetRecordField(r, 8, 3);
    SetRecordField(r, 12, 4500000);
    SetRecordField(r, 24, 15);
    SetRecordField(r, 28, 3);
}

VideoEncoderSettings SettingsFromRecord(const uint8_t* r) {
    VideoEncoderSettings s;
    s.mpegVersion = RecordField(r, 4) == 1 ? 1 : 2;
    s.profile = RecordField(r, 8);
    const bool ntsc = RecordField(r, 84) != 0;
    const int fps1000 = RecordField(r, 68) > 0 ? RecordField(r, 68) : ntsc ? 29970 : 25000;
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
    int defW = 720, defH = ntscSize ? 480 : 576;
    if (s.profile == 1)
        defW = 352, defH = ntscSize ? 240 : 288;
    else if (s.profile == 2)
        defW = 480;
    s.width = RecordField(r, 72) > 0 ? RecordField(r, 72) : defW;
    s.height = RecordField(r, 76) > 0 ? RecordField(r, 76) : defH;
    s.bitrate = std::max<int64_t>(RecordField(r, 12), 64000);
    s.vbr = RecordField(r, 52) != 0;
    s.gop = RecordField(r, 24) > 0 ? RecordField(r, 24) : 15;
    s.bFrames = std::clamp(RecordField(r, 28) > 0 ? RecordField(r, 28) - 1 : 2, 0, 4);
    s.quality = (RecordField(r, 40) & 16) != 0 && RecordField(r, 60) == 0;
    s.noiseReduction = std::max(0, RecordField(r, 88)) * 100;
    s.interlaced = RecordField(r, 92) != 0;
    s.topFieldFirst = s.interlaced && RecordField(r, 96) != 0;
    s.wide = (RecordField(r, 80) & 0x1000) != 0;
    if (RecordField(r, 100) > 0 && RecordField(r, 104) > 0) {
        s.sourceAspectX = RecordField(r, 100);
        s.sourceAspectY = RecordField(r, 104);
    }
    const int turn = RecordField(r, 108);
    s.rotation = turn == 90 || turn == 180 || turn == 270 ? turn : 0;
    // The video buffer and peak rate of each format (what players and the multiplexer assume).
    switch (s.profile) {
    case 1: // VCD: constant 1,150,000 bit/s in the 40 KiB buffer a player has
        s.mpegVersion = 1;
        s.vbr = false;
        s.bufferBits = 40 * 1024 * 8;
        // The multiplexer's run-in at the VCD rate brings some 15 KiB before the first picture is due.
        s.firstPictureBits = 15 * 1024 * 8;
        s.bitrate = std::min<int64_t>(s.bitrate, 1150000);
        break;
    case 2: // SVCD: at most 2,516,000 bit/s (what the multiplex leaves beside the audio)
        s.bufferBits = 224 * 1024 * 8;
        s.bitrate = std::min<int64_t>(s.bitrate, 2516000);
        s.maxrate = 2516000;
        s.svcdScanOffset = true;
        break;
    case 0: // DVD: at most 9.8 Mbit/s; peaks keep below 9 Mbit/s unless the average asks for more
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
    if (s.profile == 1 || s.profile == 2)
        s.pictureShare = 0.6f;
    // At the VCD rate a B-frame of grain costs as much as a predicted picture and gets a coarser
    // quantiser: 0.1 dB PSNR-Y on a noisy picture. An SVCD gains nothing from it, and its first
    // predicted pictures of grain reach the coarsest quantiser, which turns trellis quantisation on.
    if (s.profile == 1)
        s.predictGrain = true;
    return s;
}

} // namespace maker::filters
