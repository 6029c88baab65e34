/*
 * Checks the subpicture encoder at three depths: the exact bytes of single coded rows, the byte
 * layout of a whole unit, and a round trip through FFmpeg's decoder. Row cases call
 * encodeSubpicture directly, while layout and round-trip cases go through buildSubpictureUnit,
 * which returns the unit's size, or 0 on refusal. Where the log text matters it passes through
 * LogCallback into one shared list, which has to be cleared before the call whose lines are
 * checked.
 */
#include "mpeg/SubpictureEncoder.h"

#include "mpeg/LogCallback.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>
extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace mpdx;

namespace {

// Global because keepLine gets no context argument that could carry a list of its own.
std::vector<std::pair<int, std::string>> g_lines;

int keepLine(int level, const char* text) {
    g_lines.emplace_back(level, text);
    return 0;
}

// A bitmap row from runs of (count, byte).
std::vector<unsigned char> row(std::initializer_list<std::pair<int, unsigned char>> runs) {
    std::vector<unsigned char> r;
    for (auto [n, b] : runs)
        r.insert(r.end(), n, b);
    return r;
}

struct RunCase {
    const char* name;
    std::vector<unsigned char> pixels;
    int xStart;
    std::vector<unsigned char> coded;
};

TEST(SubpictureEncoder, CodesRunsOfOneRow) {
    // A run is coded as its length times four plus the colour, the top two bits of the byte, in
    // one to four half bytes. Five pixels of 0xC0 give 5 * 4 + 3 = 0x17; twenty of 0x80 give 82 =
    // 0x052. The run that reaches the row's end is coded with length 0 in four half bytes, so nine
    // pixels of 0xFF give 0x0003. The first 255 of 300 pixels of 0x40 give 0x03FD, the other 45
    // give 181 = 0x0B5.
    const RunCase cases[] = {
        {"short run then rest of row", row({{5, 0xC0}, {715, 0x00}}), 0, {0x17, 0x00, 0x00}},
        {"run above 255 split as 255 and 45", row({{300, 0x40}, {420, 0x00}}), 0, {0x03, 0xFD, 0x0B, 0x50, 0x00, 0x00}},
        {"row ending on a half byte is padded", row({{1, 0x40}, {1, 0x00}}), 0, {0x50, 0x00, 0x00}},
        {"bytes differing in low bits are two runs", row({{1, 0x40}, {1, 0x7F}, {6, 0x00}}), 0, {0x55, 0x00, 0x00}},
        {"run of 16 to 63", row({{20, 0x80}, {1, 0x00}}), 0, {0x05, 0x20, 0x00, 0x00}},
        {"run of exactly 256", row({{256, 0x40}, {1, 0x00}}), 0, {0x03, 0xFD, 0x50, 0x00, 0x00}},
        {"whole row one run", row({{9, 0xFF}}), 0, {0x00, 0x03}},
        {"coding starts at the start column", row({{3, 0x40}, {2, 0xC0}}), 3, {0x00, 0x03}},
    };
    for (const RunCase& c : cases) {
        // The 0xAA fill keeps a byte that was never written from passing as a coded zero.
        std::vector<unsigned char> out(64, 0xAA);
        std::ostringstream log;
        const int n = encodeSubpicture(out.data(), static_cast<int>(out.size()), c.pixels.data(),
                                       static_cast<int>(c.pixels.size()), 1, c.xStart, 0, log);
        ASSERT_EQ(n, static_cast<int>(c.coded.size())) << c.name;
        EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + n), c.coded) << c.name;
    }
}

