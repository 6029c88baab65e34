// A DVD title in the batch: added through the title selection (names, VOB list, probed in place),
// copied as it is by the quick copy with the page's progress counted in bytes, and cancelled while it
// copies with the page left idle and nothing claimed.
#include "ModuleTestSupport.h"

#include "DvdTestSupport.h"

#include "convert/DvdTitleSelection.h"
#include "maker/filters/MakerClasses.h"

#include "platform/win32/DrivePaths.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace convmodtest;

namespace {

namespace fs = std::filesystem;

class ConvertDvdTitle : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        maker::filters::RegisterMakerClasses(); // the title's source, as the program has it
        // The reference disc: title 1 of three seconds with an AC-3 and an MPEG audio track.
        volume = dvdtest::referenceSet(dvdtest::Reference::Pal);
        module->services.selectDvdTitle = [this](CDVDSource& source, CString& chosen, std::vector<CString>& vobs, int) {
            chosen = WindowsPathFromLinux((volume / "VIDEO_TS").string()).c_str();
            source.title = 1;
            source.pgc = 0;
            source.lengthinseconds = 3;
            source.useQuickCopy = quickCopy;
            auto audio = std::make_shared<CDVDAudioSource>();
            audio->streamindex = 0;
            audio->displayname = "English AC3";
            if (germanSoundOnly) { // the disc's MPEG sound track chosen alone (its packets carry id 0xC0)
                audio->streamindex = 0;
                audio->type = 2;
                audio->displayname = "Deutsch MPEG";
            }
            source.audioTracks.push_back(audio);
            if (twoSoundTracks) { // as the title selection makes it for a title with two sound tracks
                auto second = std::make_shared<CDVDAudioSource>(*audio);
                second->streamindex = 1;
                second->displayname = "Deutsch MPEG";
                source.audioTracks.push_back(second);
                source.useAudioTempFile = true;
            }
            vobs.clear();
            for (const std::string& vob : dvdtitles::TitleVobs(WindowsPathFromLinux((volume / "VIDEO_TS").string()), 1))
                vobs.push_back(vob.c_str());
            return 0;
        };
        Command(1902);
    }
    // The VOB list files in the temporary folder.
    std::vector<std::string> Lists() const {
        std::vector<std::string> lists;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(LinuxPath(folder + "\\Temp"), ec))
            if (entry.path().filename().string().rfind("DVDSrc_", 0) == 0)
                lists.push_back(entry.path().filename().string());
        return lists;
    }
    fs::path volume;
    bool quickCopy = true, twoSoundTracks = false, germanSoundOnly = false;
};

TEST_F(ConvertDvdTitle, ATitleIsAddedNamedAfterItsFolderAndCopiedAsItIs) {
    Command(1223);
    ASSERT_EQ(module->Tracks().GetCount(), 1);
    tlxConvertTrack& title = module->Tracks().GetAt(0);
    const std::string parent = volume.filename().string();
    EXPECT_EQ(std::string(title.source.shortname), "DVD_in_" + parent);
    EXPECT_EQ(std::string(title.destName), "DVD_in_" + parent);
    // The user sees the folder in the form they know it by.
    EXPECT_EQ(std::string(title.source.displayname), "VIDEO_TS in " + volume.string());
    EXPECT_TRUE(title.source.isDVDSource);
    EXPECT_EQ(title.source.vobs.GetSize(), 1);
    // Probed in place: its picture and length, and the thumbnails the list draws.
    EXPECT_EQ(title.width, 720);
    EXPECT_EQ(title.length, 30000000);
    EXPECT_NE(title.smallThumbnail->Bits(), nullptr);
    EXPECT_EQ(std::string(title.GetDisplayText(0)), "VIDEO_TS in " + volume.string());
    const std::vector<std::string> lists = Lists();
    EXPECT_EQ(lists.size(), 1u);

    // Added again: the same element, its VOB list that of the new choice, the list written before gone.
    Command(1223);
    ASSERT_EQ(module->Tracks().GetCount(), 1);
    EXPECT_EQ(module->Tracks().GetAt(0).source.vobs.GetSize(), 1);
    EXPECT_EQ(Lists().size(), 1u);
    EXPECT_NE(Lists(), lists);

    ASSERT_TRUE(module->Start());
    ASSERT_TRUE(PumpUntil([&] { return !module->Running(); }, std::chrono::minutes(2)));
    ASSERT_EQ(module->Results().size(), 1u);
    std::string copied;
    ASSERT_TRUE(LinuxPathFromWindows(module->Results()[0].first.file.GetPath(), copied));
    EXPECT_EQ(copied, LinuxPath(folder + "\\Movies\\DVD\\DVD_in_" + parent + ".mpg"));
    const auto bytes = testsupport::readBytes(copied);
    ASSERT_GT(bytes.size(), 2048u * 10);
    EXPECT_EQ(bytes[3], 0xBA) << "a program stream";
    EXPECT_EQ(module->Tracks().GetAt(0).estimatedSize, int64_t(bytes.size())) << "the estimate is what the copy wrote";

    // Copied again without "Always Overwrite Existing Files": the user is asked first; Cancel keeps
    // the earlier output, OK replaces it.
    options.overwriteFiles = false;
    std::ofstream(copied, std::ios::binary | std::ios::trunc) << "kept";
    asked.clear();
    answers = {IDCANCEL};
    module->Start();
    ASSERT_TRUE(PumpUntil([&] { return !module->Running(); }, std::chrono::minutes(2)));
    ASSERT_EQ(asked.size(), 1u) << "the question was asked, in the module's own box";
    EXPECT_NE(asked[0].find("DVD_in_" + parent + ".mpg"), std::string::npos) << asked[0];
    EXPECT_TRUE(module->Results().empty());
    EXPECT_EQ(testsupport::readBytes(copied).size(), 4u) << "Cancel keeps the earlier output";
    answers = {IDOK};
    ASSERT_TRUE(module->Start());
    ASSERT_TRUE(PumpUntil([&] { return !module->Running(); }, std::chrono::minutes(2)));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(module->Results().size(), 1u);
    EXPECT_EQ(testsupport::readBytes(copied), bytes) << "OK replaces it";

    // The title's list stays while the title is in the list and goes with it.
    EXPECT_EQ(Lists().size(), 1u);
    module->Tracks().RemoveAll();
    EXPECT_EQ(Lists(), std::vector<std::string>{});
}

