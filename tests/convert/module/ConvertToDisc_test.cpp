// Whole batches through the real engine and the disc archive: an MPEG-2 file, an AVI file and a DVD
// title converted to DVD and made into an image that isovfy finds clean, holding all three files,
// that lsdvd reads; two files converted to VCD for a burn to a pseudo-drive; and a batch cancelled
// while it encodes.
#include "ModuleTestSupport.h"

#include "DvdTestSupport.h"

#include "convert/DvdTitleSelection.h"
#include "mpeg/MplexDriver.h"
#include "tests/support/TestPaths.h"

#include "platform/maker/MakerClasses.h"
#include "platform/win32/DrivePaths.h"

#include <filesystem>
#include <regex>

using namespace convmodtest;

namespace {

namespace fs = std::filesystem;

// Runs the command through the shell and returns standard output and error as one text, so a
// tool's complaints show up in the message of a failed check. If popen fails, the result is empty
// and *status is not written.
std::string Capture(const std::string& command, int* status = nullptr) {
    std::string out;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        // A pipe may deliver fewer bytes than asked for, so only a count of 0 ends the loop, and
        // exactly n bytes are appended each time.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        // pclose gives the wait status, not the bare exit code: a tool that exits with 1 yields
        // 256 here. Comparing with 0 is valid as it stands; other values need WEXITSTATUS.
        const int s = pclose(p);
        if (status)
            *status = s;
    }
    return out;
}

class ConvertToDisc : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        tlx::maker::RegisterMakerClasses();
        mpdx::setMplexHelperPath(TLX_MPLEX_HELPER);
        SetConversionGraphFactory(FilterGraphConversionFactory());
        module = std::make_unique<tlxConvertModule>();
        Answering(*module);
        const fs::path volume = dvdtest::referenceSet(dvdtest::Reference::Pal);
        // volume is captured by value because it is a local of SetUp and the selection runs later,
        // when a test sends command 1223. quickCopy is read through this at that moment, so a test
        // has to set it before adding the title.
        module->services.selectDvdTitle = [volume, this](CDVDSource& source, CString& chosen,
                                                         std::vector<CString>& vobs, int) {
            chosen = WindowsPathFromLinux((volume / "VIDEO_TS").string()).c_str();
            source.title = 1;
            source.lengthinseconds = 3;
            source.useQuickCopy = quickCopy;
            auto audio = std::make_shared<CDVDAudioSource>();
            audio->displayname = "English";
            source.audioTracks.push_back(audio);
            vobs.clear();
            for (const std::string& vob : dvdtitles::TitleVobs(std::string(chosen), 1))
                vobs.push_back(vob.c_str());
            return 0;
        };
    }
    void TearDown() override {
        module.reset();
        ModuleTest::TearDown();
    }
    void Command(UINT id) { module->OnCmdMsg(id, 0, nullptr, nullptr); }
    // The three sources of the batch.
    void AddSources() {
        CStringArray files;
        files.Add(Mpeg2File().c_str());
        files.Add(AviFile().c_str());
        // An ASSERT in this void helper leaves only the helper; the calling test goes on and has
        // to find the missing tracks through its own checks.
        ASSERT_EQ(module->AddFiles(&files, false), 1);
        Command(1223);
        ASSERT_EQ(module->Tracks().GetCount(), 3);
    }
    // True means only that the run ended in time, not that it succeeded, so callers check the
    // results and the log as well. False covers both a refused start and a timeout; a batch that
    // times out is not stopped here.
    bool RunBatch(int seconds = 600) {
        if (!module->Start())
            return false;
        return PumpUntil([&] { return !module->Running(); }, std::chrono::seconds(seconds));
    }
    // The extension includes its dot and is compared case-sensitively. A missing Images folder
    // gives an empty list, so a test may ask before anything was made.
    std::vector<fs::path> Images(const char* extension) {
        std::vector<fs::path> found;
        const std::string dir = LinuxPath(folder + "\\Images");
        if (fs::exists(dir))
            for (const auto& e : fs::directory_iterator(dir))
                if (e.path().extension() == extension)
                    found.push_back(e.path());
        return found;
    }
    // Reading begins at firstEntry, so errors logged before that point do not count against this
    // test.
    std::string Errors() {
        std::string all;
        xLogger& log = GetAppLog();
        for (int i = firstEntry; i < log.GetCount(); ++i)
            if (log.GetAt(i).level == xLogger::LevelError)
                all += std::string(log.GetAt(i).text) + "\n";
        return all;
    }
    std::unique_ptr<tlxConvertModule> module;
    bool quickCopy = true;
};

