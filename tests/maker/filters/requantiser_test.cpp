// The requantiser at 100, 70 and 50 percent: the output is near that share of the input and
// decodes to the same number of frames. MPEG-1, which the requantising program cannot take, is
// coded again instead.
#include "MakerTestSupport.h"

#include "platform/com/ComApi.h"
#include "maker/filters/MakerInterfaces.h"

#include <filesystem>

namespace makertest {
namespace {

// Each call of the helper runs one whole graph, from a raw source through the requantiser to a
// file, so cases share nothing but the scratch files they name.
class Requant : public MakerGraphTest {
protected:
    void Requantise(const std::string& in, const GUID& subtype, int percent, const std::string& out) {
        auto* source = new RawSource();
        // No format block goes with the type, so the subtype alone tells the filter which codec is
        // coming.
        AM_MEDIA_TYPE mt{};
        mt.majortype = MEDIATYPE_Video;
        mt.subtype = subtype;
        mt.formattype = FORMAT_None;
        // Pieces of 7000 bytes pay no heed to picture borders, so headers and slices may be split
        // between samples.
        source->AddStream(mt, in, 7000, 10000);
        IBaseFilter* requant = Create(CLSID_MakerRequantiser);
        // The factor is set before the chain runs, so it holds from the first picture on.
        EXPECT_EQ(tlx::com::ComPtr<IBaseFilter>(requant)
                      .As<maker::filters::IMpegRequantConfig>(IID_IMpegRequantConfig)
                      ->SetFactor(percent),
                  S_OK);
        EXPECT_EQ(RunChain(source, {{requant, u"Quorvane MPEG Requant"}}, out), EC_COMPLETE);
    }
};

TEST_F(Requant, OutputIsNearTheFactorWithEveryFrame) {
    struct Case {
        const char* codec;
        GUID subtype;
        std::vector<int> percents;
    };
    for (const Case& c : {Case{"mpeg2video", MEDIASUBTYPE_MPEG2_VIDEO, {100, 70, 50}},
                          Case{"mpeg1video", MEDIASUBTYPE_MPEG1Payload, {70}}}) {
        SCOPED_TRACE(c.codec);
        const std::string in = Scratch(std::string(c.codec) + ".in");
        // Three seconds at 6 Mbit/s make roughly 2.25 MB, large enough that headers weigh little
        // in the size ratio.
        Make({"ffmpeg",   "-y",      "-v",   "error", "-f",   "lavfi", "-i",       "testsrc2=size=720x576:rate=25",
              "-t",       "3",       "-c:v", c.codec, "-b:v", "6M",    "-maxrate", "9M",
              "-bufsize", "1835008", "-g",   "15",    "-bf",  "2",     "-f",       c.codec,
              in});
        const double inSize = double(std::filesystem::file_size(in));
        for (int percent : c.percents) {
            SCOPED_TRACE(percent);
            const std::string out = Scratch(std::string(c.codec) + std::to_string(percent) + ".out");
            Requantise(in, c.subtype, percent, out);
            // At 100 percent the stream must come through byte for byte, not merely at the same
            // size.
            if (percent == 100) {
                EXPECT_EQ(ReadFile(out), ReadFile(in));
            }
            // The margin is absolute: 70 percent passes from 0.62 to 0.78, and 50 percent from
            // 0.42 to 0.58.
            EXPECT_NEAR(double(std::filesystem::file_size(out)) / inSize, percent / 100.0, 0.08);
            EXPECT_EQ(Probe(out, "stream=codec_name"), c.codec);
            // 3 seconds at 25 frames a second are 75 frames, so a lost or doubled picture shows
            // here.
            EXPECT_EQ(Probe(out, "stream=nb_read_frames", true), "75");
        }
    }
}

} // namespace
} // namespace makertest
