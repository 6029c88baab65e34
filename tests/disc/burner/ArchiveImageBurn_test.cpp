// The archive's burn of its current image through the burning library beside the program: an ISO
// image to a pseudo-drive, and the cases that must burn nothing (a missing image, a VCD image
// without its cue sheet) or pass on the library's failure; Cancel in the burning window ends a burn at once.
#include "tests/disc/burner/BurnerTestSupport.h"

#include "disc/ArchiveImageBurn.h"
#include "foundation/LogReceiver.h"
#include "maker/libraries/BurnProgressWindow.h"
#include "platform/comctl/CommCtrl.h"
#include "platform/win32/UserPaths.h"
#include "resources/UiLanguage.h"
#include "tests/platform/user/InputDriver.h"
#include "tests/platform/comctl/DialogScript.h"

#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <iterator>

using namespace burnertest;
using testing::HasSubstr;
using testing::Not;

namespace {

class ArchiveImageBurnTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestLog().SetErrorHook([](xLogger&, const CString&) {});
    }
    BurnerChoice options;
    ScopedLogReceiver receiver{TestLog()}; // the program's log, as the application installs it
};

TEST_F(ArchiveImageBurnTest, TheJobsImageIsBurntToTheChosenBurner) {
    const std::string image = makeImage("archive image.iso", 2048 * 200);
    const std::string disc = (scratch() / "archive disc.img").string();
    options.burner = ("stdio:" + disc).c_str();
    ArchiveImageBurn state{windows(image).c_str(), "Z:\\elsewhere\\image.bin", 2};
    LogLines log;
    EXPECT_TRUE(BurnArchiveImage(state, options));
    EXPECT_STREQ(state.imagePath, windows(image).c_str()) << "the job's image becomes the module's";
    EXPECT_TRUE(readAll(disc) == readAll(image));
    EXPECT_THAT(log.text(), HasSubstr("Burn Device Name = stdio:" + disc));
    EXPECT_THAT(log.text(), HasSubstr("Calling BurnDLL. Mode=0, File = " + image));
    EXPECT_THAT(log.text(), HasSubstr("BurnDLL-Log: Burn mode 0")) << "the library's own lines are kept";
}

TEST_F(ArchiveImageBurnTest, NothingIsBurntInPlaceOfAMissingOrUnpairedImage) {
    const std::string disc = (scratch() / "never written.img").string();
    options.burner = ("stdio:" + disc).c_str();
    // An earlier image lies in the image folder: it must not be burnt in place of the missing one.
    makeImage("image.bin", 2352 * 4);
    const std::string missing = windows((scratch() / "gone.bin").string());
    const std::string lonely = windows(makeImage("lonely.bin", 2352 * 4));
    const std::string lonelyCue = lonely.substr(0, lonely.size() - 4) + ".cue";
    struct Case {
        std::string jobImage;
        std::string reported;
    } cases[] = {{missing, "Could not load image file: " + UserPathFromSystem(missing)},
                 {lonely, "Could not load image file: " + UserPathFromSystem(lonelyCue)}};
    for (const Case& c : cases) {
        ArchiveImageBurn state{c.jobImage.c_str(), "", 1};
        LogLines log;
        EXPECT_FALSE(BurnArchiveImage(state, options)) << c.jobImage;
        EXPECT_THAT(log.text(), HasSubstr(c.reported));
        EXPECT_THAT(log.text(), Not(HasSubstr("Calling BurnDLL")));
        EXPECT_EQ(state.projectType, 1) << "the project stays what it was";
        EXPECT_STREQ(state.imagePath, c.jobImage.c_str());
        EXPECT_FALSE(makertest::fs::exists(disc));
    }
}

