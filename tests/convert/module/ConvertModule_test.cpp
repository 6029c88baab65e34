// The conversion module's page: its commands with and without tracks, the post-action choice, adding
// files (twice, with a bad one among them, clearing), the totals and disc count with the media-size
// error said once, both stored forms, and a DV capture through the capture program fed from a DV
// stream on its standard input.
#include "maker/libraries/DvCapture.h"
#include "ModuleTestSupport.h"

#include "foundation/xArchive.h"
#include "tests/platform/comctl/DialogScript.h"

#include "platform/comctl/CommCtrl.h"
#include "tests/support/TestPaths.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <utility>

using namespace convmodtest;

namespace {

class ConvertModule : public BatchTest {
protected:
    // The module's keyed form, ready to be read by another module.
    std::unique_ptr<xArchive> StoredKeyed() {
        std::unique_ptr<xArchive> keyed(xArchive::Open(nullptr));
        keyed->SetStoring(1);
        module->Serialize(keyed.get());
        keyed->SetStoring(0);
        return keyed;
    }
};

TEST_F(ConvertModule, CommandsFollowTheList) {
    struct Case {
        UINT id;
        int enabledEmpty, enabledFilled;
    } cases[] = {
        {1, 0, 0},   {2, 1, 1},    {1081, 0, 1}, {2258, 0, 1}, {2304, 0, 0},
        {310, 1, 1}, {1223, 1, 1}, {1504, 1, 1}, {2306, 1, 1}, {2321, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(module.get(), c.id).enabled, c.enabledEmpty) << c.id;
    // With no tracks the totals are nothing.
    EXPECT_EQ(Ask(module.get(), 1251).text, "00:00:00");
    EXPECT_EQ(Ask(module.get(), 1261).text, "0");
    EXPECT_EQ(Ask(module.get(), 2300).text, "");
    EXPECT_EQ(Ask(module.get(), 1172).text, "");

    AddFile(Mpeg2File());
    AddFile(Mpeg2File()); // the same file twice: two elements under one key
    ASSERT_EQ(module->Tracks().GetCount(), 2);
    EXPECT_EQ(std::string(module->Tracks().GetKeyAt(0).GetPath()), std::string(module->Tracks().GetKeyAt(1).GetPath()));
    for (const Case& c : cases)
        EXPECT_EQ(Ask(module.get(), c.id).enabled, c.enabledFilled) << c.id;
    EXPECT_EQ(Ask(module.get(), 2258).checked, 0);
    EXPECT_NEAR(module->TotalLength(), 4.0, 0.4);
    EXPECT_EQ(Ask(module.get(), 1251).text, "00:00:04");
    // The second track starts where the first ends.
    EXPECT_EQ(module->Tracks().GetAt(1).start, module->Tracks().GetAt(0).length);

    // Delete removes the selected track.
    module->Tracks().Select(0, true, 0);
    Command(1081);
    EXPECT_EQ(module->Tracks().GetCount(), 1);
}

// A record the program left a service out of is refused, naming the service, instead of becoming a
// module on which that part silently does nothing.
TEST_F(ConvertModule, ARecordWithoutAServiceIsRefused) {
    const std::pair<const char*, std::function<void(ConvertModuleServices&)>> drops[] = {
        {"options", [](ConvertModuleServices& s) { s.options = nullptr; }},
        {"editTrack", [](ConvertModuleServices& s) { s.editTrack = nullptr; }},
        {"archive", [](ConvertModuleServices& s) { s.archive = nullptr; }},
        {"skinCommand", [](ConvertModuleServices& s) { s.skinCommand = nullptr; }},
        {"backgroundDrawing", [](ConvertModuleServices& s) { s.conversion.backgroundDrawing = nullptr; }},
    };
    for (const auto& [name, drop] : drops) {
        ConvertModuleServices services = Program();
        drop(services);
        try {
            tlxConvertModule refused(services);
            ADD_FAILURE() << "made without " << name;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + name + "\""), std::string::npos) << e.what();
        }
    }
}

