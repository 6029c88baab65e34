#include "mpeg/mpegdemux.h"

#include "MediaFixture.h"
#include "mpeg/DemuxReader.h"
#include "mpeg/DemuxRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using mpegtest::Bytes;
namespace fs = std::filesystem;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// MPEG-2 pack header (SCR 0, 10.08 Mbit/s) and an MPEG-1 pack header.
const Bytes Pack2 = {0, 0, 1, 0xBA, 0x44, 0, 0x04, 0, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
const Bytes Pack1 = {0, 0, 1, 0xBA, 0x21, 0, 0x01, 0, 0x01, 0x80, 0x00, 0x01};

Bytes start(int id, size_t length) {
    return {0, 0, 1, uint8_t(id), uint8_t(length >> 8), uint8_t(length)};
}

// An MPEG-2 PES packet with a PTS.
Bytes pes2(int id, const Bytes& payload) {
    return start(id, 3 + 5 + payload.size()) + Bytes{0x81, 0x80, 5, 0x21, 0, 1, 0, 1} + payload;
}
// An MPEG-1 packet without time stamps.
Bytes pes1(int id, const Bytes& payload) {
    return start(id, 1 + payload.size()) + Bytes{0x0F} + payload;
}
Bytes headerless(int id, const Bytes& payload) {
    return start(id, payload.size()) + payload;
}

struct Request {
    int argCount, streamId, substream;
    std::string output; // file name in the scratch folder; empty: none
};

struct Outcome {
    int result;
    std::string report;
    std::vector<Bytes> outputs;
};

fs::path scratch(const std::string& name) {
    return mpegtest::scratchFolder() / name;
}

Outcome demux(const fs::path& input, const std::vector<Request>& requests, DemuxProgress progress = nullptr) {
    std::vector<DemuxTrack> tracks(requests.size());
    std::vector<std::string> names;
    names.reserve(requests.size());
    for (size_t i = 0; i < requests.size(); ++i) {
        names.push_back(requests[i].output.empty() ? "" : scratch(requests[i].output).string());
        fs::remove(names.back());
        tracks[i] = {requests[i].argCount, requests[i].streamId, requests[i].substream,
                     requests[i].output.empty() ? nullptr : names.back().c_str(),
                     i + 1 < requests.size() ? &tracks[i + 1] : nullptr};
    }
    testing::internal::CaptureStdout();
    Outcome o;
    o.result = mpegdemuxtracks(input.c_str(), tracks.empty() ? nullptr : tracks.data(), progress);
    o.report = testing::internal::GetCapturedStdout();
    for (const auto& name : names)
        o.outputs.push_back(name.empty() ? Bytes{} : mpegtest::readFile(name));
    return o;
}

Outcome demuxBytes(const Bytes& stream, const std::string& name, const std::vector<Request>& requests) {
    mpegtest::writeFile(scratch(name), stream);
    return demux(scratch(name), requests);
}

// The total-bytes figure of a report line such as "Video stream 0 packets = 12, total bytes = 3456".
long long reportedBytes(const std::string& report, const std::string& line) {
    std::smatch m;
    if (!std::regex_search(report, m, std::regex(line + " packets = \\d+, total bytes = (\\d+)")))
        return -1;
    return std::stoll(m[1]);
}

// Streams made by FFmpeg demultiplex into exactly the elementary streams FFmpeg extracts itself,
// and the report counts them.
TEST(MpegDemux, RealStreamsGiveTheElementaryStreamsByteForByte) {
    const struct {
        const char* target;
        int audioId, audioSubstream, argCount;
        const char* version;
        const char* audioLine;
    } cases[] = {
        {"pal-dvd", 0xBD, 0x80, 5, "MPEG-2", "    AC3 Audio substream"},
        {"pal-svcd", 0xC0, -1, 4, "MPEG-2", "Audio stream 0"},
        {"pal-vcd", 0xC0, -1, 4, "MPEG-1", "Audio stream 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const auto& s = mpegtest::sample(c.target);
        const Bytes video = mpegtest::readFile(s.video), audio = mpegtest::readFile(s.audio);
        ASSERT_GT(video.size(), 10000u);
        ASSERT_GT(audio.size(), 1000u);
        const Outcome o = demux(s.program, {{4, 0xE0, -1, "v.es"}, {c.argCount, c.audioId, c.audioSubstream, "a.es"}});
        ASSERT_EQ(o.result, 0) << o.report;
        EXPECT_TRUE(o.outputs[0] == video);
        EXPECT_TRUE(o.outputs[1] == audio);
        EXPECT_NE(o.report.find(std::string("is a ") + c.version + " Program Stream"), std::string::npos);
        EXPECT_EQ(reportedBytes(o.report, "Video stream 0"), (long long)video.size());
        EXPECT_EQ(reportedBytes(o.report, c.audioLine), (long long)audio.size());
    }
    // DVD: every pack is 2048 bytes, and each navigation pack carries two private-stream-2 packets.
    const auto& dvd = mpegtest::sample("pal-dvd");
    const Outcome o = demux(dvd.program, {});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(o.report, m, std::regex("MPEG Packs = (\\d+)")));
    EXPECT_EQ(std::stoull(m[1]), fs::file_size(dvd.program) / 2048);
    EXPECT_NE(o.report.find("Private Stream 2 packets"), std::string::npos);
}

TEST(MpegDemux, SubstreamsSplitByVobExtensionInAnyCase) {
    const auto& s = mpegtest::sample("pal-dvd");
    const Bytes ac3 = mpegtest::readFile(s.audio);
    fs::copy_file(s.program, scratch("VTS_01_1.VOB"), fs::copy_options::overwrite_existing);
    const Outcome upper = demux(scratch("VTS_01_1.VOB"), {{4, 0xBD, 0x80, "upper.ac3"}});
    EXPECT_TRUE(upper.outputs[0] == ac3);
    // Without the extension (".vob" elsewhere in the name does not count) and with argCount 4 the
    // private stream goes out whole, with each packet's 4-byte substream header.
    for (const char* name : {"title.mpg", "title.vob.mpg"}) {
        SCOPED_TRACE(name);
        fs::copy_file(s.program, scratch(name), fs::copy_options::overwrite_existing);
        const Outcome whole = demux(scratch(name), {{4, 0xBD, 0x80, "whole.bd"}});
        std::smatch m;
        ASSERT_TRUE(
            std::regex_search(whole.report, m, std::regex("Private Stream 1 packets = (\\d+), total bytes = (\\d+)")));
        EXPECT_EQ(whole.outputs[0].size(), std::stoull(m[2]));
        EXPECT_EQ(whole.outputs[0].size(), ac3.size() + 4 * std::stoull(m[1]));
        EXPECT_EQ(whole.report.find("AC3 Audio substream"), std::string::npos);
    }
}

TEST(MpegDemux, PacketRouting) {
    const Bytes ac3Packet = pes2(0xBD, Bytes{0x80, 1, 0, 1} + text("ac3"));
    const Bytes lpcmPacket = pes2(0xBD, Bytes{0xA0, 1, 0, 4, 0, 0x11, 0x80} + text("pcm"));
    const struct {
        const char* name;
        const char* file;
        Bytes stream;
        std::vector<Request> requests;
        int result;
        std::vector<std::string> outputs;
        const char* reportHas;
    } cases[] = {
        {"MPEG-1 from the first pack",
         "a.mpg",
         Pack1 + pes1(0xE0, text("abc")),
         {{4, 0xE0, -1, "o1"}},
         0,
         {"abc"},
         "is a MPEG-1 Program Stream"},
        {"MPEG-2 from the first pack",
         "a.mpg",
         Pack2 + pes2(0xE0, text("abc")),
         {{4, 0xE0, -1, "o1"}},
         0,
         {"abc"},
         "is a MPEG-2 Program Stream"},
        {"AC-3 substream without its header",
         "a.vob",
         Pack2 + ac3Packet + lpcmPacket,
         {{5, 0xBD, 0x80, "o1"}},
         0,
         {"ac3"},
         "    AC3 Audio substream packets = 1, total bytes = 3"},
        {"LPCM substream whole",
         "a.vob",
         Pack2 + ac3Packet + lpcmPacket,
         {{5, 0xBD, 0xA0, "o1"}},
         0,
         {std::string("\xA0\x01\x00\x04\x00\x11\x80pcm", 10)},
         "    Substream 0xA0 packets = 1, total bytes = 10"},
        {"each of two tracks for one stream takes its own substream",
         "a.vob",
         Pack2 + ac3Packet + lpcmPacket,
         {{5, 0xBD, 0x80, "o1"}, {5, 0xBD, 0xA0, "o2"}},
         0,
         {"ac3", std::string("\xA0\x01\x00\x04\x00\x11\x80pcm", 10)},
         "Private Stream 1 packets = 2"},
        {"two AC-3 substreams in one call, each counted without its header",
         "a.vob",
         Pack2 + ac3Packet + pes2(0xBD, Bytes{0x81, 1, 0, 1} + text("AC3")) + lpcmPacket + ac3Packet,
         {{5, 0xBD, 0x81, "o1"}, {5, 0xBD, 0x80, "o2"}},
         0,
         {"AC3", "ac3ac3"},
         "    AC3 Audio substream packets = 2, total bytes = 6\n"
         "    Substream 0x81 packets = 1, total bytes = 3\n"
         "    Substream 0xA0 packets = 1, total bytes = 10\n"},
        {"the last AC-3 substream is counted as the first",
         "a.vob",
         Pack2 + pes2(0xBD, Bytes{0x87, 1, 0, 1} + text("ac3")),
         {{4, 0xBD, 0x87, "o1"}},
         0,
         {"ac3"},
         "    Substream 0x87 packets = 1, total bytes = 3\n"},
        {"a whole-payload track and a substream track of one stream",
         "a.vob",
         Pack2 + ac3Packet + lpcmPacket,
         {{5, 0xBD, 0xA0, "o1"}, {4, 0xBD, -1, "o2"}},
         0,
         {std::string("\xA0\x01\x00\x04\x00\x11\x80pcm", 10), std::string("\x80\x01\x00\x01"
                                                                          "ac3\xA0\x01\x00\x04\x00\x11\x80pcm",
                                                                          17)},
         "Private Stream 1 packets = 2"},
        {"headerless private stream 2",
         "a.mpg",
         Pack2 + headerless(0xBF, text("navigation")),
         {{4, 0xBF, -1, "o1"}},
         0,
         {"navigation"},
         "Private Stream 2 packets = 1, total bytes = 10"},
        {"scan only writes nothing",
         "a.mpg",
         Pack2 + pes2(0xE0, text("abc")),
         {{2, 0xE0, -1, ""}},
         0,
         {""},
         "Video stream 0 packets = 1, total bytes = 3"},
        {"garbage between packs",
         "a.mpg",
         Pack2 + pes2(0xE0, text("ab")) + text("garbage\x01") + Pack2 + pes2(0xE0, text("cd")),
         {{4, 0xE0, -1, "o1"}},
         0,
         {"abcd"},
         "succesfully resynched"},
        {"program end stops",
         "a.mpg",
         Pack2 + pes2(0xE0, text("ab")) + Bytes{0, 0, 1, 0xB9} + Pack2 + pes2(0xE0, text("cd")),
         {{4, 0xE0, -1, "o1"}},
         0,
         {"ab"},
         "MPEG Packs = 1"},
        {"trailing garbage after complete packets",
         "a.mpg",
         Pack2 + pes2(0xE0, text("ab")) + Bytes(300, 0xFF),
         {{4, 0xE0, -1, "o1"}},
         0,
         {"ab"},
         "Summary:"},
        {"no pack at all", "a.mpg", Bytes(300, 0x55), {{4, 0xE0, -1, "o1"}}, 1, {""}, "could not resynch"},
        {"packets without any pack header",
         "a.mpg",
         pes2(0xE0, text("ab")),
         {{4, 0xE0, -1, "o1"}},
         1,
         {""},
         "MPEG Packs = 0"},
        {"short and empty packets are stepped over",
         "a.mpg",
         Pack2 + start(0xE0, 0) + start(0xE0, 2) + Bytes{0x81, 0x80} + pes2(0xE0, text("ok")),
         {{4, 0xE0, -1, "o1"}},
         0,
         {"ok"},
         "Video stream 0 packets = 3, total bytes = 2"},
        {"header longer than the packet",
         "a.mpg",
         Pack2 + start(0xE0, 6) + Bytes{0x81, 0x80, 40, 1, 2, 3} + pes2(0xE0, text("ok")),
         {{4, 0xE0, -1, "o1"}},
         0,
         {"ok"},
         "Video stream 0 packets = 2, total bytes = 2"},
        {"optional fields past the header length",
         "a.mpg",
         Pack2 + start(0xE0, 10) + Bytes{0x81, 0xC0, 4, 1, 2, 3, 4, 5, 6, 7} + pes2(0xE0, text("ok")),
         {{4, 0xE0, -1, "o1"}},
         0,
         {"ok"},
         "Video stream 0 packets = 2, total bytes = 2"},
        {"MPEG-1 stuffing running past the packet",
         "a.mpg",
         Pack1 + start(0xE0, 5) + Bytes(5, 0xFF) + pes1(0xE0, text("okay")),
         {{4, 0xE0, -1, "o1"}},
         0,
         {"okay"},
         "Video stream 0 packets = 2, total bytes = 4"},
        {"MPEG-1 header with invalid bits",
         "a.mpg",
         Pack1 + start(0xE0, 4) + Bytes{0x55, 1, 2, 3},
         {{4, 0xE0, -1, "o1"}},
         1,
         {""},
         "Invalid bits in MPEG-1 file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = demuxBytes(c.stream, c.file, c.requests);
        EXPECT_EQ(o.result, c.result) << o.report;
        for (size_t i = 0; i < c.outputs.size(); ++i)
            EXPECT_EQ(std::string(o.outputs[i].begin(), o.outputs[i].end()), c.outputs[i]) << "output " << i;
        EXPECT_NE(o.report.find(c.reportHas), std::string::npos) << o.report;
    }
}

TEST(MpegDemux, SetUpRefusals) {
    const Bytes stream = Pack2 + pes2(0xE0, text("abc"));
    mpegtest::writeFile(scratch("in.mpg"), stream);
    mpegtest::writeFile(scratch("empty.mpg"), {});
    const struct {
        const char* input;
        std::vector<Request> requests;
        const char* message;
    } cases[] = {
        {"in.mpg", {{4, 256, -1, "x1"}}, "Stream ID must be in the range 0..0xFF\n"},
        {"in.mpg", {{4, -1, -1, "x1"}}, "Stream ID must be in the range 0..0xFF\n"},
        {"in.mpg", {{3, 0xE0, -1, "x1"}}, "An output filename must be specified\n"},
        {"in.mpg", {{4, 0xE0, -1, ""}}, "An output filename must be specified\n"},
        {"in.mpg", {{5, 0xBD, 300, "x1"}}, "Substream ID must be in the range 0..0xFF\n"},
        {"in.mpg", {{5, 0xBD, -1, "x1"}}, "Substream ID must be in the range 0..0xFF\n"},
        {"in.mpg", {{4, 0xE0, -1, "missing/folder/x1"}}, "for output\n"},
        {"nothing.mpg", {{4, 0xE0, -1, "x1"}}, "for reading.\n"},
        {"empty.mpg", {{4, 0xE0, -1, "x1"}}, "Unable to read from file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome o = demux(scratch(c.input), c.requests);
        EXPECT_EQ(o.result, 1);
        EXPECT_NE(o.report.find(c.message), std::string::npos) << o.report;
    }
}

TEST(MpegDemux, ElevenTracksAreRefusedBeforeAnyFileIsOpened) {
    mpegtest::writeFile(scratch("in.mpg"), Pack2 + pes2(0xE0, text("abc")));
    std::vector<Request> requests;
    for (int i = 0; i < 11; ++i)
        requests.push_back({4, 0xE0 + i, -1, "track" + std::to_string(i)});
    Outcome o = demux(scratch("in.mpg"), requests);
    EXPECT_EQ(o.result, 1);
    EXPECT_NE(o.report.find("Maximum number of tracks is 10.\n"), std::string::npos);
    for (int i = 0; i < 11; ++i)
        EXPECT_FALSE(fs::exists(scratch("track" + std::to_string(i))));
    requests.pop_back();
    o = demux(scratch("in.mpg"), requests);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.outputs[0], text("abc"));

    // A list whose links run in a circle is counted only up to eleven.
    DemuxTrack a{2, 0xE0, -1, nullptr, nullptr}, b{2, 0xC0, -1, nullptr, &a};
    a.next = &b;
    testing::internal::CaptureStdout();
    EXPECT_EQ(mpegdemuxtracks(scratch("in.mpg").c_str(), &a, nullptr), 1);
    testing::internal::GetCapturedStdout();

    // The tracks are the ones the links name, whatever their places in memory: here the list starts at
    // the last element of an array (so nothing follows it in memory) and links back to the first.
    const std::string name = scratch("linked.m2v").string();
    fs::remove(name);
    std::unique_ptr<DemuxTrack[]> pair(new DemuxTrack[2]);
    pair[0] = {4, 0xE0, -1, name.c_str(), nullptr};
    pair[1] = {2, 0xC0, -1, nullptr, &pair[0]};
    testing::internal::CaptureStdout();
    EXPECT_EQ(mpegdemuxtracks(scratch("in.mpg").c_str(), &pair[1], nullptr), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(mpegtest::readFile(name), text("abc"));
}

// Outputs are written in place under their final names. A refused input leaves behind no output the
// run made, and an output that was there before keeps its bytes; over an input that is accepted, the
// earlier bytes are replaced, also for a track that finds no stream.
TEST(MpegDemux, RefusedInputLeavesTheOutputsAsTheyWere) {
    mpegtest::writeFile(scratch("zeros.mpg"), Bytes(100000, 0));
    const struct {
        const char* name;
        fs::path input;
    } refused[] = {
        {"transport stream",
         mpegtest::ffmpegMade("small.ts", "-f lavfi -i testsrc=size=64x64:rate=25 -f lavfi -i "
                                          "sine=sample_rate=48000 -t 0.5 -c:v mpeg2video -c:a mp2 -f mpegts")},
        {"zeros", scratch("zeros.mpg")},
        {"elementary stream", mpegtest::sample("pal-svcd").video},
    };
    const std::string video = scratch("refused.m2v").string(), audio = scratch("refused.mp2").string();
    const Bytes earlier = text("bytes from before the run");
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        for (bool earlierVideo : {false, true}) {
            fs::remove(video);
            if (earlierVideo)
                mpegtest::writeFile(video, earlier);
            mpegtest::writeFile(audio, earlier);
            testing::internal::CaptureStdout();
            EXPECT_EQ(mpegdemux(c.input.c_str(), video.c_str(), audio.c_str()), 1);
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(fs::exists(video), earlierVideo);
            if (earlierVideo) {
                EXPECT_EQ(mpegtest::readFile(video), earlier);
            }
            EXPECT_EQ(mpegtest::readFile(audio), earlier);
        }
    }
    // A refusal at set-up removes the outputs opened before it.
    fs::remove(video);
    mpegtest::writeFile(scratch("in.mpg"), Pack2 + pes2(0xE0, text("abc")));
    const std::string unopenable = scratch("missing/folder/x").string();
    DemuxTrack second{4, 0xC0, -1, unopenable.c_str(), nullptr};
    DemuxTrack first{4, 0xE0, -1, video.c_str(), &second};
    testing::internal::CaptureStdout();
    EXPECT_EQ(mpegdemuxtracks(scratch("in.mpg").c_str(), &first, nullptr), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(fs::exists(video));

    // An output that is the input (its own name or another path to it) is refused before anything is
    // written: the input stays whole.
    const Bytes input = mpegtest::readFile(scratch("in.mpg"));
    fs::remove(scratch("link.mpg"));
    fs::create_hard_link(scratch("in.mpg"), scratch("link.mpg"));
    for (const fs::path& same : {scratch("in.mpg"), scratch("link.mpg")}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(mpegdemux(scratch("in.mpg").c_str(), same.c_str(), audio.c_str()), 1);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("is the input file"), std::string::npos);
        EXPECT_EQ(mpegtest::readFile(scratch("in.mpg")), input);
    }

    // Accepted: each output holds exactly what the run gave it.
    mpegtest::writeFile(video, earlier);
    testing::internal::CaptureStdout();
    EXPECT_EQ(mpegdemux(scratch("in.mpg").c_str(), video.c_str(), audio.c_str()), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(mpegtest::readFile(video), text("abc"));
    EXPECT_EQ(mpegtest::readFile(audio), Bytes{});
}

// The demultiplexer reads its input in blocks of this size, and writes each track in blocks of the other.
constexpr size_t kReadBlock = mpdx::demux::DemuxReader::BlockSize;
constexpr size_t kBlock = mpdx::demux::OutputBlockSize;

// An input that ends exactly where a read block ends is complete, not cut off; output names are
// not limited in length.
TEST(MpegDemux, InputEndingOnABlockBoundaryAndLongOutputNames) {
    Bytes stream = Pack2, payload;
    for (int i = 0; stream.size() < kReadBlock; ++i) { // PES packets hold at most 65535 bytes
        const size_t left = kReadBlock - stream.size() - 14;
        const Bytes chunk(left < 65000 ? left : 40000, uint8_t('x' + i));
        payload = payload + chunk;
        stream = stream + pes2(0xE0, chunk);
    }
    ASSERT_EQ(stream.size(), kReadBlock);
    std::string folder = "long";
    for (int i = 0; i < 6; ++i)
        folder += "/" + std::string(60, char('a' + i));
    fs::create_directories(scratch(folder));
    const Outcome o = demuxBytes(stream, "block.vob", {{4, 0xE0, -1, folder + "/video.m2v"}});
    EXPECT_EQ(o.result, 0);
    EXPECT_TRUE(o.outputs[0] == payload);
    EXPECT_EQ(o.report.find("resynch"), std::string::npos) << o.report;
    EXPECT_GT(scratch(folder + "/video.m2v").string().size(), 380u);
}

// An input of several read blocks, its packets and their headers falling across the blocks' ends
// at every offset, gives its payload whole.
TEST(MpegDemux, InputOfSeveralReadBlocks) {
    Bytes stream, payload;
    for (int i = 0; stream.size() < 2 * 1024 * 1024 + 300000; ++i) {
        const Bytes chunk(size_t(30001 + 7 * i), uint8_t(i));
        payload.insert(payload.end(), chunk.begin(), chunk.end());
        const Bytes packet = Pack2 + pes2(0xE0, chunk);
        stream.insert(stream.end(), packet.begin(), packet.end());
    }
    const Outcome o = demuxBytes(stream, "blocks.vob", {{4, 0xE0, -1, "blocks.m2v"}});
    EXPECT_EQ(o.result, 0) << o.report;
    EXPECT_TRUE(o.outputs[0] == payload);
    EXPECT_EQ(o.report.find("resynch"), std::string::npos) << o.report;
}

// Tracks that hold bytes across many read blocks (a sparse AC-3 track, a track of tiny packets)
// give them whole, also written over longer outputs from before the run, which end where the new
// bytes end; outputs that share one file are emptied first.
TEST(MpegDemux, TracksHoldingBytesAcrossReadBlocksAndOutputsFromBefore) {
    Bytes stream, video, ac3, lpcm;
    for (int i = 0; stream.size() < 2 * kReadBlock + 300000; ++i) {
        const auto add = [](Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); };
        const Bytes chunk(size_t(1500 + i % 500), uint8_t(i));
        add(video, chunk);
        add(stream, Pack2 + pes2(0xE0, chunk));
        if (i % 3 == 0) {
            const Bytes frames(size_t(100 + i % 200), uint8_t(i * 7));
            add(ac3, frames);
            add(stream, pes2(0xBD, Bytes{0x80, 1, 0, 1} + frames));
        }
        for (int k = 0; k < 2; ++k) { // tiny packets: many pieces for one block of output
            const Bytes sample(size_t(1 + (i + k) % 3), uint8_t(i + k));
            add(lpcm, Bytes{0xA0} + sample);
            add(stream, pes2(0xBD, Bytes{0xA0} + sample));
        }
    }
    mpegtest::writeFile(scratch("many.vob"), stream);
    const std::string names[] = {scratch("many.m2v").string(), scratch("many.ac3").string(),
                                 scratch("many.pcm").string()};
    DemuxTrack tracks[3] = {{4, 0xE0, -1, names[0].c_str(), &tracks[1]},
                            {5, 0xBD, 0x80, names[1].c_str(), &tracks[2]},
                            {5, 0xBD, 0xA0, names[2].c_str(), nullptr}};
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "over longer outputs" : "new outputs");
        for (const std::string& name : names) {
            fs::remove(name);
            if (before)
                mpegtest::writeFile(name, Bytes(3 * kReadBlock, 'o'));
        }
        testing::internal::CaptureStdout();
        EXPECT_EQ(mpegdemuxtracks(scratch("many.vob").c_str(), tracks, nullptr), 0);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(mpegtest::readFile(names[0]) == video);
        EXPECT_TRUE(mpegtest::readFile(names[1]) == ac3);
        EXPECT_TRUE(mpegtest::readFile(names[2]) == lpcm);
    }

    // A run that fails after its first bytes leaves them alone in the output, as over a new one.
    const Bytes earlier(5000, 'o');
    mpegtest::writeFile(names[0], earlier);
    mpegtest::writeFile(scratch("bad.mpg"),
                        Pack1 + pes1(0xE0, text("abc")) + start(0xE0, 5) + Bytes{0x00, 1, 2, 3, 4} + Pack1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(mpegdemuxtracks(scratch("bad.mpg").c_str(), &tracks[2], nullptr), 1); // no video track
    tracks[0].next = nullptr;
    EXPECT_EQ(mpegdemuxtracks(scratch("bad.mpg").c_str(), tracks, nullptr), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Invalid bits"), std::string::npos);
    EXPECT_EQ(mpegtest::readFile(names[0]), text("abc"));

    // Two tracks writing one file each write from its start, over nothing from before.
    mpegtest::writeFile(names[0], earlier);
    mpegtest::writeFile(scratch("shared.mpg"), Pack2 + pes2(0xE0, text("abcdef")) + pes2(0xC0, text("xy")));
    DemuxTrack audio{4, 0xC0, -1, names[0].c_str(), nullptr};
    tracks[0].next = &audio;
    testing::internal::CaptureStdout();
    EXPECT_EQ(mpegdemuxtracks(scratch("shared.mpg").c_str(), tracks, nullptr), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(mpegtest::readFile(names[0]), text("xycdef"));
}

std::vector<long long> g_sizesAtProgress;
int recordOutputSize(int percent, int total) {
    EXPECT_EQ(total, 100);
    EXPECT_GE(percent, 0);
    EXPECT_LE(percent, 100);
    std::error_code ec;
    g_sizesAtProgress.push_back((long long)fs::file_size(scratch("block.es"), ec));
    return 0;
}

// Output goes to the file in whole blocks while the run goes on.
TEST(MpegDemux, FullOutputBlockIsWrittenDuringTheRun) {
    Bytes stream = Pack2;
    Bytes payload;
    const int packets = int(kBlock / 2048);
    for (int i = 0; i < packets; ++i) { // packets of 2048 payload bytes: exactly one block
        const Bytes chunk(2048, uint8_t(i)), packet = pes2(0xE0, chunk);
        payload.insert(payload.end(), chunk.begin(), chunk.end());
        stream.insert(stream.end(), packet.begin(), packet.end());
    }
    stream = stream + Pack2;
    mpegtest::writeFile(scratch("block.mpg"), stream);
    g_sizesAtProgress.clear();
    const Outcome o = demux(scratch("block.mpg"), {{4, 0xE0, -1, "block.es"}}, recordOutputSize);
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(o.outputs[0], payload);
    ASSERT_EQ(g_sizesAtProgress.size(), size_t(packets) + 2); // a pack, the packets, a pack
    EXPECT_EQ(g_sizesAtProgress[packets - 1], 0);             // all but the last are still in the buffer
    EXPECT_EQ(g_sizesAtProgress[packets], (long long)kBlock); // the last fills the block: written at once
}

TEST(MpegDemux, FailedWriteEndsTheRunWithTheSummary) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const Bytes packet = pes2(0xE0, Bytes(60000, 1));
    Bytes stream = Pack2;
    while (stream.size() <= kBlock + packet.size()) // more than a block
        stream = stream + packet;
    mpegtest::writeFile(scratch("big.mpg"), stream);
    DemuxTrack t{4, 0xE0, -1, "/dev/full", nullptr};
    testing::internal::CaptureStdout();
    EXPECT_EQ(mpegdemuxtracks(scratch("big.mpg").c_str(), &t, nullptr), 1);
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_NE(report.find("Error writing to output file /dev/full."), std::string::npos);
    EXPECT_NE(report.find("Error 1\nSummary:\n"), std::string::npos);
}

// Cuts the input short at the first progress after each writing of it.
std::filesystem::file_time_type g_cutDone;
int cutInputShort(int, int) {
    const fs::path input = scratch("shrinking.mpg");
    if (fs::last_write_time(input) != g_cutDone) {
        fs::resize_file(input, 5000);
        g_cutDone = fs::last_write_time(input);
    }
    return 0;
}

// The run failed naming the input as cut short, and no output as unwritable.
void expectCutShort(const Outcome& o, const std::string& input) {
    EXPECT_EQ(o.result, 1);
    EXPECT_NE(o.report.find("Unable to read all of file " + scratch(input).string() +
                            ": it was cut short while it was read.\nError 1\nSummary:\n"),
              std::string::npos)
        << o.report;
    EXPECT_EQ(o.report.find("Error writing"), std::string::npos) << o.report;
}

// An input cut short by another program while it is read ends the run with an error naming the
// input, not with a shorter output taken for the whole.
TEST(MpegDemux, InputCutShortWhileReadFailsTheRun) {
    Bytes stream;
    while (stream.size() < 3 * kReadBlock) {
        const Bytes packet = Pack2 + pes2(0xE0, Bytes(2000, uint8_t(stream.size())));
        stream.insert(stream.end(), packet.begin(), packet.end());
    }
    mpegtest::writeFile(scratch("shrinking.mpg"), stream);
    expectCutShort(demux(scratch("shrinking.mpg"), {{4, 0xE0, -1, "shrinking.m2v"}}, cutInputShort), "shrinking.mpg");
}

// Small streams holding every kind of header the demultiplexer reads.
Bytes everyHeaderMpeg2() {
    const Bytes systemHeader = {0,    0,    1,    0xBB, 0,    12,   0x80, 0xC4, 0xE1,
                                0x04, 0xE1, 0xFF, 0xE0, 0xE0, 0xE8, 0xBD, 0xE0, 0x3A};
    // Video: PTS, DTS, ESCR, ES rate, trick mode, copy info, CRC and an extension with every field.
    const Bytes fields = Bytes{0x81, 0xFF, 5 + 5 + 6 + 3 + 1 + 1 + 2 + 1 + 16 + 3 + 2 + 2 + 3 + 2} +
                         Bytes{0x31, 0, 1, 0, 1, 0x11, 0, 1, 0, 1} + Bytes(13, 0x55) + Bytes{0xF1} + Bytes(16, 0x66) +
                         Bytes{2, 0x77, 0x77} + Bytes{0x80, 0x80, 0x60, 0xE8} + Bytes{0x82, 0x99, 0x99} +
                         Bytes{0xFF, 0xFF};
    const Bytes video = start(0xE0, fields.size() + 10) + fields + text("0123456789");
    return Pack2 + systemHeader + headerless(0xBF, Bytes(40, 0)) + video +
           pes2(0xBD, Bytes{0x80, 1, 0, 1} + text("ac3ac3")) + pes2(0xBD, Bytes{0xA0, 1, 0, 4, 0, 0x11, 0x80, 9, 9}) +
           headerless(0xBE, Bytes(20, 0xFF)) + Bytes{0, 0, 1, 0xB9};
}

Bytes everyHeaderMpeg1() {
    const Bytes stuffedWithStd = Bytes{0xFF, 0xFF, 0x40, 0x20} + Bytes{0x31, 0, 1, 0, 1, 0x11, 0, 1, 0, 1};
    return Pack1 + start(0xE0, stuffedWithStd.size() + 8) + stuffedWithStd + text("mpeg1vid") + start(0xC0, 5 + 6) +
           Bytes{0x21, 0, 1, 0, 1} + text("audio!") + pes1(0xC0, text("more audio"));
}

// Damaged input ends with a result, never with a fault (the sanitizers watch every read).
TEST(MpegDemux, DamagedInputEndsWithAResult) {
    const std::vector<Request> requests = {
        {5, 0xBD, 0x80, "cut.ac3"}, {4, 0xE0, -1, "cut.m2v"}, {4, 0xC0, -1, "cut.mp2"}};
    // Every truncation point of two small streams; the complete ones demultiplex fully.
    const Bytes mpeg2 = everyHeaderMpeg2(), mpeg1 = everyHeaderMpeg1();
    Outcome whole = demuxBytes(mpeg2, "whole.vob", requests);
    EXPECT_EQ(whole.result, 0);
    EXPECT_EQ(whole.outputs[0], text("ac3ac3"));
    EXPECT_EQ(whole.outputs[1], text("0123456789"));
    whole = demuxBytes(mpeg1, "whole.mpg", requests);
    EXPECT_EQ(whole.result, 0);
    EXPECT_EQ(whole.outputs[1], text("mpeg1vid"));
    EXPECT_EQ(whole.outputs[2], text("audio!more audio"));
    for (const Bytes* stream : {&mpeg2, &mpeg1})
        for (size_t cut = 0; cut <= stream->size(); ++cut) {
            const Outcome o = demuxBytes(Bytes(stream->begin(), stream->begin() + cut), "cut.vob", requests);
            ASSERT_TRUE(o.result == 0 || o.result == 1) << cut;
        }

    // Cuts through the packs of a real DVD stream.
    const Bytes dvd = mpegtest::readFile(mpegtest::sample("pal-dvd").program);
    for (size_t cut = 0; cut <= 8 * 2048 && cut <= dvd.size(); cut += 97) {
        const Outcome o = demuxBytes(Bytes(dvd.begin(), dvd.begin() + cut), "cut.vob", requests);
        ASSERT_EQ(o.result, cut < 4 ? 1 : 0) << "cut at " << cut << "\n" << o.report;
    }

    std::mt19937 random(1234);
    for (int round = 0; round < 40; ++round) {
        Bytes noise(1 + random() % 20000);
        for (auto& b : noise)
            b = uint8_t(random() % 4 == 0 ? random() % 3 : random()); // many zeros: start codes are likely
        const Bytes stream = round % 2 ? Pack2 + noise : (round % 4 ? Pack1 + noise : noise);
        const Outcome o = demuxBytes(stream, round % 3 ? "noise.vob" : "noise.mpg", requests);
        ASSERT_TRUE(o.result == 0 || o.result == 1);
    }
    // Flipped bytes inside the small streams and the head of the real one.
    const Bytes dvdHead(dvd.begin(), dvd.begin() + 6 * 2048);
    for (int round = 0; round < 60; ++round) {
        Bytes damaged = round % 3 == 0 ? dvdHead : round % 3 == 1 ? mpeg2 : mpeg1;
        for (int i = 0; i < 8; ++i)
            damaged[random() % damaged.size()] = uint8_t(random());
        const Outcome o = demuxBytes(damaged, round % 2 ? "flipped.vob" : "flipped.mpg", requests);
        ASSERT_TRUE(o.result == 0 || o.result == 1);
    }
}

} // namespace
