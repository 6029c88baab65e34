// The shape a picture is shown in, and where a picture of one shape goes in a frame of another.
// A stream's display shape comes from its sample aspect ratio (the container's, else the
// codec's) and its rotation (the display matrix phone clips carry); a picture is fitted whole,
// centred, with its shape kept and black bars where the frame is left over: never cropped or
// stretched. The cutter, the encoder and the frame grabber fit with the same computation.
#pragma once

#include "platform/dshow/AvTypes.h"

#include <cstdint>
#include <string>

namespace tlx::dshow {

struct PictureShape {
    // Clockwise quarter turns that make the stored picture upright: 0, 90, 180 or 270.
    int rotation = 0;
    // The upright picture's display width : height; 0 : 0 when unknown.
    int aspectX = 0, aspectY = 0;

    bool Known() const { return aspectX > 0 && aspectY > 0; }
    double Aspect() const { return Known() ? double(aspectX) / aspectY : 0; }
};

// The shape of a video stream as FFmpeg describes it.
PictureShape ShapeOfStream(const AVStream* stream);
// The shape of the first video stream of a file; not Known() when the file has none.
PictureShape ReadPictureShape(const std::string& path);

struct PictureFit {
    int x = 0, y = 0, width = 0, height = 0;
};

// Where a picture of display aspect `pictureAspect` (width / height) lies in a frame of
// frameWidth x frameHeight pixels shown at `frameAspect`: the whole picture centred with its
// shape kept (`cover`: the frame covered, the overhang outside it). Position and size are
// multiples of `align` (2 for 4:2:0 chroma). A picture of no known aspect fills the frame.
PictureFit FitPicture(double pictureAspect, int frameWidth, int frameHeight, double frameAspect, int align = 1,
                      bool cover = false);

// Copies an 8-bit plane of `width` x `height` samples of `bytesPerSample` bytes turned clockwise
// by `rotation` (0, 90, 180, 270) into `to`, which is height x width samples for 90 and 270.
void RotatePlane(const uint8_t* from, int fromStride, int width, int height, int bytesPerSample, int rotation,
                 uint8_t* to, int toStride);

} // namespace tlx::dshow
