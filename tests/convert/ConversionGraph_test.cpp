// Real conversions through the engine's graph: files FFmpeg makes at test time converted to VCD,
// SVCD and DVD program streams and to AVI and WMV files, read back by ffprobe; a stream copy
// identical to its source; the build's failures (an encoder refusing its record, an audio encoder
// of the wrong version, a file name the writer refuses, files the user keeps) and a job stopped
// half-way, each with nothing claimed.
#include "convert/ConversionGraph.h"
#include "convert/ConvertLog.h"
#include "convert/GraphSteps.h"
#include "convert/tlxCompressProfile.h"

#include "mpeg/MplexDriver.h"
#include "foundation/LogReceiver.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/filters/FilterUuids.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/Source.h"
#include "maker/filters/MakerClasses.h"
#include "maker/filters/MakerInterfaces.h"
#include "platform/user/User.h"
#include "platform/win32/DrivePaths.h"
#include "resources/UiLanguage.h"
#include "tests/support/WindowTestSupport.h"
#include "tests/convert/ConversionEngineTest.h"
#include "tests/convert/SourceRecipe.h"
#include "tests/foundation/DiagSupport.h"
#include "tests/support/TestMedia.h"
#include "tests/support/TestPaths.h"
#include "tests/convert/TestConversion.h"

#include <gtest/gtest.h>

#include <optional>

#include <chrono>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <functional>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using P = tlxCompressProfile;

std::string Quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// "codec,width,height,sample_rate,display_aspect_ratio" of each stream ffprobe reads (trailing
// empty fields dropped).
std::vector<std::string> Streams(const fs::path& file) {
    std::istringstream lines(Capture("ffprobe -v error -show_entries "
                                     "stream=codec_name,width,height,sample_rate,display_aspect_ratio -of csv=p=0 " +
                                     Quoted(file)));
    std::vector<std::string> out;
    std::string line;
    while (std::getline(lines, line)) {
        while (!line.empty() && line.back() == ',')
            line.pop_back();
        if (!line.empty() && line.rfind("dvd_nav", 0) != 0)
            out.push_back(line);
    }
    return out;
}

// A source FFmpeg makes once per machine: `seconds` of the lavfi `video` with a tone.
fs::path Source(const std::string& name, const std::string& video, const std::string& codecs, double seconds) {
    const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i " + video +
                             " -f lavfi -i sine=frequency=440:sample_rate=48000 -t " + std::to_string(seconds) + " " +
                             codecs + " ";
    const fs::path folder = testsupport::cachedMedia(
        make + name, [&](const fs::path& work) { testsupport::runTool({"ffmpeg"}, make + Quoted(work / name)); });
    return folder / name;
}

// `seconds` of a moving test picture with a tone.
fs::path Media(const std::string& name, const std::string& picture, const std::string& codecs, double seconds = 2) {
    return Source(name, "testsrc2=" + picture, codecs, seconds);
}

std::string Win(const fs::path& p) {
    return WindowsPathFromLinux(p.string());
}

// Runs `check` once in each language with the text expected in it, then puts the language back.
void InEachLanguage(const std::function<void(const char* text)>& check, const char* english, const char* german) {
    const UiLanguage before = CurrentUiLanguage();
    for (const auto& [language, text] :
         {std::pair{UiLanguage::English, english}, std::pair{UiLanguage::German, german}}) {
        SCOPED_TRACE(text);
        ApplyUiLanguage(language);
        check(text);
    }
    ApplyUiLanguage(before);
}

// A caller's own graph (as the cutter hands one): the engine builds into it.
struct CallerGraph : iConversionGraph {
    IGraphBuilder* builder = nullptr;
    CallerGraph() {
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&builder));
    }
    ~CallerGraph() override {
        if (builder)
            builder->Release();
    }
    HRESULT Run(tlxCompressProfile&) override { return E_FAIL; }
    void Stop() override {}
    void Release() override {}
    IGraphBuilder* Builder() override { return builder; }
};

class ConversionGraph : public ConversionEngineTest {
protected:
    void SetUp() override {
        ConversionEngineTest::SetUp();
        folder = scratch.path() / "out put.d";
        fs::create_directories(folder);
    }
    void TearDown() override { ConversionEngineTest::TearDown(); }

    ConvertJob JobFor(const fs::path& source, const fs::path& destination) {
        ConvertJob job;
        job.source = Win(source).c_str();
        job.destination = Win(destination).c_str();
        job.listener = &listener;
        job.resetTotals = true;
        return job;
    }

    std::vector<fs::path> Outputs() {
        std::vector<fs::path> out;
        for (const auto& [file, disc] : listener.files)
            out.emplace_back(file);
        return out;
    }

    // Runs a job of the source into `out` to its end: whether it ended without a failure.
    testing::AssertionResult Converted(tlxCompressProfile& p, const fs::path& source, const fs::path& out) {
        ConvertJob job = JobFor(source, out);
        listener.files.clear();
        if (!RunToEnd(p, job) || listener.failed)
            return testing::AssertionFailure() << "the conversion did not end well\n" << LogText();
        return testing::AssertionSuccess();
    }

    bool Logged(const char* text) {
        for (int i = 0; i < log.GetCount(); ++i)
            if (std::string(log.GetAt(i).text).find(text) != std::string::npos)
                return true;
        return false;
    }
    testsupport::ScratchFolder scratch;
    fs::path folder;
};

// The source section of a caller's graph (as the cutter builds one): the job gets its pins.
bool CallersPins(CallerGraph& caller, const fs::path& file, ConvertJob& job) {
    if (!caller.builder || !graphsteps::AddSourceFile(caller.builder, Win(file).c_str(), job.videoPin, job.audioPin) ||
        !job.videoPin)
        return false;
    job.graph = &caller;
    return true;
}

