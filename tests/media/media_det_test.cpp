// The media detector's wrapper on files FFmpeg makes: streams, audio, the video's size and frame
// rate as ffprobe reports them; the audio or video stream found stays current; a file that does
// not open answers 0, false and (0, 0).
#include "media/des/xMediaDet.h"

#include "tests/platform/dshow/filters/MediaFiles.h"

#include "platform/dshow/MediaType.h"

#include <algorithm>
#include <sstream>

namespace {

class MediaDetector : public media::MediaGraphTest {};

// ffprobe's "width,height,rate" of the first video stream; empty without one.
std::vector<double> ProbeVideo(const std::string& file) {
    media::RunResult r = media::Run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                     "stream=width,height,r_frame_rate", "-of", "csv=p=0", file});
    std::vector<double> values;
    std::istringstream in(r.out);
    std::string w, h, rate;
    if (std::getline(in, w, ',') && std::getline(in, h, ',') && std::getline(in, rate)) {
        size_t slash = rate.find('/');
        values = {std::stod(w), std::stod(h), std::stod(rate.substr(0, slash)) / std::stod(rate.substr(slash + 1))};
    }
    return values;
}

long ProbeStreamCount(const std::string& file) {
    media::RunResult r =
        media::Run({"ffprobe", "-v", "error", "-show_entries", "stream=index", "-of", "csv=p=0", file});
    std::istringstream lines(r.out);
    long n = 0;
    for (std::string line; std::getline(lines, line);)
        n += !line.empty();
    return n;
}

TEST_F(MediaDetector, AgreesWithFFprobe) {
    for (const char* name : {"mpeg2", "dvd", "mjpeg", "dv", "windows media", "tone", "mpeg4"}) {
        SCOPED_TRACE(name);
        const media::Format& format = media::FormatNamed(name);
        const std::string file = media::MakeFile(format);
        DES::xMediaDet det(file.c_str());
        EXPECT_EQ(det.GetStreamCount(), ProbeStreamCount(file));
        ASSERT_EQ(det.HasAudio(), format.audio);
        AM_MEDIA_TYPE mt{};
        ASSERT_TRUE(det.GetStreamMediaType(&mt)); // the audio stream stays current
        EXPECT_TRUE(mt.majortype == (format.audio ? MEDIATYPE_Audio : MEDIATYPE_Video));
        FreeMediaType(mt);
        const std::vector<double> video = ProbeVideo(file);
        const SIZE size = det.GetVideoSize();
        if (video.empty()) {
            EXPECT_EQ(size.cx, 0);
            EXPECT_EQ(size.cy, 0);
            continue;
        }
        EXPECT_EQ(size.cx, video[0]);
        EXPECT_EQ(size.cy, video[1]);
        EXPECT_NEAR(det.GetFrameRate(), video[2], 0.01); // of the video stream, now current
    }
}

TEST_F(MediaDetector, AFileThatDoesNotOpenAnswersNothing) {
    DES::xMediaDet det((TempPath("none") + "/missing.avi").c_str());
    EXPECT_EQ(det.GetStreamCount(), 0);
    EXPECT_FALSE(det.SetCurrentStream(0));
    EXPECT_FALSE(det.HasAudio());
    AM_MEDIA_TYPE mt{};
    EXPECT_FALSE(det.GetStreamMediaType(&mt));
    EXPECT_EQ(det.GetFrameRate(), 0);
    EXPECT_EQ(det.GetVideoSize().cx, 0);
}

} // namespace