// "Encoding Options" runs the encoding-options dialog on the module's profile; OK takes what it changed.
TEST_F(ConvertModule, EncodingOptionsEditTheModulesProfile) {
    InitCommonControls();
    std::string caption;
    tlx::test::DialogScript script({[&](HWND dlg) { caption = tlx::test::TextOf(dlg); },
                                    [](HWND dlg) {
                                        HWND general = GetDlgItem(dlg, 1921); // the general page
                                        HWND format = GetDlgItem(general, 1141);
                                        SendMessage(format, CB_SETCURSEL, 3, 0); // AVI
                                        SendMessage(general, WM_COMMAND, MAKEWPARAM(1141, CBN_SELENDOK),
                                                    LPARAM(format));
                                    },
                                    tlx::test::Press(IDOK)});
    Command(2306);
    EXPECT_EQ(caption, "Set Encoding Format");
    EXPECT_EQ(module->Profile().VideoFormat, tlxCompressProfile::FormatAVI);
}

TEST_F(ConvertModule, PostActionsAreRadioButtonsAndOnlyStreamsOnlyKeepsStreams) {
    const UINT actions[] = {1155, 1149, 1150, 1509};
    for (UINT chosen : {1509u, 1149u, 1150u, 1155u, 1509u, 1155u}) {
        Command(chosen);
        for (UINT id : actions)
            EXPECT_EQ(Ask(module.get(), id).checked, id == chosen ? 1 : 0) << chosen << " " << id;
    }
    // The chosen action reaches the job, also when it was read from the stored form.
    AddFile(Mpeg2File());
    Command(1509);
    std::unique_ptr<xArchive> keyed = StoredKeyed();
    Command(1155);
    module->Serialize(keyed.get());
    ASSERT_TRUE(module->Start());
    ASSERT_EQ(profile->jobs.size(), 1u);
    EXPECT_TRUE(profile->jobs[0].streamsOnly);
}

TEST_F(ConvertModule, AddingFilesGoesOnPastOneThatCannotBeRead) {
    const std::string bad = folder + "\\broken.mpg";
    std::ofstream(LinuxPath(bad)) << "";
    CStringArray paths;
    paths.Add(Mpeg2File().c_str());
    paths.Add(bad.c_str());
    paths.Add(AviFile().c_str());
    EXPECT_EQ(module->AddFiles(&paths, false), 1);
    EXPECT_EQ(module->Tracks().GetCount(), 2);
    // One error, naming the file and why; the track's own note follows only in the log.
    EXPECT_EQ(Logged("broken.mpg cannot be read.", xLogger::LevelError), 1);
    EXPECT_EQ(Logged("Could not add track.", xLogger::LevelError), 0);
    // The list's elements carry their small pictures and estimates.
    EXPECT_NE(module->Tracks().GetAt(1).smallThumbnail->Bits(), nullptr);
    EXPECT_GT(module->TotalSize(), 0);
    // Clearing with no paths empties the list and answers 0.
    CStringArray none;
    EXPECT_EQ(module->AddFiles(&none, true), 0);
    EXPECT_EQ(module->Tracks().GetCount(), 0);
    EXPECT_EQ(module->TotalSize(), 0);
    // The open dialog's choice, when no paths are given.
    module->services.chooseFiles = [] { return std::vector<CString>{AviFile().c_str()}; };
    Command(1216);
    EXPECT_EQ(module->Tracks().GetCount(), 1);
}

TEST_F(ConvertModule, DiscCountAndAMediaSizeOfZeroSaidOnce) {
    tlxCompressProfile& p = module->Profile();
    p.VideoFormat = tlxCompressProfile::FormatVCD;
    p.SetCDType(6); // 358,000 sectors of 2324 bytes
    ASSERT_EQ(p.GetMediaSize(), 831992000);
    // Bytes per second the estimate takes for VCD; lengths chosen around 750 and 850 million bytes.
    const double rate = (p.GetBitrate(false) + p.GetBitrate(true)) / 8.0;
    struct Case {
        double bytes;
        const char* discs;
    } cases[] = {{750000000, "1"}, {850000000, "2"}};
    for (const Case& c : cases) {
        module->Tracks().RemoveAll();
        tlxConvertTrack& t = module->Tracks()["Z:\\a.mpg"];
        t.length = int64_t(c.bytes / rate) * 10000000;
        module->RecomputeTotals();
        EXPECT_NEAR(double(module->TotalSize()), c.bytes, rate * 2);
        EXPECT_EQ(Ask(module.get(), 1261).text, c.discs);
    }
    p.mediaSize = 0;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Ask(module.get(), 1261).text, "") << "the count keeps its text";
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(Logged("CD Size = 0", xLogger::LevelError), 1);
    p.SetCDType(6);
    Ask(module.get(), 1261);
    p.mediaSize = 0;
    Ask(module.get(), 1261);
    EXPECT_EQ(asked.size(), 2u) << "said again once the size was known in between";
}

