#include "mpeg/AudioStream.h"
#include "mpeg/BufferStream.h"
#include "mpeg/Ac3Stream.h"
#include "mpeg/PcmStream.h"
#include "mpeg/PrsStream.h"
#include "mpeg/SubpictureStream.h"
#include "mpeg/VideoStream.h"

#include "tests/mpeg/MediaFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Bytes = std::vector<uint8_t>;
using namespace mpdx;

// A serialised packet and the fields the tests look at.
struct Out {
    Bytes bytes;
    int length = 0;     // PES_packet_length
    int headerData = 0; // PES_header_data_length (-1 for none)
    int64_t pts = -1;
    int64_t dts = -1;
    bool extension = false;
    bool group = false;
    uint64_t schedule = 0;
    int payload = 0;
};

int64_t stamp(const uint8_t* p) {
    return static_cast<int64_t>(pes::readTimeStamp(p));
}

// Runs a stream over the bytes until it reports its end; every packet read back through the
// serialiser.
std::vector<Out> drain(const std::function<pes::PacketStream*(InputBuffer*)>& make, const Bytes& input, int room = 2034,
                       int capacity = 1000000) {
    BufferStream source(input.data(), static_cast<int>(input.size()));
    std::unique_ptr<pes::PacketStream> stream(make(new InputBuffer(&source, capacity)));
    std::vector<Out> out;
    pes::Packet packet;
    for (int guard = 0; guard < 10000; ++guard) {
        bool group = false;
        if (stream->isFinished())
            break;
        if (stream->nextPacket(packet, room, group) != 0) {
            EXPECT_FALSE(packet.valid);
            break;
        }
        Out o;
        o.bytes.resize(4096);
        o.bytes.resize(packet.read(o.bytes.data(), 4096));
        EXPECT_LE(static_cast<int>(o.bytes.size()), room);
        o.length = packet.length();
        o.headerData = packet.headerDataLength();
        if (packet.hasPts())
            o.pts = stamp(packet.pts);
        if (packet.hasDts())
            o.dts = stamp(packet.dts);
        o.extension = packet.flags && (packet.flags[1] & 1);
        o.group = group;
        o.schedule = packet.scheduleTime;
        o.payload = packet.payloadLength;
        out.push_back(o);
    }
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

Bytes filler(int n, uint8_t value = 0x55) {
    return Bytes(n, value);
}

// MPEG-2 video headers: 720x576, aspect code 2, the given frame-rate code, 8 Mbit/s.
Bytes sequenceHeader(int rateCode = 3) {
    return {0x00, 0x00, 0x01, 0xB3, 0x2D, 0x02, 0x40, static_cast<uint8_t>(0x20 | rateCode), 0x13, 0x88, 0x20, 0x00};
}
Bytes gopHeader() {
    return {0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x00};
}
Bytes picture(int tr, int type) {
    return {0x00, 0x00, 0x01, 0x00, static_cast<uint8_t>(tr >> 2), static_cast<uint8_t>((tr & 3) << 6 | type << 3),
            0xFF, 0xF8};
}
Bytes group(int tr, int type, int size) {
    return concat({sequenceHeader(), gopHeader(), picture(tr, type), filler(size - 28)});
}

TEST(VesParser, TimesPicturesFromTheirPlaceInTheStream) {
    struct Case {
        const char* name;
        Bytes stream;
        int64_t pts, dts; // of the last call's first picture, 90 kHz, time offset 0
        bool hasDts;
    } cases[] = {
        {"first I picture", group(0, 1, 40), 0, -3600, true},
        {"open group after twelve pictures",
         concat({group(0, 1, 40), picture(2, 3), picture(0, 3), picture(1, 2), picture(5, 3), picture(3, 3),
                 picture(4, 2), picture(8, 3), picture(6, 3), picture(7, 2), picture(11, 3), picture(9, 3), gopHeader(),
                 picture(2, 1)}),
         50400, 39600, true},
        {"rate from the first valid code",
         concat({sequenceHeader(0), gopHeader(), picture(0, 1), sequenceHeader(3), sequenceHeader(6), gopHeader(),
                 picture(0, 1)}),
         3600, 0, true},
        {"B picture has no DTS", concat({group(0, 1, 40), gopHeader(), picture(0, 3)}), 3600, -1, false},
    };
    for (const Case& c : cases) {
        VesParser parser;
        // Each picture in its own call, so the last call's first picture is the one timed;
        // every call is cut between the 00 00 and the 01 of a start code.
        double pts = -1, dts = -1;
        bool hasDts = false, gop = false;
        int64_t ptsTicks = 0, dtsTicks = 0;
        size_t from = 0;
        const Bytes& s = c.stream;
        while (from < s.size()) {
            size_t to = from + 3;
            while (to + 3 < s.size() && !(s[to] == 0 && s[to + 1] == 0 && s[to + 2] == 1 && s[to + 3] == 0x00))
                ++to;
            to = to + 3 < s.size() ? to + 2 : s.size();
            pts = dts = -1;
            hasDts = false;
            parser.parse(s.data() + from, static_cast<int>(to - from), pts, dts, hasDts, gop, ptsTicks, dtsTicks);
            from = to;
        }
        EXPECT_EQ(ptsTicks, c.pts) << c.name;
        EXPECT_EQ(hasDts, c.hasDts) << c.name;
        if (c.hasDts) {
            EXPECT_EQ(dtsTicks, c.dts) << c.name;
        }
    }
}

TEST(VideoStream, CutsPacketsSoThatEveryGroupOpensOne) {
    // Two groups of 5000 bytes: the first packet of each group carries PTS, DTS and the
    // buffer extension in 13 header bytes and 2012 payload bytes; the packet before the second
    // group ends right before its sequence header.
    const Bytes es = concat({group(0, 1, 5000), group(2, 1, 5000)});
    const auto packets = drain([](InputBuffer* in) { return new pes::VideoStream(in, 0, 20145, nullptr); }, es);
    ASSERT_EQ(packets.size(), 6u);
    const int payloads[6] = {2012, 2025, 963, 2012, 2025, 963};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(packets[i].payload, payloads[i]) << i;
    }
    for (int i : {0, 3}) {
        EXPECT_TRUE(packets[i].group);
        EXPECT_TRUE(packets[i].extension);
        EXPECT_EQ(packets[i].headerData, 13);
        EXPECT_EQ(packets[i].length, 2012 + 16);
    }
    EXPECT_EQ(packets[0].pts, 20145);
    EXPECT_EQ(packets[0].dts, 20145 - 3600);
    EXPECT_EQ(packets[3].pts, 20145 + 3 * 3600); // display position 1 + 2
    EXPECT_EQ(packets[3].dts, 20145);            // decoding position 1 - 1
    EXPECT_FALSE(packets[1].group);
    EXPECT_EQ(packets[1].headerData, 0);
    EXPECT_EQ(packets[1].schedule, packets[0].schedule + 200);
    EXPECT_EQ(packets[2].schedule, packets[0].schedule + 400);
    // Nothing lost or added.
    Bytes payload;
    for (const Out& o : packets)
        payload.insert(payload.end(), o.bytes.end() - o.payload, o.bytes.end());
    EXPECT_EQ(payload, es);
}

