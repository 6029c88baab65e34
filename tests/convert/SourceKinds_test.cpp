// Files of every kind FFmpeg commonly writes (each with settings of its own: picture size, frame
// rate, sound rate and channels), converted to VCD, SVCD and DVD: each program stream holds the
// target's video at the TV system's picture size and stereo MPEG audio, lasts as long as its
// source and decodes without an error. Beyond the common kinds, codecs the media layer knows only
// through FFmpeg (phones' HEVC, WebM's VP9 and Opus at a variable frame rate, AV1, a webcam's raw
// pictures with 8 kHz 8-bit mono sound, ProRes with 24-bit sound, a portrait picture, 5.1 sound).
#include "convert/tlxCompressProfile.h"

#include "platform/win32/DrivePaths.h"
#include "resources/UiLanguage.h"
#include "tests/convert/ConversionEngineTest.h"
#include "tests/convert/SourceRecipe.h"
#include "tests/convert/TestConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using P = tlxCompressProfile;
using convtest::Quoted;

struct Kind {
    const char* name; // the test's name
    const char* file;
    const char* picture;           // the lavfi test picture's size and rate
    const char* sound;             // sine options
    const char* codecs;            // the rest of FFmpeg's command line
    int32_t tv;                    // the TV system converted to
    const char* encoder = nullptr; // an encoder not every FFmpeg has: the row is skipped without it
};

void PrintTo(const Kind& k, std::ostream* os) {
    *os << k.name;
}

const Kind kKinds[] = {
    {"Mp4Mpeg4PartTwoAac", "sp.mp4", "size=640x480:rate=30000/1001", "frequency=523:sample_rate=44100",
     "-ac 2 -c:v mpeg4 -profile:v 0 -c:a aac", P::TvPal},
    {"Mp4H264Aac", "avc.mp4", "size=480x270:rate=24", "frequency=659:sample_rate=48000", "-ac 2", P::TvNtsc},
    {"MkvH264Vorbis", "avc.mkv", "size=320x240:rate=25", "frequency=784:sample_rate=44100", "-ac 2", P::TvPal},
    {"MovH264Aac", "avc.mov", "size=400x300:rate=30", "frequency=330:sample_rate=32000", "", P::TvPal},
    {"WmvMsMpeg4Wma", "msmpeg4.wmv", "size=352x288:rate=15", "frequency=392:sample_rate=22050", "", P::TvPal},
    {"AviMjpegPcm", "mjpeg.avi", "size=512x384:rate=30000/1001", "frequency=440:sample_rate=44100",
     "-ac 2 -c:v mjpeg -q:v 8 -c:a pcm_u8", P::TvNtsc},
    {"AviMpeg4Mp3", "mpeg4.avi", "size=320x180:rate=25", "frequency=494:sample_rate=44100", "-ac 2", P::TvPal},
    {"AviDv", "dv.avi", "size=720x480:rate=30000/1001", "frequency=587:sample_rate=48000",
     "-ac 2 -c:v dvvideo -pix_fmt yuv411p -c:a pcm_s16le", P::TvNtsc},
    {"Mpeg1Ps", "mpeg1.mpg", "size=352x240:rate=30000/1001", "frequency=698:sample_rate=44100", "-ac 2", P::TvNtsc},
    {"Mpeg2Ps", "mpeg2.mpg", "size=544x576:rate=25", "frequency=880:sample_rate=48000",
     "-c:v mpeg2video -b:v 3M -c:a mp2 -b:a 192k", P::TvPal},
    {"VobAc3", "ac3.vob", "size=720x576:rate=25", "frequency=988:sample_rate=48000",
     "-ac 2 -c:v mpeg2video -b:v 5M -c:a ac3 -f vob", P::TvPal},
    {"Mp4HevcAac", "hevc.mp4", "size=208x120:rate=30", "frequency=370:sample_rate=44100",
     "-ac 2 -c:v libx265 -preset ultrafast -x265-params log-level=none -c:a aac", P::TvPal, "libx265"},
    // The first second at 30 pictures a second, then 10.
    {"WebmVp9OpusVariableRate", "vp9.webm", "size=176x144:rate=30", "frequency=415:sample_rate=48000",
     "-ac 2 -vf \"select='if(lt(t,1),1,not(mod(n,3)))'\" -fps_mode vfr -c:v libvpx-vp9 -deadline realtime "
     "-cpu-used 8 -c:a libopus",
     P::TvNtsc, "libvpx-vp9"},
    {"MkvAv1Flac", "av1.mkv", "size=128x96:rate=25", "frequency=466:sample_rate=32000",
     "-ac 2 -c:v libaom-av1 -usage realtime -cpu-used 8 -c:a flac", P::TvPal, "libaom-av1"},
    {"AviRawYuyvU8Mono", "yuyv.avi", "size=168x126:rate=15", "frequency=311:sample_rate=8000",
     "-ac 1 -c:v rawvideo -pix_fmt yuyv422 -c:a pcm_u8", P::TvNtsc},
    {"MovProResPcm24", "prores.mov", "size=192x108:rate=24", "frequency=277:sample_rate=48000",
     "-ac 2 -c:v prores_ks -profile:v 0 -c:a pcm_s24le", P::TvPal},
    {"Mp4H264Portrait", "portrait.mp4", "size=108x192:rate=30", "frequency=554:sample_rate=44100",
     "-ac 2 -c:v libx264 -preset ultrafast -c:a aac", P::TvNtsc, "libx264"},
    {"TsMpeg2Aac51", "surround.ts", "size=320x176:rate=24000/1001", "frequency=622:sample_rate=48000",
     "-ac 6 -c:v mpeg2video -b:v 1M -c:a aac -f mpegts", P::TvNtsc},
};