// A format's button takes the format with its usual medium, in one step: the discs of a fitted batch
// are worked out once, on that medium, not first on the medium chosen before.
TEST_F(ConvertModule, AFormatButtonChoosesTheFormatWithItsMedium) {
    const struct {
        UINT id;
        int32_t format, cdType;
        int64_t mediaSize;
        const char* logged;
    } cases[] = {
        {1900, 50, 6, 358000LL * 2324, "VCD"},   {1901, 82, 6, 358000LL * 2324, "SVCD"},
        {1902, 83, 14, 2350000LL * 2048, "DVD"}, {1903, 128, 6, 358000LL * 2048, "AVI"},
        {1928, 512, 6, 358000LL * 2048, "REAL"}, {1929, 256, 6, 358000LL * 2048, "WMV"},
    };
    tlxCompressProfile& p = module->Profile();
    module->Tracks()["Z:\\a.mpg"].length = 4 * 3600 * 10000000LL;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        p.SetCDType(17); // 9 MB: a batch of four hours would need hundreds of them
        p.AutoFitToMediaSize = true;
        p.dvdProfile.discs = 1;
        Command(c.id);
        EXPECT_EQ(p.VideoFormat, c.format);
        EXPECT_EQ(p.GetCDType(), c.cdType);
        EXPECT_EQ(p.GetMediaSize(), c.mediaSize);
        EXPECT_EQ(Logged(std::string("Selected Output Format Change: ") + c.logged), 1);
        for (const auto& other : cases)
            EXPECT_EQ(Ask(module.get(), other.id).checked, other.id == c.id ? 1 : 0) << other.id;
    }
    // Four hours of DVD at the lowest rate fit one 4.7 GB disc, which the batch keeps.
    p.SetCDType(17);
    p.dvdProfile.discs = 1;
    Command(1902);
    EXPECT_EQ(p.dvdProfile.discs, 1);
    EXPECT_GT(p.dvdProfile.maxDiscs, 1);
}

TEST_F(ConvertModule, StoredFormsKeepListProfileAndPostAction) {
    AddFile(Mpeg2File());
    AddFile(AviFile());
    Command(1902);
    Command(1149);
    module->Tracks().GetAt(1).title = "Second";

    auto check = [](tlxConvertModule& copy) {
        ASSERT_EQ(copy.Tracks().GetCount(), 2);
        EXPECT_EQ(std::string(copy.Tracks().GetAt(1).title), "Second");
        EXPECT_EQ(std::string(copy.Tracks().GetKeyAt(0).GetPath()), Mpeg2File());
        EXPECT_EQ(copy.Profile().VideoFormat, tlxCompressProfile::FormatDVD);
        EXPECT_EQ(copy.PostActionChoice(), tlxConvertModule::PostImage);
        EXPECT_NEAR(copy.TotalLength(), 4.0, 0.4);
        EXPECT_GT(copy.TotalSize(), 0);
        EXPECT_FALSE(copy.Running());
    };
    std::unique_ptr<xArchive> keyed = StoredKeyed();
    tlxConvertModule fromKeyed(Program());
    fromKeyed.Serialize(keyed.get());
    check(fromKeyed);

    const Bytes bytes = StoreBytes([&](CArchive& ar) { module->Serialize(ar); });
    tlxConvertModule fromStream(Program());
    LoadBytes(bytes, [&](CArchive& ar) { fromStream.Serialize(ar); });
    check(fromStream);
}

