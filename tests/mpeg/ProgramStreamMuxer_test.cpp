#include "mpeg/BufferStream.h"
#include "mpeg/MuxContext.h"
#include "mpeg/SubpictureEncoder.h"

#include "tests/mpeg/MuxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mpdx;

namespace {

using muxtest::PackInfo;
using muxtest::PesInfo;

constexpr int32_t kStart = 20145;

StreamDescription fileInput(int kind, const std::string& file, int32_t start = kStart) {
    StreamDescription d;
    d.kind = kind;
    d.file = file;
    d.start = start;
    return d;
}

int mux(MuxInput input) {
    MuxContext context;
    context.openStreams(input);
    return context.multiplex();
}

// A menu-style highlight: three buttons in three colours.
std::vector<unsigned char> highlight(std::vector<unsigned char>& unit) {
    std::vector<unsigned char> bitmap(720 * 480, 0);
    const int boxes[3][5] = {{60, 80, 300, 140, 0x40}, {360, 200, 660, 260, 0x80}, {100, 380, 620, 430, 0xC0}};
    for (const auto& b : boxes)
        for (int y = b[1]; y <= b[3]; ++y)
            std::fill(bitmap.begin() + y * 720 + b[0], bitmap.begin() + y * 720 + b[2],
                      static_cast<unsigned char>(b[4]));
    unit.assign(100000, 0);
    std::ostringstream log;
    unit.resize(buildSubpictureUnit(unit.data(), 100000, bitmap.data(), 720, 480, 0, 0, log));
    return bitmap;
}

struct Probe {
    std::string codecs;                  // codec names in stream order, space-separated
    std::map<std::string, double> end;   // codec -> end of its last packet, seconds
    int navStream = -1;                  // FFmpeg's data stream of the navigation packs
    std::map<std::string, double> start; // codec -> time of its first decoded frame
};

Probe probe(const std::string& path) {
    Probe p;
    std::vector<std::string> codecOf;
    std::istringstream streams(
        muxtest::capture("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " + path));
    std::string line;
    while (std::getline(streams, line)) {
        line = line.substr(0, line.find(','));
        if (line.empty())
            continue;
        if (line == "dvd_nav_packet")
            p.navStream = static_cast<int>(codecOf.size());
        else
            p.codecs += (p.codecs.empty() ? "" : " ") + line;
        codecOf.push_back(line);
    }
    // Decoded frames: FFmpeg leaves the time of the last video picture open, so a stream ends
    // at its first time plus its frames' durations.
    std::istringstream frames(muxtest::capture(
        "ffprobe -v error -show_entries frame=stream_index,best_effort_timestamp_time,pkt_duration_time -of csv=p=0 " +
        path));
    std::map<std::string, double> first;
    std::map<std::string, double> length;
    while (std::getline(frames, line)) {
        std::istringstream f(line);
        std::string index, pts, duration;
        std::getline(f, index, ',');
        std::getline(f, pts, ',');
        std::getline(f, duration, ',');
        if (index.empty() || std::stoul(index) >= codecOf.size() || duration == "N/A" || duration.empty())
            continue;
        const std::string& codec = codecOf[std::stoul(index)];
        if (pts != "N/A" && !first.count(codec))
            first[codec] = std::stod(pts);
        length[codec] += std::stod(duration);
    }
    for (const auto& [codec, start] : first)
        p.end[codec] = start + length[codec];
    p.start = first;
    return p;
}

struct VobCase {
    const char* name;
    const char* video;
    int audioKind; // 0 none
    const char* audio;
    bool subpicture;
    const char* codecs; // as ffprobe lists them
};

// Every VOB the muxer writes from real elementary streams: whole sectors, valid pack headers,
// a strictly rising clock, a navigation pack opening every video object unit of at most a second,
// streams that FFmpeg reads without a word, and audio ending with the video.
TEST(ProgramStreamMuxer, MuxesDvdProgramStreamsThatFFmpegReads) {
    const VobCase cases[] = {
        {"pal 4:3 + mpeg audio", "pal43", StreamKindMpegAudio, "mp2", false, "mpeg2video mp2"},
        {"ntsc 16:9 + ac-3", "ntsc169", StreamKindAc3, "ac3", false, "mpeg2video ac3"},
        {"pal 16:9 + lpcm", "pal169", StreamKindLpcm, "lpcm", false, "mpeg2video pcm_dvd"},
        {"ntsc 4:3 + mpeg audio + subpicture", "ntsc43", StreamKindMpegAudio, "mp2", true,
         "mpeg2video mp2 dvd_subtitle"},
    };
    std::vector<unsigned char> unit;
    highlight(unit);
    for (const VobCase& c : cases) {
        SCOPED_TRACE(c.name);
        MuxInput input;
        input.output = (mpegtest::scratchFolder() / (std::string(c.video) + "_" + c.audio + ".vob")).string();
        input.streams.push_back(fileInput(StreamKindVideo, muxtest::elementary(c.video)));
        input.streams.push_back(fileInput(c.audioKind, muxtest::elementary(c.audio)));
        if (c.subpicture) {
            StreamDescription sp;
            sp.kind = StreamKindSubpicture;
            sp.data = unit.data();
            sp.size = static_cast<int32_t>(unit.size());
            sp.start = kStart + 3600;
            input.streams.push_back(sp);
        }
        const int packs = mux(input);
        const muxtest::Bytes vob = mpegtest::readFile(input.output);
        ASSERT_GT(packs, 100);
        EXPECT_EQ(vob.size(), static_cast<size_t>(packs) * 2048);

        std::string error;
        const std::vector<PackInfo> walked = muxtest::walkPacks(vob, error);
        EXPECT_EQ(error, "");
        ASSERT_FALSE(walked.empty());
        EXPECT_TRUE(walked[0].nav);
        EXPECT_EQ(walked[0].scr, 0);
        int navs = 0;
        int64_t unitStartPts = -1;
        bool unitOpen = false; // a navigation pack waits for the video that opens its unit
        for (size_t i = 0; i < walked.size(); ++i) {
            if (i > 0) {
                EXPECT_GT(walked[i].scr, walked[i - 1].scr) << "pack " << i;
            }
            navs += walked[i].nav;
            unitOpen = unitOpen || walked[i].nav;
            for (const PesInfo& pes : walked[i].packets) {
                if (pes.id == 0xE0 && unitOpen) {
                    EXPECT_TRUE(pes.opensGroup) << "video after the navigation pack before pack " << i;
                    unitOpen = false;
                }
                // Every stamped packet arrives before its time.
                if (pes.pts >= 0) {
                    EXPECT_LT(walked[i].scr / 300, pes.dts >= 0 ? pes.dts : pes.pts) << "pack " << i;
                }
                if (!pes.opensGroup)
                    continue;
                // Each group opens right after a navigation pack and carries its stamps.
                EXPECT_TRUE(i > 0 && walked[i - 1].nav) << "group in pack " << i;
                EXPECT_GE(pes.pts, 0) << "pack " << i;
                if (unitStartPts >= 0) {
                    EXPECT_LE(pes.pts - unitStartPts, 90000) << "video object unit before pack " << i;
                }
                unitStartPts = pes.pts;
            }
        }
        EXPECT_GE(navs, 4); // two seconds in groups of half a second

        // The elementary streams come out unchanged.
        EXPECT_EQ(muxtest::streamPayload(walked, 0xE0), mpegtest::readFile(muxtest::elementary(c.video)));
        if (c.subpicture) {
            EXPECT_EQ(muxtest::streamPayload(walked, 0xBD, 0x20), muxtest::Bytes(unit.begin(), unit.end()));
        }
        const int audioId = c.audioKind == StreamKindMpegAudio ? 0xC0 : 0xBD;
        const int audioSub = c.audioKind == StreamKindLpcm ? 0xA0 : c.audioKind == StreamKindAc3 ? 0x80 : -1;
        EXPECT_EQ(muxtest::streamPayload(walked, audioId, audioSub), mpegtest::readFile(muxtest::elementary(c.audio)));

        const Probe p = probe(input.output);
        // FFmpeg gives its data stream of navigation packs no time stamps and says so for every
        // DVD program stream, its own included; any other word is a fault.
        std::string said = muxtest::capture("ffmpeg -nostdin -v warning -i " + input.output +
                                            " -map 0 -c:s dvdsub -s:s 720x480 -f null -");
        const std::string navNote =
            "start time for stream " + std::to_string(p.navStream) + " is not set in estimate_timings_from_pts\n";
        if (const size_t at = said.find(navNote); p.navStream >= 0 && at != std::string::npos)
            said.erase(said.rfind('[', at), at + navNote.size() - said.rfind('[', at));
        EXPECT_EQ(said, "");
        // A DVD authoring tool takes the VOB as a title without a complaint.
        const auto authored = mpegtest::scratchFolder() / "authored";
        std::filesystem::remove_all(authored);
        const std::string format = std::string(c.video).rfind("pal", 0) == 0 ? "PAL" : "NTSC";
        const std::string authoring =
            muxtest::capture("VIDEO_FORMAT=" + format + " dvdauthor -o " + authored.string() + " -t " + input.output +
                             " && VIDEO_FORMAT=" + format + " dvdauthor -o " + authored.string() + " -T; echo rc=$?");
        EXPECT_NE(authoring.find("rc=0\n"), std::string::npos) << authoring;
        EXPECT_EQ(authoring.find("WARN"), std::string::npos) << authoring;
        EXPECT_EQ(authoring.find("ERR"), std::string::npos) << authoring;
        EXPECT_TRUE(std::filesystem::exists(authored / "VIDEO_TS" / "VIDEO_TS.IFO"));
        EXPECT_EQ(p.codecs, c.codecs);
        ASSERT_TRUE(p.end.count("mpeg2video"));
        EXPECT_NEAR(p.start.at("mpeg2video"), kStart / 90000.0, 1e-6);
        if (c.subpicture) {
            const std::string subtitleTimes = muxtest::capture(
                "ffprobe -v error -select_streams s -show_entries packet=pts_time -of csv=p=0 " + input.output);
            EXPECT_EQ(subtitleTimes, "0.263833\n"); // the start value of the subpicture input
        }
        const double frame = std::string(c.video).rfind("pal", 0) == 0 ? 0.04 : 1001.0 / 30000;
        EXPECT_NEAR(p.end.at("mpeg2video"), kStart / 90000.0 + 2.0, 2 * frame);
        for (const auto& [codec, end] : p.end) {
            if (codec != "mpeg2video" && codec != "dvd_subtitle") {
                EXPECT_NEAR(end, p.end.at("mpeg2video"), frame) << codec;
            }
        }
    }
}

} // namespace

