// Pictures of dense, fast-changing detail (heavy grain, noise) converted to each disc format: the
// video keeps the format's peak rate and buffer (a player's buffer filled at that rate never runs
// dry), and the multiplexer takes every picture in time.
#include "convert/tlxCompressProfile.h"

#include "foundation/LogReceiver.h"
#include "platform/win32/DrivePaths.h"
#include "tests/convert/ConversionEngineTest.h"
#include "tests/support/TestMedia.h"
#include "tests/convert/TestConversion.h"

#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using P = tlxCompressProfile;

std::string Quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Three seconds of new random grey noise in every picture, as MJPEG in an AVI file, with a tone.
fs::path NoiseSource() {
    const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i "
                             "nullsrc=size=352x288:rate=25,geq=lum='random(1)*255':cb=128:cr=128 -f lavfi -i "
                             "sine=frequency=440:sample_rate=48000 -t 3 -c:v mjpeg -q:v 6 -c:a pcm_s16le ";
    return testsupport::cachedMedia(
               make + "noise.avi",
               [&](const fs::path& work) { testsupport::runTool({"ffmpeg"}, make + Quoted(work / "noise.avi")); }) /
           "noise.avi";
}

// The size in bits of each picture of a video elementary stream, in stream order.
std::vector<double> PictureBits(const fs::path& stream) {
    std::istringstream lines(Capture("ffprobe -v error -show_entries packet=size -of csv=p=0 " + Quoted(stream)));
    std::vector<double> bits;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            bits.push_back(std::stod(line) * 8);
    return bits;
}

// The most bits any second of pictures takes.
double PeakSecond(const std::vector<double>& bits, int perSecond) {
    double window = 0, peak = 0;
    for (size_t i = 0; i < bits.size(); ++i) {
        window += bits[i];
        if (i >= size_t(perSecond))
            window -= bits[i - perSecond];
        peak = std::max(peak, window);
    }
    return peak;
}

// The first picture a player's buffer of `bufferBits`, full at the start and filled at `rate`, has
// not wholly received when it is due; -1 when every picture is there in time.
int FirstLatePicture(const std::vector<double>& bits, double rate, double bufferBits, int perSecond) {
    double fullness = bufferBits;
    for (size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] > fullness)
            return int(i);
        fullness = std::min(bufferBits, fullness - bits[i] + rate / perSecond);
    }
    return -1;
}

class BusyPictures : public ConversionEngineTest {};

TEST_F(BusyPictures, KeepTheFormatsPeakRateAndMultiplexCleanly) {
    const fs::path source = NoiseSource();
    struct Case {
        const char* name;
        int32_t format;
        double peakRate, bufferBits; // the format's video limits
    } cases[] = {
        {"VCD", P::FormatVCD, 1150000, 40 * 1024 * 8},
        {"SVCD", P::FormatSVCD, 2600000, 224 * 1024 * 8},
        {"DVD", P::FormatDVD, 9800000, 224 * 1024 * 8},
    };
    testsupport::ScratchFolder scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P p{TestConversion()};
        p.VideoFormat = c.format;
        ConvertJob job;
        job.source = WindowsPathFromLinux(source.string()).c_str();
        job.destination = WindowsPathFromLinux((scratch.path() / (std::string(c.name) + ".mpg")).string()).c_str();
        job.listener = &listener;
        job.resetTotals = true;
        job.deleteTempFiles = false; // the video stream is measured
        xLogger muxLog;
        muxLog.SetErrorHook([](xLogger&, const CString&) {});
        std::optional<ScopedLogReceiver> receiver(std::in_place, muxLog);
        const bool ran = RunToEnd(p, job);
        receiver.reset();
        const std::string mux = ::LogText(muxLog);
        ASSERT_TRUE(ran) << LogText();
        ASSERT_FALSE(listener.failed) << LogText() << mux;
        EXPECT_EQ(mux.find("too late"), std::string::npos) << mux;
        EXPECT_EQ(mux.find("under-run"), std::string::npos) << mux;

        std::string video;
        ASSERT_TRUE(LinuxPathFromWindows(p.Run()->videoFile.GetPath(), video));
        const std::vector<double> bits = PictureBits(video);
        ASSERT_GE(bits.size(), 70u);
        const double peak = PeakSecond(bits, 25);
        std::printf("%s: busy pictures peak at %.0f bit/s in a second; the format's limit is %.0f bit/s "
                    "with a buffer of %.0f bits\n",
                    c.name, peak, c.peakRate, c.bufferBits);
        EXPECT_LE(peak, c.peakRate + c.bufferBits);
        EXPECT_EQ(FirstLatePicture(bits, c.peakRate, c.bufferBits, 25), -1);
    }
}

} // namespace