constexpr double kSeconds = 2.5;

fs::path Source(const Kind& k) {
    return convtest::MadeSource({k.file, std::string("testsrc2=") + k.picture, k.sound, kSeconds, k.codecs});
}

// "key=value" lines ffprobe prints for the entries asked for.
std::string Probe(const fs::path& file, const std::string& entries) {
    return Capture("ffprobe -v error -show_entries " + entries + " -of default=nw=1 " + Quoted(file));
}

double Duration(const fs::path& file) {
    const std::string text = Probe(file, "format=duration");
    const size_t at = text.find("duration=");
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + 9);
}

class SourceKinds : public ConversionEngineTest, public testing::WithParamInterface<Kind> {
protected:
    testsupport::ScratchFolder scratch;
};

TEST_P(SourceKinds, ConvertToEveryDiscFormat) {
    const Kind& k = GetParam();
    if (k.encoder && !HaveEncoder(k.encoder))
        GTEST_SKIP() << "FFmpeg on this machine has no " << k.encoder << " encoder";
    const fs::path source = Source(k);
    const double seconds = Duration(source);
    ASSERT_GT(seconds, 2.0);
    const bool ntsc = k.tv == P::TvNtsc;
    struct Target {
        const char* name;
        int32_t format;
        std::string video; // codec, width (DVD: 704 or 720), height
    } targets[] = {
        {"VCD", P::FormatVCD, ntsc ? "mpeg1video 352x240" : "mpeg1video 352x288"},
        {"SVCD", P::FormatSVCD, ntsc ? "mpeg2video 480x480" : "mpeg2video 480x576"},
        {"DVD", P::FormatDVD, ntsc ? "mpeg2video 720x480" : "mpeg2video 720x576"},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(std::string(k.file) + " to " + t.name);
        P p{TestConversion()};
        p.VideoFormat = t.format;
        p.TVStandard = k.tv;
        const fs::path out = ConvertOne(p, source, scratch.path() / (std::string(t.name) + ".mpg"));
        ASSERT_FALSE(out.empty());
        std::string video = Probe(out, "stream=codec_name,width,height -select_streams v");
        std::string got;
        {
            std::istringstream lines(video);
            std::string line, codec, width, height;
            while (std::getline(lines, line)) {
                if (line.rfind("codec_name=", 0) == 0)
                    codec = line.substr(11);
                else if (line.rfind("width=", 0) == 0)
                    width = line.substr(6);
                else if (line.rfind("height=", 0) == 0)
                    height = line.substr(7);
            }
            // A DVD picture is 720 or 704 wide: the narrower one where the source is.
            if (t.format == P::FormatDVD && width == "704")
                width = "720";
            got = codec + " " + width + "x" + height;
        }
        EXPECT_EQ(got, t.video);
        // Whatever the source's channels, the disc's sound is stereo.
        EXPECT_EQ(Probe(out, "stream=codec_name,channels -select_streams a"), "codec_name=mp2\nchannels=2\n");
        EXPECT_NEAR(Duration(out), seconds, 0.5);
        EXPECT_EQ(Capture("ffmpeg -nostdin -v error -i " + Quoted(out) + " -f null - 2>&1"), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SourceKinds, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

} // namespace

// A VOB cut short in the middle (as a copy broken off leaves it) converts what it holds: to VCD,
// whose outputs are cut to fit discs, it is one file that fits its disc, with no piece beside it.
class TruncatedSource : public ConversionEngineTest {
protected:
    testsupport::ScratchFolder scratch;
};

TEST_F(TruncatedSource, ATruncatedVobToVcdIsOneFileWithNoPieceBesideIt) {
    const Kind vob{"",
                   "whole.vob",
                   "size=720x576:rate=25",
                   "frequency=988:sample_rate=48000",
                   "-ac 2 -c:v mpeg2video -b:v 5M -c:a ac3 -f vob",
                   P::TvPal};
    const fs::path whole = Source(vob);
    const fs::path cut = scratch.path() / "cut.vob";
    fs::copy_file(whole, cut);
    fs::resize_file(cut, fs::file_size(whole) / 2);
    P p{TestConversion()};
    p.VideoFormat = P::FormatVCD;
    p.SetCDType(6);
    ASSERT_FALSE(ConvertOne(p, cut, scratch.path() / "cut.mpg").empty()) << "one file";
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(scratch.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"cut.mpg", "cut.vob"})) << LogText();
    EXPECT_EQ(Capture("ffmpeg -nostdin -v error -i " + Quoted(scratch.path() / "cut.mpg") + " -f null - 2>&1"), "");
}