namespace {

// A packet stream that hands out packets of given sizes and stamps.
struct FakePacket {
    int payload;
    int64_t pts = -1;
    int64_t dts = -1;
    bool group = false;
    int64_t schedule = -1; // ordering time of an unstamped packet; -1: the last stamp + 200
};

class FakeStream : public mpdx::pes::PacketStream {
public:
    // The packets' payloads are the bytes of one memory input, so the stream is finished when
    // the last packet has been taken.
    FakeStream(int id, std::vector<FakePacket> packets, int rate = 8000000)
        : PacketStream(nullptr, 0, nullptr, nullptr), id(id), list(std::move(packets)), rate(rate) {
        size_t total = 0;
        for (const FakePacket& f : list)
            total += f.payload;
        bytes.assign(total, 0x5A);
        source = std::make_unique<mpdx::BufferStream>(bytes.data(), static_cast<int>(bytes.size()));
        input = new mpdx::InputBuffer(source.get(), 100000);
    }

    int nextPacket(mpdx::pes::Packet& packet, int room, bool& groupStart) override {
        if (next >= list.size()) {
            packet.valid = false;
            return 1;
        }
        const FakePacket& f = list[next++];
        mpdx::pes::startHeader(header, id, 0x81);
        int h = 0;
        header[7] = 0;
        packet.pts = packet.dts = nullptr;
        if (f.pts >= 0) {
            header[7] = f.dts >= 0 ? 0xC0 : 0x80;
            mpdx::pes::writeTimeStamp(header + 9, f.dts >= 0 ? 3 : 2, static_cast<uint32_t>(f.pts));
            packet.pts = header + 9;
            h = 5;
            if (f.dts >= 0) {
                mpdx::pes::writeTimeStamp(header + 14, 1, static_cast<uint32_t>(f.dts));
                packet.dts = header + 14;
                h = 10;
            }
        }
        header[8] = static_cast<uint8_t>(h);
        EXPECT_LE(9 + h + f.payload, room);
        mpdx::pes::putLength(header, 3 + h + f.payload);
        packet.valid = true;
        packet.header = header;
        packet.flags = header + 6;
        uint8_t* window = nullptr;
        packet.payloadLength = input->peek(window, f.payload);
        packet.payload = window;
        packet.extension = {};
        // Like the video stream: unstamped packets follow the last stamp in steps of 200.
        scheduled = f.pts >= 0 ? static_cast<uint64_t>(f.dts >= 0 ? f.dts : f.pts) : scheduled + 200;
        if (f.schedule >= 0)
            scheduled = static_cast<uint64_t>(f.schedule);
        packet.scheduleTime = scheduled;
        groupStart = f.group;
        return 0;
    }
    int bitRate() override { return rate; }

