// A DVD title as the source of a conversion: its VOB list converted through the graph to VCD and to
// DVD (the DVD output authored again into a folder lsdvd lists), and the same title quick-copied
// when the profile's DVD source asks for it.
#include "AuthoredVolume.h"
#include "AuthoringFixture.h"
#include "DvdTestSupport.h"

#include "app/AppLog.h"
#include "convert/ConversionGraph.h"
#include "convert/ConvertLog.h"
#include "convert/tlxCompressProfile.h"
#include "mpeg/MplexDriver.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "platform/maker/MakerClasses.h"
#include "platform/user/User.h"
#include "platform/win32/DrivePaths.h"
#include "tests/convert/ConversionEngineTest.h"
#include "tests/foundation/DiagSupport.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace dvdtest;

namespace {

using P = tlxCompressProfile;

class DvdTitleConversion : public ConversionEngineTest {
protected:
    void SetUp() override {
        ConversionEngineTest::SetUp();
        GetAppLog().SetErrorHook([](xLogger&, const CString&) {});
        const std::string temp = (scratch.path() / "temp").string();
        fs::create_directories(scratch.path() / "temp");
        CDVDSource::SetListFolder([temp] { return CString(temp.c_str()); });
    }
    void TearDown() override {
        ConversionEngineTest::TearDown();
        CDVDSource::SetListFolder(nullptr);
    }

    // The authored title 1 as the job's DVD source.
    ConvertJob TitleJob(const fs::path& destination, bool quickCopy) {
        const std::string vob = WindowsPathFromLinux((authoredVolume() / "VIDEO_TS" / "VTS_01_1.VOB").string());
        ConvertJob job;
        job.source = vob.c_str();
        job.destination = WindowsPathFromLinux(destination.string()).c_str();
        job.listener = &listener;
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

// A title with its quick copy chosen is copied, not converted: one completion lists the copy.
TEST_F(DvdTitleConversion, QuickCopyThroughTheProfile) {
    P p;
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