TEST(VideoStream, EndsAPacketBeforeAStartCodeThatItsEndWouldCut) {
    // The second group's sequence header begins one byte before the second packet's full
    // payload of 2025 bytes ends.
    const Bytes es = concat({group(0, 1, 2012 + 2024), group(1, 1, 3000)});
    const auto packets = drain([](InputBuffer* in) { return new pes::VideoStream(in, 0, 0, nullptr); }, es);
    ASSERT_GE(packets.size(), 3u);
    EXPECT_EQ(packets[1].payload, 2024);
    EXPECT_TRUE(packets[2].group);
    EXPECT_EQ(Bytes(packets[2].bytes.end() - packets[2].payload, packets[2].bytes.end() - packets[2].payload + 4),
              Bytes({0x00, 0x00, 0x01, 0xB3}));
}

TEST(VideoStream, StampsNeverGoNegativeAndAGroupOpeningWithABPictureKeepsItsPts) {
    const auto first =
        drain([](InputBuffer* in) { return new pes::VideoStream(in, 0, 0, nullptr); }, group(0, 1, 3000));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0].pts, 0);
    EXPECT_EQ(first[0].dts, 0); // one frame before 0 is clamped to 0

    const Bytes es = concat({group(0, 1, 3000), group(1, 3, 3000)});
    const auto packets = drain([](InputBuffer* in) { return new pes::VideoStream(in, 0, 20145, nullptr); }, es);
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_TRUE(packets[2].group);
    EXPECT_EQ(packets[2].pts, 20145 + 3600 * 2);
    EXPECT_EQ(packets[2].dts, -1);
    EXPECT_EQ(packets[2].headerData, 13); // PTS, extension, 5 stuffing bytes
}