TEST(SubpictureEncoder, BuildsUnitLayoutAndControlSequence) {
    std::vector<unsigned char> bitmap(720 * 480, 0);
    std::vector<unsigned char> buf(100000, 0xAA);
    mpdx::LogCallback log(keepLine);
    g_lines.clear();
    // Each all-zero row codes to two bytes, so the 240 rows of a field make 480. The offsets add
    // up from there: 4 + 480 for the top field, a gap of 200 to 684, 480 more to 1164, 4 more to
    // 1168, and 24 control bytes to 1192.
    const int size = buildSubpictureUnit(buf.data(), static_cast<int>(buf.size()), bitmap.data(), 720, 480, 0, 0, log);
    ASSERT_EQ(size, 1192);
    EXPECT_EQ(buf[0], 0x04);
    EXPECT_EQ(buf[1], 0xA8); // 1192
    EXPECT_EQ(buf[2], 0x04);
    EXPECT_EQ(buf[3], 0x90); // 1168
    // The second word, 0x0490, is the sequence's own offset, 1168. The area ends at 0x2CF = 719
    // and 0x1DF = 479, and the two fields start at 0x0004 and 0x02AC = 684.
    const std::vector<unsigned char> dcsq(buf.begin() + 1168, buf.begin() + 1192);
    const std::vector<unsigned char> expected = {0x00, 0x00, 0x04, 0x90, 0x03, 0x80, 0xFB, 0x04,
                                                 0x00, 0x00, 0x05, 0x00, 0x02, 0xCF, 0x00, 0x01,
                                                 0xDF, 0x06, 0x00, 0x04, 0x02, 0xAC, 0x00, 0xFF};
    EXPECT_EQ(dcsq, expected);
    EXPECT_EQ(buf[4 + 480], 0x00); // gap after the top field
    EXPECT_EQ(buf[1192], 0x00);    // the rest of the buffer is zeroed
    const std::vector<std::pair<int, std::string>> debug = {
        {3, "topstart = 4"},  {3, "tfsize = 480"},     {3, "bottomstart = 684"}, {3, "bfsize = 480"},
        {3, "hstart = 1164"}, {3, "spusize   = 1192"}, {3, "dcsqstart = 1168"}};
    EXPECT_EQ(g_lines, debug);
}

TEST(SubpictureEncoder, OddFieldsGetAPadByte) {
    const unsigned char bitmap[2] = {0x40, 0x00};
    unsigned char buf[300];
    std::ostringstream log;
    // The row takes five half bytes, padded to three bytes, and a single row leaves the bottom
    // field empty. The commands start at 4 + 3 + 200 + 0 + 4 = 211 and end at 235, which is odd,
    // so a pad byte makes it 236.
    const int size = buildSubpictureUnit(buf, sizeof buf, bitmap, 2, 1, 0, 0, log);
    ASSERT_EQ(size, 236); // T = 3, U = 0
    EXPECT_EQ(buf[3], 3 + 208);
    EXPECT_EQ(buf[3 + 208 + 23], 0xFF); // end of commands
    EXPECT_EQ(buf[3 + 208 + 24], 0xFF); // pad byte
}

// Single-pixel runs cost four bits a pixel: a full-screen checkerboard needs about 170 kB,
// which neither a small buffer nor the unit's 16-bit size field can hold.
TEST(SubpictureEncoder, RefusesUnitsThatDoNotFit) {
    std::vector<unsigned char> bitmap(720 * 480);
    for (size_t i = 0; i < bitmap.size(); ++i)
        bitmap[i] = ((i + i / 720) & 1) ? 0xC0 : 0x40;
    // The second buffer could hold the data, 480 rows of 362 bytes being 173760, so there it is
    // the 16-bit size that cannot.
    for (int bufferSize : {1000, 200000}) {
        std::vector<unsigned char> buf(bufferSize, 0xAA);
        mpdx::LogCallback log(keepLine);
        g_lines.clear();
        EXPECT_EQ(buildSubpictureUnit(buf.data(), bufferSize, bitmap.data(), 720, 480, 0, 0, log), 0) << bufferSize;
        EXPECT_EQ(buf[0], 0);
        EXPECT_EQ(buf[1], 0);
        ASSERT_FALSE(g_lines.empty());
        EXPECT_EQ(g_lines.back().first, 0);
    }
    // Every row is 360 bytes: each is reported, the first as row 0.
    ASSERT_GE(g_lines.size(), 2u);
    // The first 719 pixels take a half byte each and the last one, coded as the rest of the row,
    // takes four: 723, padded to 724, is 362 bytes.
    EXPECT_EQ(g_lines[0], std::make_pair(1, std::string("encodeSubpicture, Line 0 : coded data is 362 bytes long but "
                                                        "only 180 byte (1440bit) are allowed.")));
}

TEST(SubpictureEncoder, RefusesAreasOutsideTheBitmap) {
    const std::vector<unsigned char> bitmap(16 * 8, 0x40);
    // A start equal to the width or height is already outside. The 5000-wide case has only 128
    // bytes behind it, so the refusal has to come before the pixels are read.
    const struct {
        int width, height, xStart, yStart;
    } cases[] = {{16, 8, -1, 0}, {16, 8, 0, -2}, {16, 8, 16, 0}, {16, 8, 0, 8}, {5000, 1, 0, 0}, {0, 8, 0, 0}};
    for (const auto& c : cases) {
        unsigned char buf[600];
        std::ostringstream log;
        EXPECT_EQ(buildSubpictureUnit(buf, sizeof buf, bitmap.data(), c.width, c.height, c.xStart, c.yStart, log), 0)
            << c.width << " x " << c.height << " from " << c.xStart << ", " << c.yStart;
    }
    unsigned char out[16];
    std::ostringstream log;
    EXPECT_EQ(encodeSubpicture(out, sizeof out, bitmap.data(), 16, 8, -3, 0, log), -1);
}

