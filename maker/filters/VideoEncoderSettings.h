// What the video encoder makes of its 208-byte parameter record. The record's fields are
// little-endian int32 values at fixed offsets; the meanings this encoder gives them:
//    0  record revision (kept, unused)          4  MPEG version: 1 or 2
//    8  profile: 1 VCD, 2 SVCD, 0 DVD, any other value: no format limits
//   12  video bit rate in bit/s (the average when variable)
//   24  GOP length in frames (distance between I-frames); 0 or less: 15
//   28  I/P distance M: M - 1 B-frames between reference frames; 0 or less: 3
//   40  16: quality mode, a finer quantiser floor and rate-distortion macroblock decisions
//   52  1: variable bit rate up to the format's peak; 0: constant bit rate
//   60  speed flags: any bit set turns the rate-distortion decisions off again (faster)
//   68  frame rate x 1000 (25000, 29970, ...); 0: from offset 84
//   72  frame width, 76 frame height (the input is scaled to it); 0: the format's size
//   80  flags: 0x1000 the picture is 16:9, else 4:3
//   84  1: NTSC (29.97 frames/s when offset 68 is 0)
//   88  prefilter strength 0..n: DCT-domain noise reduction of 100 per step
//   92  1: interlaced coding (field DCT and motion), 96: 1 top field first
//  100, 104  the source picture's display shape, width : height, upright; 0: fill the frame
//  108  clockwise turn that makes the source's pictures upright: 0, 90, 180 or 270
//  204  kept, unused: every stream ends with a sequence end code
#pragma once

#include <cstdint>

namespace maker::filters {

struct VideoEncoderSettings {
    int mpegVersion = 2;
    int profile = 3; // 0 DVD, 1 VCD, 2 SVCD
    int width = 720, height = 576;
    int fpsNum = 25, fpsDen = 1;
    int64_t bitrate = 4500000, maxrate = 0, minrate = 0, bufferBits = 0;
    int64_t firstPictureBits = 0; // the most the buffer holds when the first picture is due (0: its share)
    float pictureShare = 0;       // the most of the bits in the buffer one picture may take (0: the encoder's own)
    bool vbr = false;
    int gop = 15, bFrames = 2;
    // B-frames only where the pictures' change lets them pay (up to `bFrames`).
    bool adaptiveBFrames = false;
    // Grainy pictures as predicted ones, never B-frames.
    bool predictGrain = false;
    bool quality = false;
    int noiseReduction = 0;
    bool interlaced = false, topFieldFirst = false;
    bool wide = false;
    bool svcdScanOffset = false;
    // The source's shape: the picture is fitted into the frame with black bars, never stretched.
    int sourceAspectX = 0, sourceAspectY = 0;
    int rotation = 0;
};

// The default record (the values a caller starts from).
void DefaultVideoRecord(uint8_t* record);
int32_t RecordField(const uint8_t* record, int offset);
void SetRecordField(uint8_t* record, int offset, int32_t value);
VideoEncoderSettings SettingsFromRecord(const uint8_t* record);

} // namespace maker::filters