TEST_F(ConvertToDisc, ThreeSourcesBecomeOneCleanDvdImageHoldingAllOfThem) {
    Command(1902);
    AddSources();
    Command(1149);
    ASSERT_TRUE(RunBatch()) << Errors();
    EXPECT_EQ(module->Results().size(), 3u) << Errors();
    const auto images = Images(".iso");
    ASSERT_EQ(images.size(), 1u) << Errors();
    EXPECT_NE(images[0].filename().string().find("image_"), std::string::npos);
    // -1 stays in place if isovfy could not be started through popen, so the check for 0 cannot
    // pass by accident.
    int status = -1;
    const std::string verified = Capture("isovfy '" + images[0].string() + "'", &status);
    EXPECT_EQ(status, 0) << verified;
    EXPECT_NE(verified.find("No errors found"), std::string::npos) << verified;
    // Every produced file is on the disc: the title set's video file holds all three.
    uintmax_t produced = 0;
    for (const auto& r : module->Results())
        produced += fs::file_size(LinuxPath(std::string(r.first.file.GetPath())));
    const std::string listing = Capture("7z l '" + images[0].string() + "'");
    // The first group takes the size column: "1048576  1048576  VIDEO_TS/VTS_01_1.VOB" gives
    // 1048576. m points into listing, which therefore has to outlive it.
    const std::regex vob(R"((\d+)\s+\d+\s+VIDEO_TS/VTS_01_1\.VOB)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(listing, m, vob)) << listing;
    // The sizes must agree to the byte; a source left out of the title set would make the VOB
    // smaller than the sum.
    EXPECT_EQ(std::stoull(m[1].str()), produced) << listing;
    // What a player's library reads of the disc.
    const auto titles = dvdtest::lsdvd(images[0]);
    ASSERT_FALSE(titles.empty()) << Capture("lsdvd '" + images[0].string() + "'");
    EXPECT_EQ(titles[0].format, "PAL");
    EXPECT_EQ(Errors(), "");
}

TEST_F(ConvertToDisc, FilesToVcdForABurnToAPseudoDrive) {
    const std::string drive = LinuxPath(folder) + "/pseudo disc.img";
    GetOptions().m_Burner = ("stdio:" + drive).c_str();
    Command(1900);
    CStringArray files;
    files.Add(Mpeg2File().c_str());
    files.Add(AviFile().c_str());
    ASSERT_EQ(module->AddFiles(&files, false), 1);
    Command(1150);
    ASSERT_TRUE(RunBatch()) << Errors();
    EXPECT_EQ(module->Results().size(), 2u) << Errors();
    // The image is made as a cue sheet and its track file.
    const auto bins = Images(".bin");
    ASSERT_EQ(bins.size(), 1u) << Errors();
    // 2352 bytes is a raw CD sector and 75 sectors make a second, so the track file must hold more
    // than 176,400 bytes.
    EXPECT_GT(fs::file_size(bins[0]), 2352u * 75);
    EXPECT_EQ(Images(".cue").size(), 1u);
    // A pseudo-drive cannot take a cue sheet: the burn is refused and said, the page is idle.
    EXPECT_NE(Errors().find("Error creating disk image."), std::string::npos) << Errors();
    // Passes when the file was never made and also when it was made but stayed empty.
    EXPECT_FALSE(fs::exists(drive) && fs::file_size(drive) > 0);
    EXPECT_FALSE(module->Running());
}

TEST_F(ConvertToDisc, CancelWhileEncodingClaimsNothing) {
    Command(1900);
    CStringArray files;
    files.Add(Mpeg2File().c_str());
    files.Add(AviFile().c_str());
    module->AddFiles(&files, false);
    Command(1149);
    ASSERT_TRUE(module->Start());
    // The wait also ends if the batch stops by itself, so that an early failure shows at the next
    // check instead of using up the 120 seconds.
    ASSERT_TRUE(PumpUntil([&] { return module->Profile().GetPosition() > 0 || !module->Running(); }, std::chrono::seconds(120)));
    ASSERT_TRUE(module->Running()) << "the first file is still being encoded";
    // The answer is set before the command, because the question comes up while the command is
    // being handled.
    answers = {IDYES};
    Command(2304);
    EXPECT_FALSE(module->Running());
    // Messages posted before the stop are delivered now; none of them may start the batch again or
    // add a result.
    PumpFor(300);
    EXPECT_FALSE(module->Running());
    EXPECT_TRUE(module->Results().empty());
    EXPECT_TRUE(Images(".bin").empty());
    EXPECT_EQ(Ask(module.get(), 1172).text, "");
}

} // namespace