TEST_F(ConversionGraph, CallersPinsToVcd) {
    const fs::path source = Media("mjpeg.avi", "size=320x240:rate=25", "-c:v mjpeg -q:v 5 -c:a pcm_s16le");
    CallerGraph caller;
    ConvertJob job = JobFor(source, folder / "caller.mpg");
    ASSERT_TRUE(CallersPins(caller, source, job));
    P p{TestConversion()};
    p.VideoFormat = P::FormatVCD;
    ASSERT_TRUE(RunToEnd(p, job)) << LogText();
    EXPECT_FALSE(listener.failed) << LogText();
    ASSERT_EQ(Outputs().size(), 1u) << LogText();
    EXPECT_EQ(Streams(Outputs()[0]), (std::vector<std::string>{"mpeg1video,352,288,1958:1467", "mp2,44100"}));
}

// Default VCD and SVCD carry MPEG-1 Layer II audio at 224 kbit/s and 44.1 kHz, and the video beside
// it fits the disc's fixed rate: the multiplexer reports no frame arriving late. At 384 kbit/s the
// VCD overran at once; the SVCD, its video near the 2,516,000 bit/s peak on a detailed picture,
// after about 6 s (and a longer one failed to multiplex).
TEST_F(ConversionGraph, DefaultAudioFitsTheDiscRate) {
    struct Case {
        const char* what;
        int32_t format;
        fs::path source;
    } cases[] = {
        {"VCD", P::FormatVCD, Media("mjpeg.avi", "size=320x240:rate=25", "-c:v mjpeg -q:v 5 -c:a pcm_s16le")},
        {"SVCD", P::FormatSVCD,
         Source("mandelbrot.mp4", "mandelbrot=size=720x576:rate=25", "-c:v mpeg4 -q:v 2 -c:a aac", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xLogger muxLog;
        muxLog.SetErrorHook([](xLogger&, const CString&) {});
        std::optional<ScopedLogReceiver> receiver(std::in_place, muxLog);
        P p{TestConversion()};
        p.VideoFormat = c.format;
        ConvertJob job = JobFor(c.source, folder / (std::string("default ") + c.what + ".mpg"));
        const bool ran = RunToEnd(p, job);
        receiver.reset();
        const std::string mux = ::LogText(muxLog);
        ASSERT_TRUE(ran) << LogText();
        ASSERT_FALSE(listener.failed) << LogText() << mux;
        ASSERT_EQ(Outputs().size(), 1u);
        EXPECT_EQ(Capture("ffprobe -v error -select_streams a -show_entries stream=codec_name,bit_rate,sample_rate "
                          "-of csv=p=0 " +
                          Quoted(Outputs()[0])),
                  "mp2,44100,224000\n");
        EXPECT_EQ(mux.find("too late"), std::string::npos) << mux;
        EXPECT_EQ(mux.find("under-run"), std::string::npos) << mux;
    }
}

int64_t Size(const fs::path& p) {
    std::error_code ec;
    const auto n = fs::file_size(p, ec);
    return ec ? -1 : static_cast<int64_t>(n);
}

// Files of every kind the engine reads, converted to each MPEG target: the program stream has the
// target's picture, rate, aspect and audio, and the video stream the size its bit rate gives.
TEST_F(ConversionGraph, SourcesToMpegTargets) {
    struct Case {
        const char* what;
        fs::path source;
        int32_t format;
        std::vector<std::string> streams; // the 16:9 sources come out 16:9 where the target takes it
        // The picture, smoothed by its codec and scaled up, is simpler than the rate buys even at
        // the finest quantiser: variable-rate video rightly stays below the rate.
        bool simple = false;
    } cases[] = {
        {"MJPEG/PCM AVI to VCD",
         Media("mjpeg.avi", "size=320x240:rate=25", "-c:v mjpeg -q:v 5 -c:a pcm_s16le"),
         P::FormatVCD,
         {"mpeg1video,352,288,1958:1467", "mp2,44100"}},
        {"16:9 MP4 to SVCD",
         Media("wide.mp4", "size=640x360:rate=25", "-c:v mpeg4 -q:v 4 -c:a aac"),
         P::FormatSVCD,
         {"mpeg2video,480,576,16:9", "mp2,44100"}},
        {"DV AVI to DVD",
         Media("dv.avi", "size=720x576:rate=25", "-c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le"),
         P::FormatDVD,
         {"mpeg2video,720,576,4:3", "mp2,48000"}},
        {"16:9 WMV to DVD",
         Media("wide.wmv", "size=640x360:rate=25", "-c:v wmv2 -b:v 1M -c:a wmav2"),
         P::FormatDVD,
         {"mpeg2video,704,576,16:9", "mp2,48000"},
         true},
        {"MPEG-2 PS to VCD",
         Media("ntsc.mpg", "size=720x480:rate=30000/1001", "-c:v mpeg2video -b:v 4M -c:a mp2 -f dvd"),
         P::FormatVCD,
         {"mpeg1video,352,288,1958:1467", "mp2,44100"},
         true}, // near the finest quantiser at VCD's rate: in one slice (one or two cores) it stays under
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        P p{TestConversion()};
        p.VideoFormat = c.format;
        const fs::path out = folder / ("mpeg " + std::to_string(++n) + ".mpg");
        ConvertJob job = JobFor(c.source, out);
        job.deleteTempFiles = false; // the streams are measured
        ASSERT_TRUE(RunToEnd(p, job)) << LogText();
        ASSERT_FALSE(listener.failed) << LogText();
        ASSERT_EQ(Outputs().size(), 1u);
        EXPECT_EQ(Streams(Outputs()[0]), c.streams);
        // The streams come out at the profile's rates within 3 %, the variable-rate video too
        // (only never over it on a simple picture).
        std::string video;
        ASSERT_TRUE(LinuxPathFromWindows(p.Run()->videoFile.GetPath(), video));
        const std::string audio = video.substr(0, video.size() - 3) + "mpa";
        const double videoShare = static_cast<double>(Size(video)) / (p.GetBitrate(false) * 2 / 8.0);
        const double audioShare = static_cast<double>(Size(audio)) / (p.GetBitrate(true) * 2 / 8.0);
        if (c.simple)
            EXPECT_LE(videoShare, 1.03);
        else
            EXPECT_NEAR(videoShare, 1.0, 0.03);
        EXPECT_NEAR(audioShare, 1.0, 0.03);
        // The profile's estimate of the medium's use (video with 10 % packing, plus the audio).
        const double estimate = p.GetBitrate(false) * 2 * 1.1 / 8 + p.GetBitrate(true) * 2 / 8.0;
        const double program = static_cast<double>(Size(Outputs()[0]));
        std::printf("%s: video %.3f, audio %.3f of the rate; program %.3f of the estimate\n", c.what, videoShare,
                    audioShare, program / estimate);
        // A VCD program is padded to its constant rate: near the estimate, and under it by a little
        // more where the player's whole buffer lets the first pictures go out sooner.
        if (c.format == P::FormatVCD) {
            EXPECT_LE(program / estimate, 1.05);
            EXPECT_GE(program / estimate, 0.93);
        }
    }
}

// Variable-rate SVCD and DVD video of a picture full of fine detail and motion keeps the profile's
// average within 3 % over three seconds: the rate control pays back what the first pictures,
// coded before it knows the picture, spend over their share (6 to 9 % over with FFmpeg's own
// tolerance).
TEST_F(ConversionGraph, VariableRateVideoKeepsItsAverage) {
    const fs::path source =
        Source("mandelbrot.mp4", "mandelbrot=size=720x576:rate=25", "-c:v mpeg4 -q:v 2 -c:a aac", 3);
    for (const int32_t format : {P::FormatSVCD, P::FormatDVD}) {
        SCOPED_TRACE(format == P::FormatDVD ? "DVD" : "SVCD");
        P p{TestConversion()};
        p.VideoFormat = format;
        ConvertJob job = JobFor(source, folder / (std::to_string(format) + ".mpg"));
        job.deleteTempFiles = false;
        ASSERT_TRUE(RunToEnd(p, job)) << LogText();
        ASSERT_FALSE(listener.failed) << LogText();
        std::string video;
        ASSERT_TRUE(LinuxPathFromWindows(p.Run()->videoFile.GetPath(), video));
        const double share = static_cast<double>(Size(video)) / (p.GetBitrate(false) * 3 / 8.0);
        std::printf("detailed picture: video %.3f of the rate\n", share);
        EXPECT_NEAR(share, 1.0, 0.03);
    }
}

// Runs the job with the caller's pins of the source (as the cutter does): whether it started.
bool ConvertCallersPins(P& p, ConvertJob& job, CallerGraph& caller, const fs::path& source) {
    return CallersPins(caller, source, job) && p.Convert(job);
}

const char kVideoCompressors[] = "@device:sw:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\";
const char kAudioCompressors[] = "@device:sw:{33D9A761-90C8-11D0-BD43-00A0C911CE86}\\";

// The output profiles write AVI (the video through a compressor, the audio copied) and Windows
// Media files, in the codecs of the writer's profile chosen, that FFmpeg reads back with the
// source's picture and sound.
TEST_F(ConversionGraph, OutputProfilesWriteAviAndWmv) {
    const fs::path source = Media("mjpeg.avi", "size=320x240:rate=25", "-c:v mjpeg -q:v 5 -c:a pcm_s16le");
    struct Case {
        int32_t format;
        const char* file;
        std::vector<std::string> streams;
        int wmVersion = 8, wmProfile = 802; // the Windows Media writer's profile
    } cases[] = {
        {P::FormatAVI, "out.avi", {"mpeg4,320,240", "pcm_s16le,48000"}},
        {P::FormatWMV, "out.wmv", {"wmav2,48000", "wmv2,320,240"}},
        {P::FormatWMV, "version 4.wmv", {"wmav1,48000", "msmpeg4v3,320,240"}, 4, 401},
        {P::FormatWMV, "version 7.wmv", {"wmav1,48000", "wmv1,320,240"}, 7, 703},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        P p{TestConversion()};
        p.VideoFormat = c.format;
        p.wmvProfile.WmVersion = c.wmVersion;
        p.wmvProfile.WmSecond = c.wmProfile;
        p.aviProfile.CompressVideo = true;
        p.aviProfile.VideoEncoder.DisplayName =
            (std::string(kVideoCompressors) + "{6C1A3E21-2B7D-4E55-9A31-5D0C47B21901}").c_str();
        ConvertJob job = JobFor(source, folder / c.file);
        listener.files.clear();
        ASSERT_TRUE(RunToEnd(p, job)) << LogText();
        EXPECT_FALSE(listener.failed);
        EXPECT_EQ(Outputs(), std::vector<fs::path>{folder / c.file}) << "the report lists the one file written";
        std::vector<std::string> streams = Streams(folder / c.file);
        for (std::string& line : streams) // the aspect field varies by container
            if (std::count(line.begin(), line.end(), ',') == 3)
                line = line.substr(0, line.rfind(','));
        EXPECT_EQ(streams, c.streams);
        const double seconds =
            std::stod(Capture("ffprobe -v error -show_entries format=duration -of csv=p=0 " + Quoted(folder / c.file)));
        EXPECT_NEAR(seconds, 2.0, 0.15);
    }
}

// An AVI target whose profile names no video compressor takes the system's MPEG-4 compressor and
// copies the sound: the file holds the source's picture and sound.
TEST_F(ConversionGraph, AviWithoutAChosenCompressorTakesMpeg4) {
    const fs::path source = Media("mjpeg.avi", "size=320x240:rate=25", "-c:v mjpeg -q:v 5 -c:a pcm_s16le");
    P p{TestConversion()};
    p.VideoFormat = P::FormatAVI;
    ConvertJob job = JobFor(source, folder / "default.avi");
    ASSERT_TRUE(RunToEnd(p, job)) << LogText();
    EXPECT_FALSE(listener.failed);
    std::vector<std::string> streams = Streams(folder / "default.avi");
    for (std::string& line : streams)
        if (std::count(line.begin(), line.end(), ',') == 3)
            line = line.substr(0, line.rfind(','));
    EXPECT_EQ(streams, (std::vector<std::string>{"mpeg4,320,240", "pcm_s16le,48000"}));
    EXPECT_TRUE(p.aviProfile.CompressVideo);
}

// The output profiles keep the source's sound: MP3 and AC-3 copied into AVI keep their times (the
// second packet one frame of the codec in, the sound as long as its source, decoding cleanly), AAC
// goes in as 16-bit PCM,
// and the Windows Media and AVI sound encoders take sound of rates and channels beyond theirs,
// resampled to the nearest rate they take and mixed down.
TEST_F(ConversionGraph, OutputProfilesKeepTheSourcesSound) {
    const struct {
        const char* file;
        const char* codecs;
        int32_t format;
        const char* sound;                     // codec and rate written
        double frameSeconds;                   // copied sound: the time of one packet
        const char* audioCompressor = nullptr; // AVI: the sound compressed by it
    } cases[] = {
        {"aac.mp4", "-c:v mpeg4 -c:a aac", P::FormatAVI, "pcm_s16le,48000", 0},
        {"mp3.mkv", "-c:v mpeg4 -c:a libmp3lame -ar 22050", P::FormatAVI, "mp3,22050", 576 / 22050.0},
        {"ac3.mkv", "-c:v mpeg4 -c:a ac3", P::FormatAVI, "ac3,48000", 1536 / 48000.0},
        {"96 kHz.mp4", "-c:v mpeg4 -c:a aac -ar 96000", P::FormatWMV, "wmav2,48000", 0},
        {"six channels.avi", "-c:v mjpeg -c:a pcm_s16le -ac 6", P::FormatWMV, "wmav2,48000", 0},
        {"96 kHz six channels.mp4", "-c:v mpeg4 -c:a aac -ar 96000 -ac 6", P::FormatAVI, "mp2,48000", 0,
         "{6C1A3E30-2B7D-4E55-9A31-5D0C47B21901}"},
        {"8 kHz.mp4", "-c:v mpeg4 -c:a aac -ar 8000", P::FormatAVI, "mp2,16000", 0,
         "{6C1A3E30-2B7D-4E55-9A31-5D0C47B21901}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path source = Media(c.file, "size=320x240:rate=25", c.codecs);
        const fs::path out = folder / (std::string(c.file) + (c.format == P::FormatAVI ? ".avi" : ".wmv"));
        P p{TestConversion()};
        p.VideoFormat = c.format;
        if (c.audioCompressor) {
            p.aviProfile.CompressAudio = true;
            p.aviProfile.AudioEncoder.DisplayName = (std::string(kAudioCompressors) + c.audioCompressor).c_str();
        }
        ConvertJob job = JobFor(source, out);
        listener.files.clear();
        ASSERT_TRUE(RunToEnd(p, job)) << LogText();
        EXPECT_FALSE(listener.failed) << LogText();
        const std::vector<std::string> streams = Streams(out);
        EXPECT_NE(std::find(streams.begin(), streams.end(), c.sound), streams.end()) << testing::PrintToString(streams);
        const std::string sound = "-select_streams a -of csv=p=0 " + Quoted(out);
        if (c.frameSeconds) {
            const std::string times =
                Capture("ffprobe -v error -show_entries packet=pts_time -read_intervals %+#2 " + sound);
            ASSERT_NE(times.find('\n'), std::string::npos) << times;
            EXPECT_NEAR(std::stod(times.substr(times.find('\n') + 1)), c.frameSeconds, 1e-4);
        }
        // The sound as long as the source's: its decoded samples counted (PCM in AVI states no length).
        const std::string decoded =
            Capture("ffmpeg -nostdin -v error -i " + Quoted(out) + " -map 0:a -ac 1 -ar 48000 -f s16le - 2>/dev/null");
        EXPECT_NEAR(decoded.size() / 2 / 48000.0, 2.0, 0.1);
        EXPECT_EQ(Capture("ffmpeg -nostdin -v error -i " + Quoted(out) + " -f null - 2>&1"), "");
    }
}

// AAC sound in an AVI file starts with the pictures: its priming frame, timed before the start, is
// left out, so a tone that begins at one second sounds at one second, not a frame later (128 ms at
// 8 kHz).
TEST_F(ConversionGraph, AacSoundStartsWithThePictures) {
    for (const char* rate : {"8000", "48000"}) {
        SCOPED_TRACE(rate);
        const fs::path source =
            Media(std::string("late tone ") + rate + ".mp4", "size=160x120:rate=25",
                  std::string("-c:v mpeg4 -c:a aac -ar ") + rate + " -af \"volume=0:enable='lt(t,1)'\"");
        const fs::path out = folder / (std::string("late tone ") + rate + ".avi");
        P p{TestConversion()};
        p.VideoFormat = P::FormatAVI;
        ConvertJob job = JobFor(source, out);
        listener.files.clear();
        ASSERT_TRUE(RunToEnd(p, job)) << LogText();
        EXPECT_FALSE(listener.failed) << LogText();
        const std::string silence =
            Capture("ffmpeg -nostdin -i " + Quoted(out) + " -map 0:a -af silencedetect=n=-30dB:d=0.5 -f null - 2>&1");
        const size_t at = silence.find("silence_end: ");
        ASSERT_NE(at, std::string::npos) << silence;
        EXPECT_NEAR(std::atof(silence.c_str() + at + 13), 1.0, 0.015);
    }
}

// AVI and Windows Media keep the source's pictures at their times: a 30 fps source, whose frame
// times are rounded to 100 ns, gives one picture for each of the source's.
TEST_F(ConversionGraph, OutputProfilesKeepThePictureTimes) {
    for (const char* rate : {"30"}) {
        const fs::path source = Media(std::string("rate ") + rate + ".mp4", std::string("size=320x240:rate=") + rate,
                                      "-c:v mpeg4 -c:a aac");
        for (const int32_t format : {P::FormatAVI, P::FormatWMV}) {
            const fs::path out = folder / (std::string("rate ") + rate + (format == P::FormatAVI ? ".avi" : ".wmv"));
            SCOPED_TRACE(out.filename().string());
            P p{TestConversion()};
            p.VideoFormat = format;
            ConvertJob job = JobFor(source, out);
            listener.files.clear();
            ASSERT_TRUE(RunToEnd(p, job)) << LogText();
            EXPECT_FALSE(listener.failed) << LogText();
            EXPECT_EQ(Capture("ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames "
                              "-of csv=p=0 " +
                              Quoted(out)),
                      std::to_string(2 * std::atoi(rate)) + "\n");
        }
    }
}

// Sound an AVI file cannot hold as it is or time (Opus, FLAC, AAC, 24-bit PCM) is written as 16-bit
// PCM, and the log says so in the user's language; with "Compress audio" on it goes through the AVI
// page's sound compressor. Either way the file decodes cleanly, and its beep sounds within one picture
// of its flash, as in the source.
TEST_F(ConversionGraph, AviKeepsSoundItCannotHoldAsPcm) {
    const struct {
        const char* file;
        const char* codecs;
        const char* encoder; // the FFmpeg encoder the source needs
        const char* sound;   // the AVI file's sound codec
        const char* audioCompressor = nullptr;
    } cases[] = {
        {"vp9 opus.webm", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -c:a libopus", "libopus", "pcm_s16le"},
        {"flac.mkv", "-c:v mpeg4 -c:a flac", "flac", "pcm_s16le"},
        {"aac.mp4", "-c:v mpeg4 -c:a aac", "aac", "pcm_s16le"},
        {"pcm24.mov", "-c:v mpeg4 -c:a pcm_s24le", "pcm_s24le", "pcm_s16le"},
        {"opus to mp2.webm", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -c:a libopus", "libopus", "mp2",
         "{6C1A3E30-2B7D-4E55-9A31-5D0C47B21901}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (!HaveEncoder(c.encoder) || !HaveEncoder("libvpx-vp9")) {
            std::cout << "[  SKIPPED ] " << c.file << ": FFmpeg on this machine lacks an encoder\n";
            continue;
        }
        const fs::path source = convtest::MadeSource(convtest::SyncRecipe(c.file, "25", c.codecs));
        const fs::path out = folder / (std::string(c.file) + ".avi");
        const int from = log.GetCount();
        P p{TestConversion()};
        p.VideoFormat = P::FormatAVI;
        if (c.audioCompressor) {
            p.aviProfile.CompressAudio = true;
            p.aviProfile.AudioEncoder.DisplayName = (std::string(kAudioCompressors) + c.audioCompressor).c_str();
        }
        ASSERT_TRUE(Converted(p, source, out));
        EXPECT_EQ(
            Capture("ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 " + Quoted(out)),
            std::string(c.sound) + "\n");
        EXPECT_EQ(Capture("ffmpeg -nostdin -v error -i " + Quoted(out) + " -f null - 2>&1"), "");
        const FlashAndBeep sync = FlashAndBeepOf(out.string());
        EXPECT_NEAR(sync.flash, 1.0, 0.05) << LogText();
        EXPECT_NEAR(sync.beep - sync.flash, 0.0, 0.04) << "flash at " << sync.flash << " s, beep at " << sync.beep;
        bool said = false;
        for (int i = from; i < log.GetCount(); ++i)
            said = said || std::string(log.GetAt(i).text).find("it is written as 16-bit PCM") != std::string::npos;
        EXPECT_EQ(said, c.audioCompressor == nullptr) << LogText();
    }
}

// The start time of each kind of stream in the file ("audio", "video"), in seconds.
std::map<std::string, double> StartTimes(const fs::path& file) {
    std::istringstream lines(
        Capture("ffprobe -v error -show_entries stream=codec_type,start_time -of csv=p=0 " + Quoted(file)));
    std::map<std::string, double> starts;
    for (std::string line; std::getline(lines, line);)
        if (const size_t comma = line.find(','); comma != std::string::npos)
            starts[line.substr(0, comma)] = std::atof(line.c_str() + comma + 1);
    return starts;
}

// A Windows Media file keeps its sound with its picture: the flash and the beep at one second of a
// source at 25, at 29.97 and at a variable rate meet within one picture in the file, both streams
// starting at the start (the sound encoder's priming, timed before it, is left out).
TEST_F(ConversionGraph, WmvSoundKeepsWithThePicture) {
    const struct {
        const char* file;
        const char* rate;
        const char* codecs;
        const char* filters;
        double frame; // seconds
    } cases[] = {
        {"sync 25.avi", "25", "-c:v mjpeg -q:v 5 -c:a pcm_s16le", "", 1 / 25.0},
        {"sync 29.97.mp4", "30000/1001", "-c:v mpeg4 -c:a aac", "", 1001 / 30000.0},
        // 30 pictures a second for half a second, then 15.
        {"sync variable.mkv", "30", "-c:v mpeg4 -c:a aac -fps_mode vfr", "select='if(lt(t,0.5),1,not(mod(n,2)))'",
         1 / 30.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path source = convtest::MadeSource(convtest::SyncRecipe(c.file, c.rate, c.codecs, c.filters));
        const FlashAndBeep made = FlashAndBeepOf(source.string());
        ASSERT_NEAR(made.beep - made.flash, 0.0, c.frame) << "the source itself";
        const fs::path out = folder / (std::string(c.file) + ".wmv");
        P p{TestConversion()};
        p.VideoFormat = P::FormatWMV;
        ASSERT_TRUE(Converted(p, source, out));
        const FlashAndBeep sync = FlashAndBeepOf(out.string());
        // Each stream starts where the source's does: a player that starts each at its first packet
        // keeps them together too.
        const std::map<std::string, double> starts = StartTimes(out), sourceStarts = StartTimes(source);
        for (const char* kind : {"audio", "video"})
            EXPECT_NEAR(starts.at(kind), sourceStarts.at(kind), c.frame) << kind;
        EXPECT_NEAR(sync.flash, made.flash, c.frame / 2);
        EXPECT_NEAR(sync.beep - sync.flash, 0.0, c.frame) << "flash at " << sync.flash << " s, beep at " << sync.beep;
    }
}

// "Compress video" switched off on the AVI page beside a chosen compressor stays off: the job is not
// built, the message says why in the user's language, and nothing is written.
TEST_F(ConversionGraph, AviWithCompressVideoOffIsNotConverted) {
    const fs::path source = Media("mjpeg.avi", "size=320x240:rate=25", "-c:v mjpeg -q:v 5 -c:a pcm_s16le");
    InEachLanguage(
        [&](const char* text) {
            P p{TestConversion()};
            p.VideoFormat = P::FormatAVI;
            p.aviProfile.VideoEncoder.DisplayName =
                (std::string(kVideoCompressors) + "{6C1A3E21-2B7D-4E55-9A31-5D0C47B21901}").c_str();
            p.aviProfile.CompressVideo = false;
            ConvertJob job = JobFor(source, folder / "not compressed.avi");
            EXPECT_FALSE(p.Convert(job));
            EXPECT_TRUE(Logged(text)) << LogText();
            EXPECT_FALSE(p.aviProfile.CompressVideo);
            EXPECT_EQ(listener.completions, 0);
            EXPECT_FALSE(fs::exists(folder / "not compressed.avi"));
        },
        "An AVI file is made with its video compressed", "Eine AVI-Datei entsteht nur mit komprimiertem Video");
}

// An SVCD-compliant MPEG-2 video is copied when the profile allows it: the program stream holds
// the source's pictures bit for bit.
TEST_F(ConversionGraph, CompliantMpeg2IsCopied) {
    const fs::path source = Media("svcd.mpg", "size=480x576:rate=25",
                                  "-c:v mpeg2video -b:v 2200k -minrate 2200k -maxrate 2200k -bufsize 1835k "
                                  "-c:a mp2 -ar 44100 -b:a 224k -f mpeg");
    P p{TestConversion()};
    p.VideoFormat = P::FormatSVCD;
    p.AllowDirectVideo = true;
    ConvertJob job = JobFor(source, folder / "copy.mpg");
    ASSERT_TRUE(RunToEnd(p, job)) << LogText();
    ASSERT_FALSE(listener.failed) << LogText();
    EXPECT_TRUE(Logged("StreamCopyVideo OK!")) << LogText();
    const auto packets = [](const fs::path& f) {
        std::string text =
            Capture("ffmpeg -v error -i " + Quoted(f) + " -map 0:v -c copy -f framemd5 - | grep -v '^#'");
        // Only the hashes: timestamps differ between the containers.
        std::istringstream lines(text);
        std::vector<std::string> hashes;
        std::string line;
        while (std::getline(lines, line))
            hashes.push_back(line.substr(line.rfind(',') + 1));
        return hashes;
    };
    const auto original = packets(source);
    ASSERT_GT(original.size(), 40u);
    const auto copied = packets(Outputs().at(0));
    // The last picture also carries the sequence end code the multiplexer needs after it.
    ASSERT_EQ(copied.size(), original.size());
    EXPECT_TRUE(std::equal(original.begin(), original.end() - 1, copied.begin()));
}

// A file no splitter reads is refused before anything runs, and nothing is claimed.
TEST_F(ConversionGraph, AnUndecodableFileIsRefused) {
    const fs::path broken = folder / "broken.avi";
    std::ofstream(broken) << std::string(50000, 'x');
    P p{TestConversion()};
    p.VideoFormat = P::FormatDVD;
    ConvertJob job = JobFor(broken, folder / "broken.mpg");
    EXPECT_FALSE(p.Convert(job));
    EXPECT_EQ(p.GetState(), P::StateIdle);
    EXPECT_TRUE(Logged("broken.avi is not a media file.")) << LogText();
    EXPECT_EQ(listener.completions, 0);
    EXPECT_FALSE(fs::exists(folder / "broken.mpg"));
    EXPECT_FALSE(fs::exists(folder / "broken.mpv"));
}

// Files a DVD cannot be made from are refused before anything runs, with the file and the cause
// named on the screen (the log's error dialog) in the user's language, and nothing is claimed: a
// file whose video no decoder on the machine reads (a FOURCC nobody knows), and a sound file.
TEST_F(ConversionGraph, FilesADvdCannotBeMadeFromAreNamed) {
    const fs::path sound = folder / "tone.mp3";
    testsupport::runTool({"ffmpeg"},
                         "ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=1 -c:a libmp3lame " + Quoted(sound));
    const struct {
        fs::path source;
        const char* english;
        const char* german;
    } cases[] = {
        {Media("phone.mov", "size=96x64:rate=10", "-c:v mpeg4 -tag:v xyz1 -strict unofficial -c:a aac", 1),
         "The video of phone.mov (codec 'xyz1') cannot be decoded.",
         "Das Video von phone.mov (Codec 'xyz1') kann nicht dekodiert werden."},
        {sound, "tone.mp3 has no picture, and the DVD format needs one.",
         "tone.mp3 enthält kein Bild, und eine DVD braucht eines."},
    };
    std::vector<std::string> shown;
    log.SetErrorHook([&](xLogger&, const CString& text) { shown.emplace_back(text); });
    for (const auto& c : cases)
        InEachLanguage(
            [&](const char* text) {
                shown.clear();
                P p{TestConversion()};
                p.VideoFormat = P::FormatDVD;
                ConvertJob job = JobFor(c.source, folder / "refused.mpg");
                EXPECT_FALSE(p.Convert(job));
                EXPECT_EQ(p.GetState(), P::StateIdle);
                EXPECT_EQ(shown, std::vector<std::string>{text}) << LogText();
                EXPECT_EQ(listener.completions, 0);
                EXPECT_FALSE(fs::exists(folder / "refused.mpg"));
                EXPECT_FALSE(fs::exists(folder / "refused.mpv"));
            },
            c.english, c.german);
}

// Building an AVI output from a file returns the step that failed, 0 when every step was built.
TEST_F(ConversionGraph, BuildFromFileReturnsTheFailingStep) {
    const fs::path source = Media("mjpeg.avi", "size=320x240:rate=25", "-c:v mjpeg -q:v 5 -c:a pcm_s16le");
    const fs::path broken = folder / "broken.avi";
    std::ofstream(broken) << std::string(50000, 'x');
    struct Case {
        const char* what;
        fs::path source;
        const char* compressor;
        int result;
    } cases[] = {
        {"built", source, "{6C1A3E20-2B7D-4E55-9A31-5D0C47B21901}", 0},
        {"no such compressor", source, "{6C1A3EFF-2B7D-4E55-9A31-5D0C47B21901}", 2},
        {"undecodable source", broken, "{6C1A3E20-2B7D-4E55-9A31-5D0C47B21901}", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CallerGraph graph;
        dsuAVICompressProfile avi;
        avi.CompressVideo = true;
        avi.VideoEncoder.DisplayName = (std::string(kVideoCompressors) + c.compressor).c_str();
        EXPECT_EQ(
            avi.BuildFromFile(graph.builder, Win(c.source).c_str(), Win(folder / "built.avi").c_str(), 1, nullptr),
            c.result);
    }
}

// A job whose files exist asks once, listing them as the user knows them; Cancel keeps them and builds nothing behind
// the source, OK converts over them.
TEST_F(ConversionGraph, ExistingFilesAreKeptUnlessTheUserAgrees) {
    const fs::path source = Media("mjpeg.avi", "size=320x240:rate=25", "-c:v mjpeg -q:v 5 -c:a pcm_s16le");
    const fs::path out = folder / "exists.mpg";
    std::ofstream(out) << "keep me";
    std::ofstream(folder / "exists.mpv") << "keep me too";
    for (int button : {IDCANCEL, IDOK}) {
        P p{TestConversion()};
        p.VideoFormat = P::FormatVCD;
        ConvertJob job = JobFor(source, out);
        job.overwrite = false;
        MessageBoxRecorder answer(button);
        if (button == IDCANCEL) {
            EXPECT_FALSE(p.Convert(job));
            EXPECT_TRUE(Logged("BuildCompressSection returns 1")) << LogText();
            std::ifstream kept(out);
            std::string text;
            std::getline(kept, text);
            EXPECT_EQ(text, "keep me");
            EXPECT_EQ(listener.completions, 0);
        } else {
            ASSERT_TRUE(RunToEnd(p, job)) << LogText();
            EXPECT_FALSE(listener.failed);
            EXPECT_GT(fs::file_size(out), 100000u);
        }
        ASSERT_EQ(answer.texts().size(), 1u);
        EXPECT_NE(answer.texts()[0].find("\n" + out.string() + "\n"), std::string::npos)
            << "named in Linux form: " << answer.texts()[0];
        EXPECT_NE(answer.texts()[0].find("exists.mpv\n"), std::string::npos) << answer.texts()[0];
        EXPECT_EQ(answer.texts()[0].find("exists.mpa"), std::string::npos) << answer.texts()[0];
    }
}

// A filter that answers as the maker's audio encoder of the version before the one needed.
DEFINE_GUID(CLSID_OldAudioEncoderTest, 0xA0000301, 0, 0, 1, 2, 3, 4, 5, 6, 7, 9);
class OldAudioEncoder final : public tlx::dshow::CBaseFilter, public maker::filters::IMpegAudioEncoderConfig {
public:
    OldAudioEncoder() : CBaseFilter(CLSID_OldAudioEncoderTest) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return CBaseFilter::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return CBaseFilter::AddRef(); }
    ULONG Release() override { return CBaseFilter::Release(); }
    int GetPinCount() override { return 0; }
    tlx::dshow::CBasePin* GetPin(int) override { return nullptr; }
    HRESULT GetOutputSampleRate(int* hz) override { return *hz = 44100, S_OK; }
    HRESULT SetOutputSampleRate(int) override { return S_OK; }
    HRESULT SetBitrate(int) override { return S_OK; }
    HRESULT GetVersion(int* version) override { return *version = 4001, S_OK; }
    HRESULT SetInternalResampling(int) override { return S_OK; }

protected:
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IMpegAudioEncoderConfig)
            return tlx::com::GiveInterface(static_cast<maker::filters::IMpegAudioEncoderConfig*>(this), ppv);
        return CBaseFilter::QueryExtraInterface(riid, ppv);
    }
};

// Jobs whose sections cannot be built as the target needs fail with the reason and claim
// nothing: the video encoder refusing its record, an audio encoder of the wrong version, a file
// name the writer refuses.
TEST_F(ConversionGraph, SectionsThatCannotBeBuiltFailTheJob) {
    const fs::path source = Media("mjpeg.avi", "size=320x240:rate=25", "-c:v mjpeg -q:v 5 -c:a pcm_s16le");
    struct Case {
        const char* what;
        std::function<void(P&, ConvertJob&)> arrange;
        const char* logged;
    } cases[] = {
        {"record refused", [](P& p, ConvertJob&) { p.dvdProfile.bitrate = 0; },
         "The MPEG video encoder refused its configuration."},
        {"old audio encoder",
         [](P&, ConvertJob&) {
             tlx::com::RegisterClassObject(CLSID_MakerMpegAudioEncoder, []() -> IUnknown* {
                 return static_cast<IBaseFilter*>(new OldAudioEncoder);
             });
         },
         "Wrong Version of Audio Encoder installed"},
        {"name refused", [](P&, ConvertJob& job) { job.destination = "Q:\\nowhere\\out.mpg"; },
         "The output file cannot be written: The system cannot find the path specified. (Q:\\nowhere\\out.mpg)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        maker::filters::RegisterMakerClasses();
        P p{TestConversion()};
        p.VideoFormat = P::FormatDVD;
        ConvertJob job = JobFor(source, folder / "refused.mpg");
        c.arrange(p, job);
        CallerGraph caller;
        EXPECT_FALSE(ConvertCallersPins(p, job, caller, source));
        EXPECT_TRUE(Logged(c.logged)) << LogText();
        EXPECT_EQ(p.GetState(), P::StateIdle);
        EXPECT_EQ(listener.completions, 0);
        EXPECT_FALSE(fs::exists(folder / "refused.mpg"));
    }
    maker::filters::RegisterMakerClasses();
}

// The German program says why a job could not be built in German, with the file it names.
TEST_F(ConversionGraph, BuildFailuresAreReportedInGerman) {
    const fs::path source = Media("mjpeg.avi", "size=320x240:rate=25", "-c:v mjpeg -q:v 5 -c:a pcm_s16le");
    const fs::path silent = Media("silent.avi", "size=320x240:rate=25", "-c:v mjpeg -q:v 5 -an");
    struct Case {
        const char* what;
        std::function<bool(P&, ConvertJob&)> run;
        std::string logged;
    } cases[] = {
        {"record refused",
         [&](P& p, ConvertJob& job) {
             p.dvdProfile.bitrate = 0;
             CallerGraph caller;
             return ConvertCallersPins(p, job, caller, source);
         },
         "Der MPEG-Video-Encoder hat seine Einstellungen abgelehnt."},
        {"name refused",
         [&](P& p, ConvertJob& job) {
             job.destination = "Q:\\nowhere\\out.mpg";
             CallerGraph caller;
             return ConvertCallersPins(p, job, caller, source);
         },
         "Die Ausgabedatei kann nicht geschrieben werden"},
        {"audio file without sound",
         [&](P& p, ConvertJob& job) {
             job.altSource = Win(silent).c_str();
             return p.Convert(job);
         },
         "Die Audiodatei " + silent.string() + " enthält keinen lesbaren Ton."},
    };
    const UiLanguage before = CurrentUiLanguage();
    ApplyUiLanguage(UiLanguage::German);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        P p{TestConversion()};
        p.VideoFormat = P::FormatDVD;
        ConvertJob job = JobFor(source, folder / "refused.mpg");
        EXPECT_FALSE(c.run(p, job));
        EXPECT_TRUE(Logged(c.logged.c_str())) << LogText();
        EXPECT_FALSE(fs::exists(folder / "refused.mpg"));
    }
    ApplyUiLanguage(before);
}

// A disk that fills while the streams are written aborts the job: it completes as failed with
// no file claimed, and nothing is multiplexed.
TEST_F(ConversionGraph, ADiskThatFillsFailsTheJob) {
    const fs::path source = Media("dv.avi", "size=720x576:rate=25", "-c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le");
    P p{TestConversion()};
    p.VideoFormat = P::FormatDVD;
    ConvertJob job = JobFor(source, folder / "full.mpg");
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 200 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool ended = RunToEnd(p, job);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(ended) << LogText();
    EXPECT_TRUE(listener.failed);
    EXPECT_EQ(static_cast<int>(listener.files.size()), 0);
    EXPECT_FALSE(fs::exists(folder / "full.mpg"));
    EXPECT_FALSE(Logged("MuxStreams"));
}

// Frames of a grey picture for a caller's graph: the first fifth of them, then nothing until the
// graph stops (so that a job is still running, a fifth done, when it is stopped).
DEFINE_GUID(CLSID_PacedSourceTest, 0xA0000302, 0, 0, 1, 2, 3, 4, 5, 6, 7, 9);
class PacedStream final : public tlx::dshow::CSourceStream {
public:
    static constexpr int kWidth = 320, kHeight = 240, kFrames = 500;
    static constexpr REFERENCE_TIME kFrameTime = 400000;
    explicit PacedStream(tlx::dshow::CBaseFilter* filter) : CSourceStream(filter, u"Video", kFrames * kFrameTime) {
        m_vih.AvgTimePerFrame = kFrameTime;
        m_vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        m_vih.bmiHeader.biWidth = kWidth;
        m_vih.bmiHeader.biHeight = kHeight;
        m_vih.bmiHeader.biPlanes = 1;
        m_vih.bmiHeader.biBitCount = 32;
        m_vih.bmiHeader.biSizeImage = kWidth * kHeight * 4;
        m_type.majortype = MEDIATYPE_Video;
        m_type.subtype = MEDIASUBTYPE_RGB32;
        m_type.formattype = FORMAT_VideoInfo;
        m_type.bFixedSizeSamples = TRUE;
        m_type.lSampleSize = kWidth * kHeight * 4;
        m_type.cbFormat = sizeof m_vih;
        m_type.pbFormat = reinterpret_cast<BYTE*>(&m_vih);
    }
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override {
        return pmt->subtype == MEDIASUBTYPE_RGB32 ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override {
        return position == 0 ? CopyMediaType(pmt, &m_type) : S_FALSE;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES*) override {
        ALLOCATOR_PROPERTIES want{2, kWidth * kHeight * 4, 1, 0}, actual{};
        return alloc->SetProperties(&want, &actual);
    }
    HRESULT FillBuffer(IMediaSample* sample) override {
        if (m_index >= kFrames / 5)
            WaitForStopRequest();
        if (StopRequested())
            return S_FALSE;
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        std::memset(p, 0x80, kWidth * kHeight * 4);
        REFERENCE_TIME start = m_index * kFrameTime, stop = start + kFrameTime;
        ++m_index;
        sample->SetTime(&start, &stop);
        sample->SetActualDataLength(kWidth * kHeight * 4);
        return S_OK;
    }
    void OnSegmentStart(REFERENCE_TIME) override { m_index = 0; }

private:
    AM_MEDIA_TYPE m_type{};
    VIDEOINFOHEADER m_vih{};
    int64_t m_index = 0;
};

class PacedSource final : public tlx::dshow::CSource {
public:
    PacedSource() : CSource(CLSID_PacedSourceTest) { m_pins.Add(new PacedStream(this)); }
};

// Stop half-way: the job ends at once, idle, with no completion (not even a late one) and no
// program stream; the listener saw the progress grow before.
TEST_F(ConversionGraph, StopHalfWay) {
    P p{TestConversion()};
    p.VideoFormat = P::FormatVCD;
    ConvertJob job = JobFor(folder / "paced", folder / "stopped.mpg");
    CallerGraph caller;
    auto* source = new PacedSource;
    ASSERT_GE(caller.builder->AddFilter(source, u"paced"), 0);
    job.videoPin = graphsteps::Pin(source, PINDIR_OUTPUT, 0);
    job.graph = &caller;
    ASSERT_TRUE(p.Convert(job)) << LogText();
    PumpUntil([&] { return listener.ticks > 0 && p.GetProgress() > 0.19; }, std::chrono::seconds(60));
    EXPECT_GT(listener.ticks, 0);
    EXPECT_NEAR(p.GetProgress(), 0.2, 0.01);
    EXPECT_TRUE(p.Stop());
    EXPECT_EQ(p.GetState(), P::StateIdle);
    testsupport::PumpFor(std::chrono::milliseconds(500)); // no completion comes meanwhile
    EXPECT_EQ(listener.completions, 0);
    EXPECT_FALSE(fs::exists(folder / "stopped.mpg"));
    source->Release();
}

} // namespace