TEST_F(ArchiveImageBurnTest, AVcdImageGoesThroughItsCueSheetAndTheBurnsFailureIsPassedOn) {
    const std::string bin = makeImage("video CD.BIN", 2352 * 4);
    const std::string cue = (scratch() / "video CD.cue").string();
    std::ofstream(cue) << "FILE \"video CD.BIN\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
    // A pseudo-drive takes the disc's sectors: the track file.
    const std::string disc = (scratch() / "cue disc.img").string();
    options.burner = ("stdio:" + disc).c_str();
    ArchiveImageBurn state{windows(bin).c_str(), "", 0};
    {
        LogLines log;
        EXPECT_TRUE(BurnArchiveImage(state, options));
        EXPECT_THAT(log.text(), HasSubstr("Calling BurnDLL. Mode=2, File = " + cue));
    }
    std::ifstream written(disc, std::ios::binary), image(bin, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(written), {}) ==
                std::string(std::istreambuf_iterator<char>(image), {}));
    // A sheet whose track starts past its file's end: the burn refuses, and so does the archive's.
    makertest::fs::remove(disc);
    std::ofstream(cue) << "FILE \"video CD.BIN\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:04\n";
    LogLines log;
    EXPECT_FALSE(BurnArchiveImage(state, options));
    EXPECT_THAT(log.text(), HasSubstr("Calling BurnDLL. Mode=2, File = " + cue));
    // The error's one line names the cause the library gave.
    EXPECT_THAT(log.text(), HasSubstr("Burning " + cue + " failed: ")) << log.text();
    EXPECT_THAT(log.text(), HasSubstr("lies past the end")) << log.text();
    EXPECT_FALSE(makertest::fs::exists(disc));
}

// The user's click on the burning window's Cancel, once the burn has written something: the click goes
// into the input queue, and the burn's own message handling must hear it.
using Clock = std::chrono::steady_clock;
Clock::time_point g_clicked{};
bool g_cancelArmed = false;
void CALLBACK ClickCancelOnceWriting(HWND, UINT, UINT_PTR, DWORD) {
    HWND window = g_cancelArmed ? FindWindowEx(nullptr, nullptr, "TalvixBurnWindow", nullptr) : nullptr;
    if (!window || SendDlgItemMessage(window, maker::BurnProgressWindow::IdProgress, PBM_GETPOS, 0, 0) <= 0)
        return;
    g_cancelArmed = false;
    const POINT at = tlx::test::Centre(GetDlgItem(window, IDCANCEL));
    g_clicked = Clock::now();
    tlx::user::InputMouseButton(tlx::user::MouseButton::Left, true, at);
    tlx::user::InputMouseButton(tlx::user::MouseButton::Left, false, at);
}

// Cancel pressed while an ISO image or a cue sheet's image is burnt to a file ends the burn within a
// second; the file that stood for the disc before keeps its bytes, nothing else is left beside it, and
// the log says that the user stopped the burn.
TEST_F(ArchiveImageBurnTest, CancelInTheBurningWindowEndsTheBurnAtOnceAndKeepsTheEarlierDisc) {
    const path folder = scratch() / "stopped burns";
    makertest::fs::create_directories(folder);
    // Large enough to take seconds to write; sparse, so quick to make.
    const std::string iso = (folder / "large image.iso").string(), bin = (folder / "large image.bin").string();
    for (const std::string& file : {iso, bin}) {
        std::ofstream(file, std::ios::binary).put('\1');
        makertest::fs::resize_file(file, 2352ull * 2048 * 64); // 2048 * 64 sectors of either size
    }
    const std::string cue = (folder / "large image.cue").string();
    std::ofstream(cue) << "FILE \"large image.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
    const struct {
        const char* name;
        std::string image;
        int projectType;
        std::string burnt;
    } cases[] = {{"ISO image", iso, 2, iso}, {"cue sheet", bin, 0, cue}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string disc = (folder / "earlier disc.img").string();
        std::ofstream(disc, std::ios::binary) << "the disc burnt before";
        options.burner = ("stdio:" + disc).c_str();
        ArchiveImageBurn state{windows(c.image).c_str(), "", c.projectType};
        LogLines log;
        g_cancelArmed = true;
        g_clicked = {};
        const UINT_PTR timer = SetTimer(nullptr, 0, 5, ClickCancelOnceWriting);
        EXPECT_FALSE(BurnArchiveImage(state, options));
        const auto ended = Clock::now();
        KillTimer(nullptr, timer);
        g_cancelArmed = false;
        ASSERT_TRUE(g_clicked != Clock::time_point{}) << "the burn ended before Cancel could be clicked";
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(ended - g_clicked).count();
        EXPECT_LT(took, 1000) << "the burn went on " << took << " ms after Cancel";
        EXPECT_THAT(log.text(), HasSubstr("Burning " + c.burnt + " stopped by the user."));
        const std::string kept = readAll(disc);
        EXPECT_TRUE(kept == "the disc burnt before") << "the earlier disc now holds " << kept.size() << " bytes";
        std::vector<std::string> left;
        for (const auto& entry : makertest::fs::directory_iterator(folder))
            left.push_back(entry.path().filename().string());
        EXPECT_THAT(left, testing::UnorderedElementsAre("large image.iso", "large image.bin", "large image.cue",
                                                        "earlier disc.img"));
        EXPECT_EQ(FindWindowEx(nullptr, nullptr, "TalvixBurnWindow", nullptr), nullptr);
    }
    makertest::fs::remove_all(folder);
}

