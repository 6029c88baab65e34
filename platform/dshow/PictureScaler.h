// Converts pictures between pixel formats and sizes with libswscale. The context is made once
// for a source and destination and made anew when either changes: FFmpeg's cached context keeps
// the range of a full-range picture for the next limited-range one. The full-range (JPEG) YUV
// formats are taken as their plain twins with the full range set. A picture's colour matrix
// (BT.709 for HD sources) is kept to RGB, and moved to BT.601 for a YUV target that asks for it.
// libswscale's vector loops write whole blocks of pixels (up to 16 a pass), past the end of a row
// whose width is not a multiple of the block: it writes only into frames of FFmpeg's own, padded for
// that, and a picture for memory of ours is copied out of such a frame row by row, exactly.
#pragma once

#include "platform/dshow/AvTypes.h"

#include <array>

namespace tlx::dshow {

// True when the frame's luma spans the full 0-255 range: a JPEG format, or the range says so.
bool IsFullRange(const AVFrame* frame);

class PictureScaler {
public:
    explicit PictureScaler(int flags = SWS_BICUBIC) : m_flags(flags) {}

    struct Picture {
        const uint8_t* const* planes;
        const int* strides;
        int format; // AVPixelFormat
        int width, height;
        bool fullRange = false;
        int colourSpace = AVCOL_SPC_UNSPECIFIED; // the matrix it is coded in (AVColorSpace)
    };
    struct Target {
        uint8_t* const* planes;
        const int* strides;
        int format;
        int width, height;
        bool fullRange = false;
        int colourSpace = AVCOL_SPC_UNSPECIFIED; // the matrix asked for: unspecified keeps the picture's
    };
    // Scales the whole picture into the target, memory of exactly the picture's size (rows may
    // run bottom-up, with negative strides); false when no context can be made for them or the
    // scaler gives fewer rows than asked.
    bool Scale(const Picture& from, const Target& to);
    // A decoded frame, its range and colour matrix as it says.
    bool Scale(const AVFrame* frame, const Target& to);
    // Into a frame whose buffers FFmpeg allocated (av_frame_get_buffer), of its format, size,
    // range and colour matrix, written straight in.
    bool Scale(const Picture& from, AVFrame* to);

private:
    // Makes the context for the two unless it is made.
    bool Prepare(const Picture& from, int toFormat, int width, int height, bool toFull);
    // Moves a scaled picture's colours to the matrix the target asks for, where it is another.
    void ChangeMatrix(const Picture& from, AVFrame* to) const;

    int m_flags;
    ScalerPtr m_sws;
    std::array<int, 9> m_key{}; // what m_sws was made for
    FramePtr m_out;             // what the scaler writes when the target is ours
};

} // namespace tlx::dshow