namespace {

// Of the log entries at the level since `from`, those that contain every one of the texts.
int Entries(xLogger& log, int from, int level, std::initializer_list<std::string> texts) {
    int n = 0;
    for (int i = from; i < log.GetCount(); ++i) {
        const std::string text(log.GetAt(i).text);
        n += log.GetAt(i).level == level && std::all_of(texts.begin(), texts.end(), [&](const std::string& t) {
                 return text.find(t) != std::string::npos;
             });
    }
    return n;
}

constexpr const char* kMkvCodecs = "-c:v libx264 -preset ultrafast -c:a aac";

// A job of the file (a Linux path) into `out`, from the first disc on.
ConvertJob JobFor(const fs::path& source, const fs::path& out, RecordingListener& listener) {
    ConvertJob job;
    job.source = WindowsPathFromLinux(source.string()).c_str();
    job.destination = WindowsPathFromLinux(out.string()).c_str();
    job.listener = &listener;
    job.resetTotals = true;
    return job;
}

fs::path TenSeconds(const std::string& file, const std::string& codecs) {
    return convtest::MadeSource({file, "testsrc2=size=320x240:rate=25", "frequency=440:sample_rate=44100", 10, codecs});
}

} // namespace

// Files of each container broken off at 60 % convert the part they hold; where the container states
// the whole length (Matroska, WebM, an MP4 whose index comes first) the log says where the file ended.
TEST_F(TruncatedSource, EachContainerCutShortConvertsThePartItHolds) {
    struct Case {
        const char* file;
        const char* codecs;
        const char* encoder;
        bool statesLength;
    } cases[] = {
        {"cut.mkv", kMkvCodecs, "libx264", true},
        {"cut.webm", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -c:a libopus", "libvpx-vp9", true},
        {"cut.mp4", "-c:v libx264 -preset ultrafast -c:a aac -movflags +faststart", "libx264", true},
        // FFmpeg takes an AVI's length from the pictures it holds.
        {"cut.avi", "-c:v mpeg4 -c:a libmp3lame", "libmp3lame", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!HaveEncoder(c.encoder)) {
            std::cout << "[  SKIPPED ] " << c.file << ": FFmpeg on this machine has no " << c.encoder << " encoder\n";
            continue;
        }
        const fs::path whole = TenSeconds(std::string("whole") + fs::path(c.file).extension().string(), c.codecs);
        const fs::path cut = convtest::CutCopy(whole, fs::file_size(whole) * 6 / 10, scratch.path() / c.file);
        P p{TestConversion()};
        p.VideoFormat = P::FormatVCD;
        const int from = log.GetCount();
        const fs::path out = ConvertOne(p, cut, scratch.path() / (std::string(c.file) + ".mpg"));
        ASSERT_FALSE(out.empty());
        EXPECT_NEAR(Duration(out), 6.0, 0.7) << LogText();
        EXPECT_EQ(Capture("ffmpeg -nostdin -v error -i " + Quoted(out) + " -f null - 2>&1"), "");
        if (c.statesLength) {
            EXPECT_EQ(Entries(log, from, xLogger::LevelWarning, {c.file, "ended after", "of 10.0 s"}), 1) << LogText();
        }
    }
}

// A file broken off before its first picture is whole, or an MP4 whose index (at its end) is cut off,
// holds nothing to convert: the job fails with an error naming the file and the cause, and writes nothing.
TEST_F(TruncatedSource, NothingReadableIsAnErrorNamingTheFileAndTheCause) {
    if (!HaveEncoder("libx264"))
        GTEST_SKIP() << "FFmpeg on this machine has no libx264 encoder";
    const fs::path mkv = TenSeconds("whole.mkv", kMkvCodecs);
    const fs::path mp4 = TenSeconds("index-last.mp4", "-c:v libx264 -preset ultrafast -c:a aac");
    const std::string firstCluster = "\x1F\x43\xB6\x75";
    struct Case {
        fs::path cut;
        const char* cause;
    } cases[] = {
        {convtest::CutCopy(mkv, convtest::OffsetOf(mkv, firstCluster) + 64, scratch.path() / "first-picture-cut.mkv"),
         "holds no picture that can be read"},
        {convtest::CutCopy(mp4, fs::file_size(mp4) * 6 / 10, scratch.path() / "index-lost.mp4"), "is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut.filename().string());
        P p{TestConversion()};
        p.VideoFormat = P::FormatVCD;
        const fs::path out = scratch.path() / (c.cut.filename().string() + ".mpg");
        ConvertJob job = JobFor(c.cut, out, listener);
        listener = RecordingListener();
        const int from = log.GetCount();
        EXPECT_FALSE(RunToEnd(p, job) && !listener.failed);
        EXPECT_EQ(Entries(log, from, xLogger::LevelError, {c.cut.filename().string(), c.cause}), 1) << LogText();
        EXPECT_TRUE(listener.files.empty());
        EXPECT_FALSE(fs::exists(out));
    }
}

// The German program says in German where a cut-short file ended, and that one cut before its first
// picture holds none.
TEST_F(TruncatedSource, CutShortFilesAreReportedInGerman) {
    if (!HaveEncoder("libx264"))
        GTEST_SKIP() << "FFmpeg on this machine has no libx264 encoder";
    const fs::path mkv = TenSeconds("whole.mkv", kMkvCodecs);
    const std::string firstCluster = "\x1F\x43\xB6\x75";
    struct Case {
        fs::path cut;
        int level;
        std::string file, text;
    } cases[] = {
        {convtest::CutCopy(mkv, fs::file_size(mkv) * 6 / 10, scratch.path() / "cut.mkv"), xLogger::LevelWarning,
         "cut.mkv endete nach ", " s von 10.0 s: die Datei ist abgeschnitten"},
        {convtest::CutCopy(mkv, convtest::OffsetOf(mkv, firstCluster) + 64, scratch.path() / "no-picture.mkv"),
         xLogger::LevelError, "no-picture.mkv enthält kein lesbares Bild: ", "die Datei endet vor ihrem ersten Bild"},
    };
    const UiLanguage before = CurrentUiLanguage();
    ApplyUiLanguage(UiLanguage::German);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut.filename().string());
        P p{TestConversion()};
        p.VideoFormat = P::FormatVCD;
        ConvertJob job = JobFor(c.cut, scratch.path() / (c.cut.filename().string() + ".mpg"), listener);
        const int from = log.GetCount();
        RunToEnd(p, job);
        EXPECT_EQ(Entries(log, from, c.level, {c.file, c.text}), 1) << LogText();
    }
    ApplyUiLanguage(before);
}
