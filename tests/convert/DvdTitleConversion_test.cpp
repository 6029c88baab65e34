// A DVD title as the source of a conversion: its VOB list converted through the graph to VCD and to
// DVD (the DVD output authored again into a folder lsdvd lists), and the same title quick-copied
// when the profile's DVD source asks for it.
#include "AuthoredVolume.h"
#include "AuthoringFixture.h"
#include "DvdTestSupport.h"

#include "tests/convert/EngineLog.h"
#include "convert/ConversionGraph.h"
#include "convert/ConvertLog.h"
#include "convert/tlxCompressProfile.h"
#include "mpeg/MplexDriver.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "maker/filters/MakerClasses.h"
#include "platform/user/User.h"
#include "platform/win32/DrivePaths.h"
#include "tests/convert/ConversionEngineTest.h"
#include "tests/foundation/DiagSupport.h"
#include "tests/support/TestPaths.h"
#include "tests/convert/TestConversion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace dvdtest;

namespace {

using P = tlxCompressProfile;

class DvdTitleConversion : public ConversionEngineTest {
protected:
    void SetUp() override {
        ConversionEngineTest::SetUp();
        EngineLog().SetErrorHook([](xLogger&, const CString&) {});
        fs::create_directories(scratch.path() / "temp");
    }

    // The authored title 1 as the job's DVD source.
    ConvertJob TitleJob(const fs::path& destination, bool quickCopy) {
        const std::string vob = WindowsPathFromLinux((authoredVolume() / "VIDEO_TS" / "VTS_01_1.VOB").string());
        ConvertJob job;
        job.source = vob.c_str();
        job.destination = WindowsPathFromLinux(destination.string()).c_str();
        job.listener = &listener;
        job.tempFolder = (scratch.path() / "temp").string().c_str();
        job.resetTotals = true;
        job.dvdSource.isDVDSource = true;
        job.dvdSource.useQuickCopy = quickCopy;
        job.dvdSource.vobs.Add(vob.c_str());
        job.dvdSource.title = 1;
        job.dvdSource.pgc = 0;
        job.dvdSource.lengthinseconds = 2;
        auto track = std::make_shared<CDVDAudioSource>();
        track->type = 2;
        job.dvdSource.audioTracks.push_back(track);
        return job;
    }

    testsupport::ScratchFolder scratch;
};

TEST_F(DvdTitleConversion, TitleToVcdAndToAnAuthoredDvd) {
    struct Case {
        int32_t format;
        const char* file;
        std::string streams;
    } cases[] = {
        {P::FormatVCD, "title vcd.mpg", "mpeg1video,352,288\nmp2,44100\n"},
        {P::FormatDVD, "title dvd.mpg", "mpeg2video,720,576\nmp2,48000\n"}, // the title's width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        P p{TestConversion()};
        p.VideoFormat = c.format;
        ConvertJob job = TitleJob(scratch.path() / c.file, false);
        ASSERT_TRUE(RunToEnd(p, job)) << LogText();
        ASSERT_FALSE(listener.failed) << LogText();
        ASSERT_EQ(listener.files.size(), 1u);
        const std::string streams = Capture("ffprobe -v error -show_entries stream=codec_name,width,height,sample_rate "
                                            "-of csv=p=0 '" +
                                            listener.files[0].first + "' | sed 's/,*$//' | grep -v -e dvd_nav -e '^$'");
        EXPECT_EQ(streams, c.streams);
        // The VOB list the job's graph read is gone with the job.
        std::vector<std::string> lists;
        for (const auto& entry : fs::directory_iterator(scratch.path() / "temp"))
            if (entry.path().filename().string().rfind("DVDSrc_", 0) == 0)
                lists.push_back(entry.path().filename().string());
        EXPECT_EQ(lists, std::vector<std::string>{});
    }
    // The DVD program stream authored into a disc folder again.
    std::vector<LogLine> lines;
    mpdx::DvdAuthoringJob job;
    job.volumeDir = (scratch.path() / "disc").string();
    job.workDir = (scratch.path() / "work").string();
    fs::create_directories(job.workDir);
    mpdx::DvdJobEntry title;
    title.kind = mpdx::DvdJobEntry::kReadyProgramStream;
    title.file = listener.files.at(0).first;
    title.name = "converted";
    job.titles.push_back(title);
    mpdx::DvdMuxResult muxed;
    ASSERT_EQ(mpdx::multiplexDvd(job, muxed), mpdx::DvdOk);
    ASSERT_EQ(mpdx::authorDvd(job, muxed), mpdx::DvdOk);
    const std::string listing = Capture("lsdvd '" + job.volumeDir + "' 2>/dev/null");
    EXPECT_NE(listing.find("Title: 01, Length: 00:00:02"), std::string::npos) << listing;
}

// A title with its quick copy chosen is copied, not converted: one completion lists the copy.
TEST_F(DvdTitleConversion, QuickCopyThroughTheProfile) {
    P p{TestConversion()};
    p.VideoFormat = P::FormatDVD;
    ConvertJob job = TitleJob(scratch.path() / "quick copy.mpg", true);
    ASSERT_TRUE(RunToEnd(p, job)) << LogText();
    EXPECT_FALSE(listener.failed);
    ASSERT_EQ(listener.files.size(), 1u);
    EXPECT_EQ(listener.files[0].first, (scratch.path() / "quick copy.mpg").string());
    EXPECT_GT(fs::file_size(listener.files[0].first), 100000u);
    EXPECT_EQ(p.GetState(), P::StateIdle);
    EXPECT_NEAR(p.GetProgress(), 1.0, 1e-9);
}

} // namespace
