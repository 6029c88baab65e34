// Every place where libswscale writes a picture into memory of ours stays inside it: each is given a
// buffer of exactly the picture's size between two guard patterns, for every output format it writes
// and widths of 8 to 14 modulo 16 (where swscale's vector loops, 16 pixels a pass, run past a row's
// end), from 4:2:0 and 4:2:2 pictures; both guards must be intact after the write. No sanitizer is
// needed to see a fault: AddressSanitizer cannot see writes made by an uninstrumented library.
#include "platform/dshow/MediaType.h"
#include "platform/dshow/PictureScaler.h"
#include "platform/dshow/filters/Decoder.h"
#include "platform/dshow/filters/TimelineReaders.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <string>
#include <vector>

namespace tlx::dshow {
namespace {

constexpr int kWidths[] = {424, 426, 700, 718, 1080};
constexpr int kHeight = 6;
constexpr size_t kGuard = 256;
constexpr uint8_t kPattern = 0xA5;

// `size` bytes of room with a guard pattern before and after it.
class Guarded {
public:
    explicit Guarded(size_t size) : m_size(size), m_bytes(size + 2 * kGuard, kPattern) {}
    uint8_t* Data() { return m_bytes.data() + kGuard; }
    long Size() const { return long(m_size); }
    // The first byte of a guard that was written, or "" when both are intact.
    std::string Damage() const {
        for (size_t i = 0; i < kGuard; ++i)
            if (m_bytes[i] != kPattern)
                return std::to_string(kGuard - i) + " bytes before the buffer written";
        for (size_t i = kGuard + m_size; i < m_bytes.size(); ++i)
            if (m_bytes[i] != kPattern)
                return "byte " + std::to_string(i - kGuard - m_size) + " after the buffer written";
        return "";
    }

private:
    size_t m_size;
    std::vector<uint8_t> m_bytes;
};

// A decoded picture of varied content.
FramePtr Picture(AVPixelFormat format, int width, int height) {
    FramePtr frame = NewFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    const int chromaRows = AV_CEIL_RSHIFT(height, av_pix_fmt_desc_get(format)->log2_chroma_h);
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < frame->linesize[p] * (p == 0 ? height : chromaRows); ++i)
            frame->data[p][i] = uint8_t(i * 7 + p * 50);
    return frame;
}

struct Source {
    const char* name;
    AVPixelFormat format;
};
constexpr Source kSources[] = {{"4:2:0", AV_PIX_FMT_YUV420P}, {"4:2:2", AV_PIX_FMT_YUV422P}};

std::string Name(const Source& s, const std::string& format, int width) {
    return std::string(s.name) + " to " + format + " " + std::to_string(width) + " wide";
}

// "YUY2", "RGB24"...
std::string FormatName(const VideoOutputFormat& f) {
    if (!f.compression)
        return *f.subtype == MEDIASUBTYPE_RGB565   ? "RGB565"
               : *f.subtype == MEDIASUBTYPE_RGB555 ? "RGB555"
                                                   : "RGB" + std::to_string(f.bitCount);
    const char code[] = {char(f.compression), char(f.compression >> 8), char(f.compression >> 16),
                         char(f.compression >> 24), 0};
    return code;
}

// The scaler itself, into a packed or planar picture of the size (and into one scaled from another
// size), rows top-down.
TEST(PictureWrites, ScalerStaysInsideAnExactBuffer) {
    struct Out {
        const char* name;
        AVPixelFormat format;
    };
    const Out outs[] = {{"RGB24", AV_PIX_FMT_BGR24},     {"RGB32", AV_PIX_FMT_BGR0},   {"RGB565", AV_PIX_FMT_RGB565LE},
                        {"RGB555", AV_PIX_FMT_RGB555LE}, {"YUY2", AV_PIX_FMT_YUYV422}, {"UYVY", AV_PIX_FMT_UYVY422},
                        {"YUV420P", AV_PIX_FMT_YUV420P}};
    for (const Source& s : kSources)
        for (const Out& o : outs)
            for (int width : kWidths)
                for (const bool scaled : {false, true}) {
                    SCOPED_TRACE(Name(s, o.name, width) + (scaled ? " scaled" : ""));
                    FramePtr frame = scaled ? Picture(s.format, 352, 288) : Picture(s.format, width, kHeight);
                    uint8_t* planes[4] = {};
                    int strides[4] = {};
                    const int bytes = av_image_fill_arrays(planes, strides, nullptr, o.format, width, kHeight, 1);
                    ASSERT_GT(bytes, 0);
                    Guarded out{size_t(bytes)};
                    av_image_fill_arrays(planes, strides, out.Data(), o.format, width, kHeight, 1);
                    PictureScaler scaler;
                    EXPECT_TRUE(scaler.Scale(frame.get(), {planes, strides, o.format, width, kHeight}));
                    EXPECT_EQ(out.Damage(), "");
                }
}

// The decoder's, the colour converter's and the renderer's conversion into a sample laid out as the
// media type says (RGB bottom-up).
TEST(PictureWrites, ConvertPictureStaysInsideTheSample) {
    for (const Source& s : kSources)
        for (const VideoOutputFormat& f : kVideoOutputFormats)
            for (int width : kWidths) {
                SCOPED_TRACE(Name(s, FormatName(f), width));
                FramePtr frame = Picture(s.format, width, kHeight);
                Guarded out(size_t(ImageBytes(f, width, kHeight)));
                PictureScaler scaler;
                EXPECT_TRUE(ConvertPicture(scaler, {frame->data, frame->linesize, frame->format, width, kHeight}, f,
                                           out.Data(), out.Size()));
                EXPECT_EQ(out.Damage(), "");
            }
}

// The timeline's painter, the picture of the frame's size (written straight in) and of another
// size (fitted, through its scratch picture), upright or turned, in top-down and bottom-up frames.
TEST(PictureWrites, PicturePainterStaysInsideTheFrame) {
    const GUID* subtypes[] = {&MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB32, &MEDIASUBTYPE_RGB565, &MEDIASUBTYPE_RGB555};
    for (const Source& s : kSources)
        for (const GUID* subtype : subtypes)
            for (int width : kWidths)
                for (const int height : {kHeight, -kHeight})
                    for (const bool fitted : {false, true})
                        for (const int rotation : {0, 90}) {
                            SCOPED_TRACE(Name(s, FormatName(*VideoOutputFormatOf(*subtype)), width) +
                                         (height < 0 ? " top-down" : " bottom-up") + (fitted ? " fitted" : "") +
                                         " turned " + std::to_string(rotation));
                            PicturePainter painter(*subtype, width, height);
                            FramePtr frame =
                                fitted ? Picture(s.format, width / 2, kHeight * 2) : Picture(s.format, width, kHeight);
                            Guarded out(size_t(painter.FrameSize()));
                            EXPECT_TRUE(painter.Paint(frame.get(), 2, rotation, out.Data()));
                            EXPECT_EQ(out.Damage(), "");
                        }
}

} // namespace
} // namespace tlx::dshow