// What the burning window shows while it writes, read once it has written something; then Cancel.
struct WindowWords {
    std::string caption, device, status, button;
};
WindowWords g_words;
void CALLBACK ReadWordsOnceWriting(HWND, UINT, UINT_PTR, DWORD) {
    HWND window = g_cancelArmed ? FindWindowEx(nullptr, nullptr, "TalvixBurnWindow", nullptr) : nullptr;
    if (!window || SendDlgItemMessage(window, maker::BurnProgressWindow::IdProgress, PBM_GETPOS, 0, 0) <= 0)
        return;
    g_cancelArmed = false;
    g_words = {tlx::test::TextOf(window), tlx::test::TextOf(GetDlgItem(window, maker::BurnProgressWindow::IdDevice)),
               tlx::test::TextOf(GetDlgItem(window, maker::BurnProgressWindow::IdStatus)),
               tlx::test::TextOf(GetDlgItem(window, IDCANCEL))};
    SendMessage(window, WM_COMMAND, IDCANCEL, 0);
}

// The burning window and the burn's steps speak the user's language.
TEST_F(ArchiveImageBurnTest, TheBurningWindowSpeaksTheUsersLanguage) {
    const path folder = scratch() / "burn words";
    makertest::fs::create_directories(folder);
    const std::string iso = (folder / "words.iso").string(), disc = (folder / "words disc.img").string();
    std::ofstream(iso, std::ios::binary).put('\1');
    makertest::fs::resize_file(iso, 2048ull * 2048 * 32);
    const struct {
        UiLanguage language;
        WindowWords words;
    } languages[] = {{UiLanguage::English, {"Burning", "Burner: stdio:" + disc, "Writing...", "Cancel"}},
                     {UiLanguage::German, {"Brennen", "Brenner: stdio:" + disc, "Schreiben...", "Abbruch"}}};
    for (const auto& l : languages) {
        ApplyUiLanguage(l.language);
        options.burner = ("stdio:" + disc).c_str();
        ArchiveImageBurn state{windows(iso).c_str(), "", 2};
        g_words = {};
        g_cancelArmed = true;
        const UINT_PTR timer = SetTimer(nullptr, 0, 5, ReadWordsOnceWriting);
        EXPECT_FALSE(BurnArchiveImage(state, options));
        KillTimer(nullptr, timer);
        g_cancelArmed = false;
        EXPECT_EQ(g_words.caption, l.words.caption);
        EXPECT_EQ(g_words.device, l.words.device);
        EXPECT_EQ(g_words.status, l.words.status);
        EXPECT_EQ(g_words.button, l.words.button);
    }
    ApplyUiLanguage(UiLanguage::English);
    makertest::fs::remove_all(folder);
}

} // namespace