    int id;
    std::vector<FakePacket> list;
    size_t next = 0;
    uint64_t scheduled = 0;
    int rate;
    uint8_t header[64] = {};
    std::vector<uint8_t> bytes;
    std::unique_ptr<mpdx::BufferStream> source;
};

std::vector<PackInfo> muxFakes(std::vector<FakeStream*> streams, const char* name, int* packsOut = nullptr) {
    MuxContext context;
    for (FakeStream* s : streams)
        context.muxer.addStream(s, nullptr); // owned by the muxer from here on
    context.output = (mpegtest::scratchFolder() / name).string();
    const int packs = context.multiplex();
    if (packsOut)
        *packsOut = packs;
    std::string error;
    auto walked = muxtest::walkPacks(mpegtest::readFile(context.output), error);
    EXPECT_EQ(error, "") << name;
    return walked;
}

TEST(ProgramStreamMuxer, FillsEveryPackToTheSectorSize) {
    // 2034 bytes of room behind the pack header; a packet takes 9 + H + payload of them.
    struct Case {
        int payload;
        int padding;  // data bytes of the padding packet, -1 none
        int stuffing; // header data length H of the packet
    } cases[] = {{2025, -1, 0}, {2022, -1, 3}, {2019, -1, 6}, {2015, 4, 0}, {100, 1919, 0}};
    for (const Case& c : cases) {
        auto* video = new FakeStream(0xE0, {{2015, 20000, 16000, true}, {c.payload}});
        const auto packs = muxFakes({video}, "fill.vob");
        ASSERT_EQ(packs.size(), 3u) << c.payload; // navigation pack, then one pack per packet
        const auto& last = packs[2].packets;
        ASSERT_EQ(last.size(), c.padding < 0 ? 1u : 2u) << c.payload;
        EXPECT_EQ(last[0].payload.size(), static_cast<size_t>(c.payload));
        if (c.padding >= 0) {
            EXPECT_EQ(last[1].id, 0xBE);
        }
        const muxtest::Bytes vob = mpegtest::readFile(mpegtest::scratchFolder() / "fill.vob");
        const uint8_t* pes = vob.data() + 2 * 2048 + 14;
        EXPECT_EQ(pes[8], c.stuffing) << c.payload;
        if (c.padding >= 0) {
            const uint8_t* pad = pes + 6 + ((pes[4] << 8) | pes[5]);
            EXPECT_EQ((pad[4] << 8) | pad[5], c.padding) << c.payload;
        }
    }
}

TEST(ProgramStreamMuxer, OrdersPacketsByTimeAndOpensGroupsWithNavigationPacks) {
    // Audio ends early: navigation packs go on before every later group all the same.
    auto* video = new FakeStream(
        0xE0, {{2012, 30000, 26400, true}, {2025}, {2012, 72000, 68400, true}, {2025}, {2012, 114000, 110400, true}});
    auto* audio = new FakeStream(0xC0, {{2020, 26400}, {2020, 50000}}, 192000);
    const auto packs = muxFakes({video, audio}, "order.vob");
    std::string kinds;
    for (const PackInfo& p : packs)
        kinds += p.nav ? 'N' : p.packets[0].id == 0xE0 ? 'V' : 'A';
    // Equal times: the video packet (the first input) goes first.
    EXPECT_EQ(kinds, "NVAVANVVNV");
    ASSERT_FALSE(packs.empty());
    for (size_t i = 1; i < packs.size(); ++i) {
        EXPECT_GT(packs[i].scr, packs[i - 1].scr) << i;
    }
    EXPECT_EQ(packs.back().packets[0].pts, 114000);

    // A group never goes out before its navigation pack, even when the other stream's next
    // packet has no stamp and a later ordering time.
    auto* menu = new FakeStream(0xE0, {{2012, 30000, 26400, true}, {2012, 44000, 40000, true}});
    auto* sub = new FakeStream(0xBD, {{1000, 30000}, {1000, -1, -1, false, 99999}}, 0);
    std::string order;
    for (const PackInfo& p : muxFakes({menu, sub}, "wait.vob"))
        order += p.nav ? 'N' : p.packets[0].id == 0xE0 ? 'V' : 'S';
    EXPECT_EQ(order, "NVSSNV");
}

// The navigation pack that opens a run, byte for byte: the authoring stage later fills its PCI and
// DSI in place, so every field must sit where it expects it.
TEST(ProgramStreamMuxer, WritesTheNavigationPackSkeleton) {
    muxFakes({new FakeStream(0xE0, {{2012, 30000, 26400, true}})}, "nav.vob");
    const muxtest::Bytes vob = mpegtest::readFile(mpegtest::scratchFolder() / "nav.vob");
    ASSERT_EQ(vob.size(), 2u * 2048);
    muxtest::Bytes expected(2048, 0x00);
    const muxtest::Bytes head = {
        0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8, // pack header, SCR 0
        0x00, 0x00, 0x01, 0xBB, 0x00, 0x12, 0x80, 0xC4, 0xE1, 0x04, 0xE1, 0x7F,             // system header
        0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02,             // its stream entries
        0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00};                                          // PCI
    std::copy(head.begin(), head.end(), expected.begin());
    const muxtest::Bytes dsi = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01};
    std::copy(dsi.begin(), dsi.end(), expected.begin() + 1024);
    for (int entry = 0; entry < 42; ++entry) // the VOBU search table, nothing found yet
        std::copy_n(muxtest::Bytes{0x3F, 0xFF, 0xFF, 0xFF}.begin(), 4, expected.begin() + 1265 + 4 * entry);
    EXPECT_EQ(muxtest::Bytes(vob.begin(), vob.begin() + 2048), expected);
}