// FFmpeg's decoder, loaded at run time so that the test needs nothing at link time. It stays
// loaded: the library keeps tables it allocates once for the life of the process.
struct Libavcodec {
    // The major version comes from the headers compiled against, so the structures used below
    // match the library that is loaded. The handle is null if that version is not installed.
    void* handle = dlopen("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    template <class F> F* get(const char* name) const {
        return handle ? reinterpret_cast<F*>(dlsym(handle, name)) : nullptr;
    }
};

// FFmpeg's DVD subtitle decoder must give back the bitmap's colour codes.
TEST(SubpictureEncoder, DecodesBackToTheBitmap) {
    const int w = 720, h = 480;
    std::vector<unsigned char> bitmap(w * h, 0);
    auto fill = [&](int x0, int y0, int x1, int y1, unsigned char v) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x < x1; ++x)
                bitmap[y * w + x] = v;
    };
    fill(100, 50, 300, 120, 0x40);
    fill(400, 51, 401, 300, 0xBF);
    fill(0, 200, 720, 203, 0xC0);
    fill(37, 400, 680, 470, 0x81);

    static const Libavcodec av;
    ASSERT_NE(av.handle, nullptr) << dlerror();
    auto findDecoder = av.get<decltype(avcodec_find_decoder)>("avcodec_find_decoder");
    auto allocContext = av.get<decltype(avcodec_alloc_context3)>("avcodec_alloc_context3");
    auto open = av.get<decltype(avcodec_open2)>("avcodec_open2");
    auto allocPacket = av.get<decltype(av_packet_alloc)>("av_packet_alloc");
    auto newPacket = av.get<decltype(av_new_packet)>("av_new_packet");
    auto decode = av.get<decltype(avcodec_decode_subtitle2)>("avcodec_decode_subtitle2");
    auto freeSubtitle = av.get<decltype(avsubtitle_free)>("avsubtitle_free");
    auto freePacket = av.get<decltype(av_packet_free)>("av_packet_free");
    auto freeContext = av.get<decltype(avcodec_free_context)>("avcodec_free_context");
    ASSERT_TRUE(findDecoder && allocContext && open && allocPacket && newPacket && decode && freeSubtitle &&
                freePacket && freeContext);

    const AVCodec* codec = findDecoder(AV_CODEC_ID_DVD_SUBTITLE);
    ASSERT_NE(codec, nullptr);
    // Every pixel shows at its own place: the whole bitmap, and the part from a start column and row.
    for (const auto& [x0, y0] : {std::pair{0, 0}, std::pair{37, 51}}) {
        SCOPED_TRACE(std::to_string(x0) + ", " + std::to_string(y0));
        std::vector<unsigned char> buf(100000);
        std::ostringstream log;
        const int size =
            buildSubpictureUnit(buf.data(), static_cast<int>(buf.size()), bitmap.data(), w, h, x0, y0, log);
        ASSERT_GT(size, 0);
        AVCodecContext* ctx = allocContext(codec);
        ASSERT_EQ(open(ctx, codec, nullptr), 0);
        AVPacket* pkt = allocPacket();
        // The packet gets its own buffer because FFmpeg's decoders may read past the end of the
        // data, and av_new_packet allocates the padding for that.
        ASSERT_EQ(newPacket(pkt, size), 0);
        std::copy(buf.begin(), buf.begin() + size, pkt->data);
        AVSubtitle sub{};
        int got = 0;
        ASSERT_GE(decode(ctx, &sub, &got, pkt), 0);
        ASSERT_TRUE(got);
        ASSERT_EQ(sub.num_rects, 1u);
        const AVSubtitleRect* r = sub.rects[0];
        EXPECT_EQ(r->x, x0);
        EXPECT_EQ(r->y, y0);
        ASSERT_EQ(r->w, w - x0);
        ASSERT_EQ(r->h, h - y0);
        int mismatches = 0;
        // Rows in the decoded picture are linesize bytes apart, which need not equal its width.
        for (int y = 0; y < r->h; ++y)
            for (int x = 0; x < r->w; ++x)
                mismatches += r->data[0][y * r->linesize[0] + x] != (bitmap[(y + y0) * w + x + x0] >> 6);
        EXPECT_EQ(mismatches, 0);
        freeSubtitle(&sub);
        freePacket(&pkt);
        freeContext(&ctx);
    }
}

} // namespace