// Each track follows the module whose list holds it, whichever was made last: the tracks it adds,
// makes by name and reads from a stored list.
TEST_F(ConvertModule, TracksFollowTheModuleWhoseListHoldsThem) {
    module->Profile().VideoFormat = tlxCompressProfile::FormatDVD;
    AddFile(Mpeg2File());
    module->Tracks()["Z:\\named.mpg"].destName = "named";
    std::unique_ptr<xArchive> keyed = StoredKeyed();

    tlxConvertModule other(Program());
    other.Serialize(keyed.get());
    other.Profile().VideoFormat = tlxCompressProfile::FormatAVI;
    other.RecomputeTotals();
    module->RecomputeTotals();

    const std::pair<tlxConvertModule*, const char*> lists[] = {{module.get(), "\\DVD\\"}, {&other, "\\AVI\\"}};
    for (const auto& [list, formatFolder] : lists) {
        ASSERT_EQ(list->Tracks().GetCount(), 2);
        for (int i = 0; i < 2; ++i) {
            const std::string path(list->Tracks().GetAt(i).GetDestPath());
            EXPECT_NE(path.find(formatFolder), std::string::npos) << path;
        }
    }
    EXPECT_GT(module->Tracks().GetAt(0).estimatedSize, 0) << "a DVD estimate";
    EXPECT_EQ(other.Tracks().GetAt(0).estimatedSize, 0) << "an AVI has no estimate";
}

// The capture program runs from the program's folder; here a stand-in folder whose "xdvapp" feeds
// the real capture program a DV stream on its standard input.
class DvCapture : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        programs = ScratchFolder("dv programs " + std::to_string(getpid()));
        module->services.programFolder = [this] { return CString(programs.c_str()); };
        options.tempFolder = (folder + "\\Temp").c_str();
    }
    void Program(const std::string& body) {
        const std::string path = LinuxPath(programs + "\\xdvapp");
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    std::vector<std::filesystem::path> TempFiles() {
        std::vector<std::filesystem::path> files;
        const std::string temp = LinuxPath(folder + "\\Temp");
        if (std::filesystem::exists(temp))
            for (const auto& e : std::filesystem::directory_iterator(temp))
                files.push_back(e.path());
        return files;
    }
    std::string programs;
};

TEST_F(DvCapture, ACaptureFromTheCameraProgramIsAddedAsATrack) {
    // Fed at the camera's own pace: the capture program drops frames that come faster than it writes.
    Program("ffmpeg -v error -re -i '" + LinuxPath(DvStream()) + "' -c copy -f dv - | '" +
            std::string(TLX_TEST_BINARY_DIR) + "/xdvapp' --stdin \"$1\"");
    Command(1504);
    ASSERT_EQ(module->Tracks().GetCount(), 1);
    tlxConvertTrack& track = module->Tracks().GetAt(0);
    EXPECT_EQ(track.width, 720);
    EXPECT_EQ(track.height, 576);
    EXPECT_NEAR(double(track.length) / 1e7, 2.0, 0.2);
    // Under the temporary folder, with a name of this capture alone.
    const std::string key = module->Tracks().GetKeyAt(0).GetPath();
    EXPECT_EQ(key.rfind(folder + "\\Temp\\", 0), 0u) << key;

    // A second capture goes to a new file: the first stays as it was.
    Command(1504);
    ASSERT_EQ(module->Tracks().GetCount(), 2);
    EXPECT_NE(std::string(module->Tracks().GetKeyAt(1).GetPath()), key);
}

TEST_F(DvCapture, NothingIsAddedUnlessANewNonEmptyFileWasWritten) {
    struct Case {
        const char* body;
        const char* warning;
    } cases[] = {
        {"exit 1", nullptr},                  // the program failed
        {"exit 0", "Could not find DV file"}, // says success, wrote nothing
        {"f=$(printf '%s' \"$1\" | cut -c3- | tr '\\\\' '/'); : > \"$f\"; exit 0", "Could not find DV file"}, // empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Program(c.body);
        const int before = c.warning ? Logged(c.warning, xLogger::LevelWarning) : 0;
        Command(1504);
        EXPECT_EQ(module->Tracks().GetCount(), 0);
        if (c.warning) {
            EXPECT_EQ(Logged(c.warning, xLogger::LevelWarning), before + 1);
        }
    }
    // No camera: the capture program's code for it gives the user a message.
    Program("exit " + std::to_string(maker::kCaptureExitNoDevice));
    asked.clear();
    Command(1504);
    EXPECT_EQ(module->Tracks().GetCount(), 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("No DV camera was found"), std::string::npos) << asked[0];
    // No capture program at all: said once, nothing added.
    std::filesystem::remove(LinuxPath(programs + "\\xdvapp"));
    Command(1504);
    EXPECT_EQ(Logged("Could not load DV Module", xLogger::LevelError), 1);
    EXPECT_EQ(module->Tracks().GetCount(), 0);
}

} // namespace