TEST(ProgramStreamMuxer, ReportsOutputFaultsAndWritesNothingForNoInput) {
    int packs = -2;
    EXPECT_TRUE(muxFakes({}, "empty.vob", &packs).empty());
    EXPECT_EQ(packs, 0);

    MuxContext full;
    full.muxer.addStream(new FakeStream(0xE0, {{2012, 30000, 26400, true}, {2025}}), nullptr);
    full.output = "/dev/full";
    EXPECT_EQ(full.multiplex(), -1);

    MuxContext missingFolder;
    missingFolder.output = (mpegtest::scratchFolder() / "no" / "such.vob").string();
    EXPECT_EQ(missingFolder.multiplex(), -1);
}

} // namespace

namespace {

// An existing DVD program stream as input: its video is taken out of its packs and packets
// and multiplexed anew, byte for byte.
TEST(ProgramStreamMuxer, RemultiplexesTheVideoOfAProgramStream) {
    const mpegtest::Sample& sample = mpegtest::sample("pal-dvd");
    MuxInput input;
    input.output = (mpegtest::scratchFolder() / "remux.vob").string();
    input.streams.push_back(fileInput(StreamKindProgramStream, sample.program.string()));
    testing::internal::CaptureStdout();
    const int packs = mux(input);
    const std::string shown = testing::internal::GetCapturedStdout();
    ASSERT_GT(packs, 0);
    EXPECT_NE(shown.find("prs::PackHeader :\nscr:"), std::string::npos);

    std::string error;
    const auto walked = muxtest::walkPacks(mpegtest::readFile(input.output), error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(muxtest::streamPayload(walked, 0xE0), mpegtest::readFile(sample.video));
    size_t groups = 0;
    for (size_t i = 1; i < walked.size(); ++i)
        for (const PesInfo& pes : walked[i].packets)
            if (pes.opensGroup) {
                ++groups;
                EXPECT_TRUE(walked[i - 1].nav) << i;
                EXPECT_GE(pes.pts, kStart) << i;
            }
    EXPECT_GE(groups, 3u);
    EXPECT_EQ(probe(input.output).codecs, "mpeg2video");
}

} // namespace

namespace {

std::string windowsForm(const std::string& linuxPath) {
    std::string w = "Z:" + linuxPath;
    std::replace(w.begin(), w.end(), '/', '\\');
    return w;
}

std::vector<std::string> g_muxLog;

int keepLine(int level, const char* text) {
    g_muxLog.push_back(std::to_string(level) + " " + text);
    return 0;
}

// Paths in the system's Windows form; an input that cannot be opened adds an empty stream and
// the run goes on with the others.
TEST(ProgramStreamMuxer, SkipsInputsThatCannotBeOpened) {
    g_muxLog.clear();
    MuxInput input;
    input.output = windowsForm((mpegtest::scratchFolder() / "skip.vob").string());
    input.streams.push_back(fileInput(StreamKindVideo, windowsForm(muxtest::elementary("pal43"))));
    input.streams.push_back(
        fileInput(StreamKindMpegAudio, windowsForm((mpegtest::scratchFolder() / "none.mp2").string())));
    input.streams.push_back(StreamDescription{}); // neither file nor data
    MuxContext context;
    context.log.callback = keepLine;
    context.openStreams(input);
    EXPECT_EQ(context.muxer.streams.size(), 2u);
    const int packs = context.multiplex();
    ASSERT_GT(packs, 0);
    const std::string vob = (mpegtest::scratchFolder() / "skip.vob").string();
    EXPECT_EQ(std::filesystem::file_size(vob), static_cast<uintmax_t>(packs) * 2048);
    EXPECT_EQ(probe(vob).codecs, "mpeg2video");
    const std::string size = std::to_string(std::filesystem::file_size(muxtest::elementary("pal43")));
    EXPECT_NE(std::find(g_muxLog.begin(), g_muxLog.end(), "3 muxsize = " + size), g_muxLog.end());
    EXPECT_NE(std::find(g_muxLog.begin(), g_muxLog.end(), "3 numpack = " + std::to_string(packs)), g_muxLog.end());
}

} // namespace

namespace {

// Title subpictures from a file with a timing side file: one entry per unit gives its time.
TEST(ProgramStreamMuxer, TimesSubpictureUnitsFromTheTimingFile) {
    std::vector<unsigned char> unit;
    highlight(unit);
    const auto folder = mpegtest::scratchFolder();
    const std::string spu = (folder / "title.spu").string();
    muxtest::Bytes two(unit.begin(), unit.end());
    two.insert(two.end(), unit.begin(), unit.end());
    mpegtest::writeFile(spu, two);
    std::ofstream(spu + ".timing") << "0 110145 110145\n" << unit.size() << " 155145 155145\n";

    MuxInput input;
    input.output = (folder / "timed.vob").string();
    input.streams.push_back(fileInput(StreamKindVideo, muxtest::elementary("pal43")));
    input.streams.push_back(fileInput(StreamKindMpegAudio, muxtest::elementary("mp2")));
    StreamDescription sp = fileInput(StreamKindSubpicture, spu);
    sp.timingFile = spu + ".timing";
    input.streams.push_back(sp);
    ASSERT_GT(mux(input), 0);

    std::string error;
    const auto walked = muxtest::walkPacks(mpegtest::readFile(input.output), error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(muxtest::streamPayload(walked, 0xBD, 0x20), two);
    // Each unit goes out among the packets due at its time, after the video stamped before it.
    for (int64_t pts : {110145, 155145}) {
        int64_t videoBefore = -1;
        bool found = false;
        for (const PackInfo& pack : walked)
            for (const PesInfo& pes : pack.packets) {
                if (pes.id == 0xE0 && pes.dts >= 0)
                    videoBefore = pes.dts;
                if (pes.id == 0xBD && pes.pts == pts && !found) {
                    found = true;
                    EXPECT_LE(videoBefore, pts);
                    EXPECT_GT(videoBefore, pts - 45000);
                }
            }
        EXPECT_TRUE(found) << pts;
    }
    EXPECT_EQ(muxtest::capture("ffprobe -v error -select_streams s -show_entries packet=pts_time -of csv=p=0 " +
                               input.output),
              "1.223833\n1.723833\n");
}

} // namespace