// The copy of a title with two sound tracks holds both: it is the result, and no sound run follows it.
// The list's Format column shows the sound track the user chose, not the first of the disc.
TEST_F(ConvertDvdTitle, TheFormatColumnShowsTheChosenSoundTrack) {
    const struct {
        bool germanOnly;
        const char* format;
    } cases[] = {{false, "DOLBY_AC3"}, {true, "MPEG1AudioPayload"}};
    for (const auto& c : cases) {
        germanSoundOnly = c.germanOnly;
        Command(1223);
        ASSERT_EQ(module->Tracks().GetCount(), 1);
        const tlxConvertTrack& title = module->Tracks().GetAt(0);
        EXPECT_EQ(std::string(TrimmedSubtypeName(title.audio.type.subtype)), c.format) << c.germanOnly;
        module->Tracks().RemoveAll();
    }
}

TEST_F(ConvertDvdTitle, AQuickCopyOfATitleWithTwoSoundTracksIsTheWholeRun) {
    twoSoundTracks = true;
    Command(1223);
    ASSERT_EQ(module->Tracks().GetCount(), 1);
    ASSERT_TRUE(module->Tracks().GetAt(0).source.useAudioTempFile);
    ASSERT_TRUE(module->Start());
    ASSERT_TRUE(PumpUntil([&] { return !module->Running(); }, std::chrono::minutes(2)));
    EXPECT_TRUE(errorBoxes.empty()) << errorBoxes.front();
    EXPECT_TRUE(profile->jobs.empty()) << "nothing is encoded: " << profile->jobs.front().source;
    ASSERT_EQ(module->Results().size(), 1u);
    std::string copied;
    ASSERT_TRUE(LinuxPathFromWindows(module->Results()[0].first.file.GetPath(), copied));
    std::string streams;
    if (FILE* probe =
            popen(("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" + copied + "'").c_str(), "r")) {
        char line[64];
        while (fgets(line, sizeof line, probe))
            streams += line;
        pclose(probe);
    }
    size_t audio = 0;
    for (size_t at = streams.find("audio"); at != std::string::npos; at = streams.find("audio", at + 1))
        ++audio;
    EXPECT_EQ(audio, 2u) << streams;
}

TEST_F(ConvertDvdTitle, CopyProgressCountsBytesAndCancelLeavesThePageIdle) {
    Command(1223);
    AddFile(Mpeg2File()); // a second track of the same length share
    ASSERT_TRUE(module->Start());
    ASSERT_TRUE(module->Running());
    // The copy counts bytes: half of the title's bytes is half of the title, whatever its length.
    tlxCompressProfile& p = module->Profile();
    p.SetTotal(40000000);
    p.ExpectFirstSample();
    p.OnGrabberSample(true, 0, 2048);
    p.OnGrabberSample(true, 20000000, 2048);
    EXPECT_EQ(module->TrackPercent(), 50);
    const double share = 3.0 / module->TotalLength();
    EXPECT_NEAR(module->OverallPercent(), 50 * share, 2);
    EXPECT_EQ(Ask(module.get(), 2301).text, "50%");

    answers = {IDYES};
    Command(2304);
    EXPECT_FALSE(module->Running());
    // The copy's own end, posted before it stopped, changes nothing.
    testsupport::PumpFor(std::chrono::seconds(1));
    EXPECT_FALSE(module->Running());
    EXPECT_TRUE(module->Results().empty());
    EXPECT_EQ(Ask(module.get(), 1172).text, "");
    EXPECT_EQ(Ask(module.get(), 1081).enabled, 1);
}

} // namespace