// The elementary stream in one MPEG-2 pack with one video packet.
Bytes programStream(const Bytes& es) {
    Bytes ps = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
    const int length = static_cast<int>(es.size()) + 3;
    const Bytes pes = {0x00, 0x00, 0x01, 0xE0, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
                       0x81, 0x00, 0x00};
    return concat({ps, pes, es});
}

// The program-stream input truncates where the video stream rounds: at 24000/1001 frames per
// second the picture at display position 1 lies at 3753.75 ticks.
TEST(PrsStream, TruncatesTheTimesOfItsPictures) {
    const Bytes es = concat({sequenceHeader(1), gopHeader(), picture(1, 1), filler(500)});
    const auto video = drain([](InputBuffer* in) { return new pes::VideoStream(in, 0, 20145, nullptr); }, es);
    testing::internal::CaptureStdout();
    const auto prs = drain([](InputBuffer* in) { return new pes::PrsStream(in, 0, 20145); }, programStream(es));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(video.size(), 1u);
    ASSERT_EQ(prs.size(), 1u);
    EXPECT_EQ(video[0].pts, 20145 + 3754);
    EXPECT_EQ(prs[0].pts, 20145 + 3753);
    EXPECT_EQ(Bytes(prs[0].bytes.end() - prs[0].payload, prs[0].bytes.end()), es);

    // A time of whole ticks stays whole: display position 35 at 25 frames per second is 126000.
    testing::internal::CaptureStdout();
    const auto whole = drain([](InputBuffer* in) { return new pes::PrsStream(in, 0, 20145); },
                             programStream(concat({sequenceHeader(3), gopHeader(), picture(35, 1), filler(500)})));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].pts, 20145 + 126000);
}

// Layer II, 192 kbit/s, 48 kHz: 576-byte frames.
Bytes mp2Frames(int count, int lead = 0) {
    Bytes b = filler(lead, 0x11);
    for (int i = 0; i < count; ++i) {
        const Bytes frame = concat({{0xFF, 0xFD, 0xA4, 0x00}, filler(572, 0x11)});
        b.insert(b.end(), frame.begin(), frame.end());
    }
    return b;
}

TEST(AudioStream, StampsEachPacketWithItsFirstFrame) {
    // 2020 payload bytes a packet: frames at 0, 576, ... begin in packets 0, 0, 0, 0, 1, 1, 1, 2 ...
    const auto packets = drain([](InputBuffer* in) { return new pes::AudioStream(in, 1, 20145); }, mp2Frames(20));
    ASSERT_EQ(packets.size(), 6u);
    EXPECT_EQ(packets[0].bytes[3], 0xC1);
    EXPECT_EQ(packets[0].bytes[6], 0x85);
    EXPECT_EQ(packets[1].bytes[6], 0x81);
    EXPECT_EQ(packets[0].pts, 20145);
    EXPECT_EQ(packets[1].pts, 20145 + 4 * 2160); // frame 4 at 2304 bytes
    EXPECT_EQ(packets[1].length, 2020 + 8);

    // A frame header cut by the packet's end counts once, in the next packet's scan; with a
    // 1744-byte room frame 3's header begins 2 bytes before the first payload's end.
    const auto cut = drain([](InputBuffer* in) { return new pes::AudioStream(in, 0, 0); }, mp2Frames(12), 1744);
    ASSERT_GE(cut.size(), 2u);
    EXPECT_EQ(cut[1].pts, 4 * 2160);

    // Whole ticks at every frame start: three frames a packet put frames 3, 6, 9 ... first.
    const auto exact = drain([](InputBuffer* in) { return new pes::AudioStream(in, 0, 0); }, mp2Frames(60), 1742);
    ASSERT_EQ(exact.size(), 20u);
    for (size_t i = 0; i < exact.size(); ++i) {
        EXPECT_EQ(exact[i].pts, static_cast<int64_t>(i) * 3 * 2160) << i;
    }

    // A cut free-format header gives no frame length; the search resumes at the next chunk's
    // start, which a small look-ahead buffer puts at the start of its memory.
    const Bytes freeFormat = concat({filler(997, 0x11), {0xFF, 0xFD, 0x04, 0x00}, filler(1500, 0x11)});
    const auto resumed = drain([](InputBuffer* in) { return new pes::AudioStream(in, 0, 0); }, freeFormat, 1014, 1200);
    ASSERT_EQ(resumed.size(), 3u);
    EXPECT_EQ(resumed[1].pts, -1);

    // Sync bytes alone count a frame per byte without the sample count overflowing.
    const auto syncOnly = drain([](InputBuffer* in) { return new pes::AudioStream(in, 0, 0); }, filler(2500000, 0xFF));
    EXPECT_EQ(syncOnly.size(), 1238u);

    // A packet in which no frame begins has no stamp: its five header bytes are stuffing.
    const auto none = drain([](InputBuffer* in) { return new pes::AudioStream(in, 0, 0); }, filler(3000, 0x11));
    ASSERT_EQ(none.size(), 2u);
    EXPECT_EQ(none[0].pts, -1);
    EXPECT_EQ(none[0].headerData, 5);
    EXPECT_EQ(Bytes(none[0].bytes.begin() + 9, none[0].bytes.begin() + 14), Bytes(5, 0xFF));
}

