// The DVD muxer's output for fixed inputs, byte for byte: a change in how the muxer reads, parses,
// logs or writes that alters a single byte shows here. The reference figures were taken from the
// muxer before its input and output moved to large buffered transfers.
#include "mpeg/MuxContext.h"
#include "mpeg/SubpictureEncoder.h"
#include "tests/mpeg/MediaFixture.h"
#include "tests/mpeg/MuxReference.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace mpdx;
using muxreference::Bytes;

uint64_t fnv1a(const Bytes& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

int g_debugLines = 0;
int countLine(int level, const char*) {
    g_debugLines += level == LogLevelDebug;
    return 0;
}

StreamDescription input(int kind, const std::string& file, const Bytes* data = nullptr) {
    StreamDescription d;
    d.kind = kind;
    d.file = file;
    if (data) {
        d.data = data->data();
        d.size = int32_t(data->size());
    }
    d.start = 20145;
    return d;
}

Bytes mux(const std::vector<StreamDescription>& streams, const std::string& output, int maxLevel) {
    MuxInput in;
    in.streams = streams;
    in.output = output;
    MuxContext context;
    context.log.callback = countLine;
    context.log.maxLevel = maxLevel;
    context.openStreams(in);
    EXPECT_GT(context.multiplex(), 0);
    return mpegtest::readFile(output);
}

TEST(MuxReference, OutputStaysByteForByte) {
    const auto folder = mpegtest::scratchFolder();
    mpegtest::writeFile(folder / "ref.m2v", muxreference::video(4));
    mpegtest::writeFile(folder / "ref.ac3", muxreference::ac3(60));
    mpegtest::writeFile(folder / "ref.mp2", muxreference::mp2(80));
    const Bytes pcm = muxreference::lpcm(48000 * 4 * 2);
    std::vector<unsigned char> bitmap(64 * 32, 0), unit(20000);
    for (int y = 8; y < 24; ++y)
        std::fill(bitmap.begin() + y * 64 + 8, bitmap.begin() + y * 64 + 56, 0x40);
    std::ostringstream encoderLog;
    unit.resize(buildSubpictureUnit(unit.data(), int(unit.size()), bitmap.data(), 64, 32, 100, 100, encoderLog));
    const Bytes spu(unit.begin(), unit.end());

    const std::vector<StreamDescription> streams = {
        input(StreamKindVideo, (folder / "ref.m2v").string()), input(StreamKindAc3, (folder / "ref.ac3").string()),
        input(StreamKindMpegAudio, (folder / "ref.mp2").string()), input(StreamKindLpcm, "", &pcm),
        input(StreamKindSubpicture, "", &spu)};
    g_debugLines = 0;
    const Bytes full = mux(streams, (folder / "ref.vob").string(), LogLevelDebug);
    EXPECT_GT(g_debugLines, 48); // a line per picture at least
    EXPECT_EQ(full.size(), 511u * 2048);
    EXPECT_EQ(fnv1a(full), 0x764fe010900f43e4ull);

    // Without a reader of debug lines the output is the same and no debug line is made.
    g_debugLines = 0;
    EXPECT_TRUE(mux(streams, (folder / "quiet.vob").string(), LogLevelInfo) == full);
    EXPECT_EQ(g_debugLines, 0);

    // The program-stream input: the video taken out of those packs and multiplexed anew (its header
    // dumps go to standard output).
    testing::internal::CaptureStdout();
    const Bytes remux = mux({input(StreamKindProgramStream, (folder / "ref.vob").string())},
                            (folder / "remux.vob").string(), LogLevelDebug);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(remux.size(), 234u * 2048);
    EXPECT_EQ(fnv1a(remux), 0x124e29c08d046d41ull);
}

} // namespace
