// The MPEG-2 decoder: a stream in pieces that cut pictures apart gives every frame, as FFmpeg's
// own decoding of the file does, at the size the input type announced.
#include "MakerTestSupport.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/FilterData.h"
#include "maker/filters/MakerGuids.h"

#include <cstring>

namespace makertest {
namespace {

// Adds nothing to the fixture; its name becomes part of each test's scratch folder.
class Decoder : public MakerGraphTest {};

// A frame time of 400000 units of 100 ns is 40 ms, or 25 frames a second. The rest of the record
// is zero, so it carries no sequence header and the decoder has to find that in the stream.
AM_MEDIA_TYPE Mpeg2Type(int width, int height) {
    AM_MEDIA_TYPE mt{};
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = MEDIASUBTYPE_MPEG2_VIDEO;
    mt.formattype = FORMAT_MPEG2_VIDEO;
    MPEG2VIDEOINFO info{};
    info.hdr.AvgTimePerFrame = 400000;
    info.hdr.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.hdr.bmiHeader.biWidth = width;
    info.hdr.bmiHeader.biHeight = height;
    mt.cbFormat = sizeof info;
    mt.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(sizeof info));
    std::memcpy(mt.pbFormat, &info, sizeof info);
    return mt;
}

TEST_F(Decoder, DecodesEveryFrameAsFfmpegDoes) {
    const std::string stream = Scratch("in.m2v"), reference = Scratch("reference.yuv"), out = Scratch("out.yuv");
    // Two seconds at 25 frames a second make 50 pictures, with B-frames that the decoder must put
    // back into display order.
    Make({"ffmpeg", "-y", "-v",   "error",      "-f",   "lavfi", "-i", "testsrc2=size=720x576:rate=25",
          "-t",     "2",  "-c:v", "mpeg2video", "-b:v", "5M",    "-g", "12",
          "-bf",    "2",  "-f",   "mpeg2video", stream});
    // YV12: the V plane before the U plane.
    Make({"ffmpeg", "-y", "-v", "error", "-i", stream, "-vf", "shuffleplanes=0:2:1", "-f", "rawvideo", "-pix_fmt",
          "yuv420p", reference});

    auto* source = new RawSource();
    AM_MEDIA_TYPE mt = Mpeg2Type(720, 576);
    // At 5 Mbit/s a picture averages 25000 bytes, so pieces of 5000 split most of them. The piece
    // time of 10000 is unrelated to the frame time.
    source->AddStream(mt, stream, 5000, 10000);
    FreeType(mt);
    // RunChain releases the source and the decoder, so the test does not.
    EXPECT_EQ(RunChain(source, {{Create(CLSID_MakerMpeg2Decoder), u"MPEG-2 Decoder Filter"}}, out), EC_COMPLETE);

    const auto decoded = ReadFile(out), expected = ReadFile(reference);
    // 4:2:0 takes 1.5 bytes a pixel: 622080 bytes a picture, 31104000 for 50. The comparison below
    // would also hold for two empty files; this check rules that out.
    EXPECT_EQ(decoded.size(), size_t(720 * 576 * 3 / 2 * 50));
    EXPECT_TRUE(decoded == expected);
}

TEST_F(Decoder, IsRegisteredForIntelligentConnect) {
    bool found = false;
    for (const auto& f : ReadCategory(CLSID_LegacyAmFilterCategory))
        if (f.clsid == CLSID_MakerMpeg2Decoder) {
            found = true;
            EXPECT_EQ(f.friendlyName, "MPEG-2 Decoder Filter");
            // Must stop the test here, since the next line takes the first pin.
            ASSERT_FALSE(f.pins.empty());
            EXPECT_EQ(f.pins[0].types.at(0).second, MEDIASUBTYPE_MPEG2_VIDEO);
        }
    EXPECT_TRUE(found);
}

} // namespace
} // namespace makertest