TEST(PcmStream, CountsFramesAndWrapsTheFrameNumber) {
    const auto packets = drain([](InputBuffer* in) { return new pes::PcmStream(in, 0, 0); }, filler(2008 * 6));
    ASSERT_EQ(packets.size(), 6u);
    // substream, frames, pointer (2 bytes), frame number, channels; the data after them
    const int frames[6] = {7, 6, 6, 7, 6, 6};
    int64_t count = 0;
    for (int i = 0; i < 6; ++i) {
        const Bytes& b = packets[i].bytes;
        EXPECT_EQ(b[19], 0xA0);
        EXPECT_EQ(b[20], frames[i]) << i;
        EXPECT_EQ(b[23], count % 20) << i;
        EXPECT_EQ(b[24], 0x01);
        EXPECT_EQ(b[25], 0x80);
        EXPECT_EQ(packets[i].pts, 150 * count) << i;
        EXPECT_EQ(packets[i].length, 2008 + 20);
        EXPECT_EQ(b[7], i == 0 ? 0x81 : 0x80);
        count += frames[i];
    }
    EXPECT_EQ((packets[0].bytes[21] << 8) | packets[0].bytes[22], 4);
    EXPECT_EQ((packets[1].bytes[21] << 8) | packets[1].bytes[22], 236);
}

// AC-3 at 48 kHz, 192 kbit/s: 768-byte frames; frame bodies may hold a false sync word.
Bytes ac3Frames(int count, int lead, const Bytes& inBody = {}) {
    Bytes b = filler(lead, 0x22);
    for (int i = 0; i < count; ++i) {
        Bytes frame = concat({{0x0B, 0x77, 0x00, 0x00, 0x14}, filler(763, 0x22)});
        std::copy(inBody.begin(), inBody.end(), frame.begin() + 300);
        b.insert(b.end(), frame.begin(), frame.end());
    }
    return b;
}

TEST(Ac3Stream, CountsFramesAcrossPacketEnds) {
    struct Case {
        const char* name;
        Bytes input;
        std::vector<int> frames;
        std::vector<int> pointers;
    } cases[] = {
        {"aligned", ac3Frames(8, 0), {3, 3, 2, 0}, {1, 294, 587, 0}},
        // The third header starts 2 bytes before the first payload's end: it is counted there,
        // and the scan goes on behind its frame, not byte by byte through it.
        {"header cut by the payload end",
         ac3Frames(8, 473, {0x0B, 0x77, 0x00, 0x00, 0x14}),
         {3, 2, 3, 0},
         {474, 767, 292, 0}},
        {"invalid size code", concat({{0x0B, 0x77, 0x00, 0x00, 0x3F}, filler(100, 0x22)}), {0}, {0}},
    };
    for (const Case& c : cases) {
        const auto packets = drain([](InputBuffer* in) { return new pes::Ac3Stream(in, 2, 0, nullptr); }, c.input);
        ASSERT_EQ(packets.size(), c.frames.size()) << c.name;
        int64_t frames = 0;
        for (size_t i = 0; i < packets.size(); ++i) {
            const Bytes& b = packets[i].bytes;
            EXPECT_EQ(b[19], 0x82) << c.name;
            EXPECT_EQ(b[20], c.frames[i]) << c.name << " " << i;
            EXPECT_EQ((b[21] << 8) | b[22], c.pointers[i]) << c.name << " " << i;
            EXPECT_EQ(packets[i].pts, frames * 2880) << c.name << " " << i;
            frames += c.frames[i];
        }
    }
}

// Subpicture units of the given sizes, each starting with its size.
Bytes units(std::initializer_list<int> sizes) {
    Bytes b;
    for (int size : sizes) {
        Bytes u(size, 0x33);
        u[0] = static_cast<uint8_t>(size >> 8);
        u[1] = static_cast<uint8_t>(size);
        b.insert(b.end(), u.begin(), u.end());
    }
    return b;
}

