// What the video encoder makes of its parameter record (VideoEncoderRecord.h): the settings of one
// stream, with each format's buffer, peak rate and picture choices.
#pragma once

#include "maker/filters/VideoEncoderRecord.h"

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

VideoEncoderSettings SettingsFromRecord(const uint8_t* record);

} // namespace maker::filters