std::string timingFile(const std::string& name, const std::string& text) {
    const auto path = mpegtest::scratchFolder() / name;
    std::ofstream(path) << text;
    return path.string();
}

TEST(SubpictureStream, CutsAtUnitBoundariesAndStampsEveryUnit) {
    struct Case {
        const char* name;
        Bytes input;
        std::string timing; // file text, or "-" for no file
        std::vector<int> lengths;
        std::vector<int64_t> pts;
    } cases[] = {
        {"unit that is the whole input", units({52}), "-", {59, 12}, {23745, -1}},
        {"unit over three packets", units({5000}), "-", {2016 + 12, 2021 + 7, 963 + 7}, {23745, -1, -1}},
        // The last unit of the input leaves its last 5 bytes for a packet of their own.
        {"two units in one chunk", units({100, 300}), "0 1000 0\n100 2000 0\n", {112, 307, 12}, {1000, 2000, -1}},
        {"fewer entries than units", units({100, 100, 100}), "0 1000 0\n", {112, 112, 107, 12}, {1000, 1000, 1000, -1}},
        {"missing timing file", units({100}), "", {107, 12}, {23745, -1}},
        {"size 0 ends the stream", concat({units({100}), Bytes(50, 0)}), "-", {112}, {23745}},
        {"input that ends inside a unit", Bytes({0x03, 0xE8, 0x33}), "-", {15}, {23745}},
    };
    for (const Case& c : cases) {
        std::string timing;
        if (c.timing == "")
            timing = (mpegtest::scratchFolder() / "none.timing").string();
        else if (c.timing != "-")
            timing = timingFile("sp.timing", c.timing);
        const auto packets = drain(
            [&](InputBuffer* in) { return new pes::SubpictureStream(in, 1, 23745, nullptr, timing.c_str()); }, c.input);
        ASSERT_EQ(packets.size(), c.lengths.size()) << c.name;
        for (size_t i = 0; i < packets.size(); ++i) {
            EXPECT_EQ(packets[i].length, c.lengths[i]) << c.name << " " << i;
            EXPECT_EQ(packets[i].pts, c.pts[i]) << c.name << " " << i;
            EXPECT_EQ(packets[i].schedule, 200 * (i + 1)) << c.name;
            EXPECT_EQ(packets[i].bytes[6], 0x80);
            EXPECT_EQ(packets[i].bytes[9 + packets[i].headerData], 0x21) << c.name; // substream id
        }
    }
}

TEST(PacketStream, ReadsTimingEntriesUntilTheFileEnds) {
    const std::string path = timingFile("entries.timing", "12 3000 2000\n99 6000 5000\n");
    BufferStream source(nullptr, 0);
    pes::SubpictureStream stream(new InputBuffer(&source, 16), 0, 0, nullptr, path.c_str());
    EXPECT_EQ(stream.timingPosition, 12);
    EXPECT_EQ(stream.timingPts, 3000);
    EXPECT_EQ(stream.timingDts, 2000);
    EXPECT_TRUE(stream.isFinished());
    pes::SubpictureStream none(new InputBuffer(&source, 16), 0, 0, nullptr, "");
    EXPECT_EQ(none.timingPts, -1);
    EXPECT_EQ(none.timingPosition, -1);
    EXPECT_FALSE(none.timingFile);
}

} // namespace

namespace {

// A source that counts how often it is asked whether it has ended (a file answers that with
// system calls).
class CountingSource : public BufferStream {
public:
    using BufferStream::BufferStream;
    bool atEnd() override {
        ++endChecks;
        return BufferStream::atEnd();
    }
    int endChecks = 0;
};

// The end test of a stream asks its source only once the look-ahead window is used up, not for
// every packet.
TEST(PacketStream, AsksTheSourceForItsEndOnlyWhenTheWindowIsUsedUp) {
    const Bytes pcm = filler(2008 * 400);
    CountingSource source(pcm.data(), int(pcm.size()));
    pes::PcmStream stream(new InputBuffer(&source, 100000), 0, 0);
    pes::Packet packet;
    bool group = false;
    int packets = 0;
    while (!stream.isFinished() && stream.nextPacket(packet, 2034, group) == 0)
        ++packets;
    EXPECT_GE(packets, 400);
    EXPECT_LE(source.endChecks, 20); // about one per refill of the window, not one per packet
}

} // namespace
