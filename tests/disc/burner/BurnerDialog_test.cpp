// The burner dialog driven like a user: images burnt to libburn's "stdio:" pseudo-drives (a file
// stands for the disc), a burn cancelled half-way while Close and the engine choice are refused,
// bad choices of image, the Nero engine (not installed, and a stand-in), pictures in both languages.
#include "tests/disc/burner/BurnerTestSupport.h"
#include "tests/support/PrivateSettings.h"

#include "tests/support/WindowTestSupport.h"

#include "foundation/LogReceiver.h"
#include "resources/UiLanguage.h"
#include "resources/resource.h"
#include "tests/maker/libraries/FakeNeroEngine.h"
#include "tests/support/TestPaths.h"

#include "platform/comctl/CommCtrl.h"
#include "maker/libraries/BurnJob.h"
#include "platform/user/Render.h"
#include "platform/win32/Registry.h"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

using namespace burnertest;
using testing::HasSubstr;
using testing::Not;

namespace {

class BurnerDialogTest : public ::testing::Test {
protected:
    // Runs before each test. The folder must exist and the variable must be set before
    // ForgetRegistry, so that the next registry access starts from the new place.
    void SetUp() override {
        // A registry of this process alone: the file dialog opens in the folder last chosen, and
        // another test's choice must not decide where the browse starts.
        const path registry = scratch() / "registry";
        makertest::fs::create_directories(registry);
        setenv("TALVIX_REGISTRY_DIR", registry.c_str(), 1);
        tlx::win32::ForgetRegistry();
        InitCommonControls();
        // Several tests provoke errors on purpose; the empty hook does nothing with them, and the
        // tests look at the dialog's log instead.
        TestLog().SetErrorHook([](xLogger&, const CString&) {});
        ApplyUiLanguage(UiLanguage::English);
    }
    // The language and the registry belong to the whole process. The tests that loop over
    // languages end in German, so English is put back here for whatever runs next.
    void TearDown() override {
        ApplyUiLanguage(UiLanguage::English);
        testsupport::UsePrivateSettings();
        tlx::win32::ForgetRegistry();
    }
    ScopedLogReceiver receiver{TestLog()}; // the program's log, as the application installs it

    // Burns the image to a fresh pseudo-drive through the dialog; the dialog's log.
    std::string burn(const std::string& image, const std::string& disc) {
        // Filled by the last step while the dialog is still open, because the text is read from
        // the dialog's own control.
        std::string log;
        CNeroBurn dialog(maker::LoadNeroEngine);
        // The steps run in order while the dialog is open: fill in burner and image, start the
        // burn, then take the log and close. The burn runs inside the press of Burn, so the third
        // step finds it finished.
        runDialog(dialog, {[&](HWND dlg) {
                               SetDlgItemText(dlg, IDC_BURN_DEVICE, ("stdio:" + disc).c_str());
                               SetDlgItemText(dlg, IDC_BURN_FILE, windows(image).c_str());
                           },
                           [&](HWND dlg) {
                               // Burn needs both a burner and an image; with both filled in, the
                               // button must have become available.
                               EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_BURN_START)));
                               press(dlg, IDC_BURN_START);
                           },
                           [&](HWND dlg) {
                               log = logText(dlg);
                               press(dlg, IDC_BURN_CLOSE);
                           }});
        return log;
    }
};

TEST_F(BurnerDialogTest, BurnsAnIsoImageAndADataDiscToPseudoDrives) {
    // 2048 * 300 bytes are 300 whole ISO sectors, so the written file can have exactly the image's
    // length, with no padding at the end.
    const std::string image = makeImage("plain image.iso", 2048 * 300);
    const std::string disc = (scratch() / "plain disc.img").string();
    const std::string log = burn(image, disc);
    EXPECT_THAT(log, HasSubstr("Iso Burn Mode")) << log;
    EXPECT_THAT(log, HasSubstr("Burn finished."));
    EXPECT_EQ(readAll(disc).size(), readAll(image).size());
    // Compared inside EXPECT_TRUE, so that a failure does not print two strings of 614400 bytes.
    EXPECT_TRUE(readAll(disc) == readAll(image));

    // A data disc: an ISO file system made of files, readable from the written disc.
    const path folder = scratch() / "disc files";
    makertest::fs::create_directories(folder / "sub folder");
    std::ofstream(folder / "read me.txt") << "on the disc";
    // 5000 bytes need three sectors of 2048, the last one partly filled. The temporary streams
    // close at the end of their statements, so the files are complete before xorriso reads them.
    std::ofstream(folder / "sub folder" / "data.bin") << std::string(5000, 'd');
    const std::string dataImage = (scratch() / "data disc.iso").string();
    int status = 0;
    makertest::tool({"xorriso", "-outdev", dataImage, "-map", folder.string(), "/"}, &status);
    // Without the image the rest of the test would have nothing to burn, hence the assertion that
    // ends the test.
    ASSERT_EQ(status, 0);
    const std::string dataDisc = (scratch() / "data disc.img").string();
    EXPECT_THAT(burn(dataImage, dataDisc), HasSubstr("Burn finished."));
    EXPECT_TRUE(readAll(dataDisc) == readAll(dataImage));
    // The listing comes from the burnt file, not from the source image. Both folders are named
    // because data.bin lies in the sub folder.
    const std::string listing = makertest::tool({"xorriso", "-indev", "stdio:" + dataDisc, "-ls", "/", "/sub folder"});
    EXPECT_THAT(listing, HasSubstr("read me.txt"));
    EXPECT_THAT(listing, HasSubstr("data.bin"));
}

// While the burn runs (the library's burning window is up) only Abort acts: Close, Escape and the
// engine choice are refused and the owner window takes no commands; Cancel in the burning window
// stops the burn half-way.
bool g_cancelArmed = false;
// A timer callback is a plain function that cannot capture the test's variables, so the owner
// window and the observed state pass through globals.
HWND g_owner = nullptr;
// The initial values are the opposite of what the test expects, so a field that the callback did
// not set makes the test fail.
struct During {
    bool seen = false, ownerEnabled = true, closeEnabled = true, abortEnabled = false, stillBurning = false;
} g_during;
// Runs from the message loop every 30 ms until it finds a burn in progress, then tries each way
// out of the dialog, notes the state and cancels. It acts once for each arming.
void CALLBACK CancelBurn(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND window = g_cancelArmed ? FindWindowEx(nullptr, nullptr, "TalvixBurnWindow", nullptr) : nullptr;
    // The burning window and the dialog's own burning state must both be there; otherwise the next
    // tick looks again.
    if (!window || !CNeroBurn::Current() || !CNeroBurn::Current()->IsBurning())
        return;
    HWND dlg = CNeroBurn::Current()->m_hWnd;
    // Three attempts to leave: the Close button, the command that Escape sends, and WM_CLOSE.
    // SendMessage returns after the window has handled the message, so the state noted below
    // already includes any effect.
    press(dlg, IDC_BURN_CLOSE);
    SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    SendMessage(dlg, WM_CLOSE, 0, 0);
    // CB_SETCURSEL sends no notification to the parent, so CBN_SELCHANGE is sent by hand, as a
    // user's choice would send it.
    SendDlgItemMessage(dlg, IDC_BURN_ENGINE, CB_SETCURSEL, 1, 0);
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDC_BURN_ENGINE, CBN_SELCHANGE), LPARAM(GetDlgItem(dlg, IDC_BURN_ENGINE)));
    g_during.seen = true;
    g_during.ownerEnabled = IsWindowEnabled(g_owner);
    g_during.closeEnabled = IsWindowEnabled(GetDlgItem(dlg, IDC_BURN_CLOSE));
    g_during.abortEnabled = IsWindowEnabled(GetDlgItem(dlg, IDC_BURN_ABORT));
    // The window is checked first and Current() before its use, so a dialog that did end is noted
    // as false instead of being followed through a null pointer.
    g_during.stillBurning = IsWindow(dlg) && CNeroBurn::Current() && CNeroBurn::Current()->IsBurning();
    // Disarmed and stopped before the cancel is sent, so that a later tick cannot repeat these
    // steps while the burn is winding down.
    g_cancelArmed = false;
    KillTimer(nullptr, timer);
    SendMessage(window, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(BurnerDialogTest, CancelHalfWayWhileCloseAndTheEngineChoiceAreRefused) {
    // 64u << 20 is 67108864 bytes, or 32768 sectors, which gives the 30 ms timer time to fire
    // while the burn is still writing.
    const std::string image = makeImage("long image.iso", 64u << 20);
    const std::string disc = (scratch() / "cancelled disc.img").string();
    // A real, visible owner is needed to see that it is disabled during the burn and enabled again
    // afterwards.
    HWND owner =
        CreateWindow("STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(owner, SW_SHOW);
    g_owner = owner;
    std::string log;
    CNeroBurn dialog(maker::LoadNeroEngine, CWnd::FromHandle(owner));
    UINT_PTR watch = 0;
    runDialog(dialog, {[&](HWND dlg) {
                           SetDlgItemText(dlg, IDC_BURN_DEVICE, ("stdio:" + disc).c_str());
                           SetDlgItemText(dlg, IDC_BURN_FILE, windows(image).c_str());
                       },
                       [&](HWND dlg) {
                           // Arming and timer come before the press, because the press does not
                           // return until the burn has ended; the callback runs in between.
                           g_cancelArmed = true;
                           watch = SetTimer(nullptr, 0, 30, CancelBurn);
                           press(dlg, IDC_BURN_START);
                           // Also covers a burn that ended before the callback acted. If the
                           // callback has already stopped the timer, KillTimer finds nothing and
                           // does no harm.
                           g_cancelArmed = false;
                           KillTimer(nullptr, watch);
                       },
                       [&](HWND dlg) {
                           log = logText(dlg);
                           press(dlg, IDC_BURN_CLOSE);
                       }});
    // The state seen from inside the burn, by the timer that the burning window's pump ran.
    ASSERT_TRUE(g_during.seen);
    EXPECT_TRUE(g_during.stillBurning) << "Close, Escape and WM_CLOSE did not end the dialog";
    EXPECT_FALSE(g_during.ownerEnabled);
    EXPECT_FALSE(g_during.closeEnabled);
    EXPECT_TRUE(g_during.abortEnabled);
    EXPECT_THAT(log, HasSubstr("Burn cancelled."));
    // A changed engine would show itself by this line, as it does in the test that selects Nero.
    EXPECT_THAT(log, Not(HasSubstr("Init NeroBurn API"))) << "the engine was not changed during the burn";
    EXPECT_FALSE(makertest::fs::exists(disc)) << "a cancelled burn leaves no partial disc file";
    EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner takes commands again after the burn";
    DestroyWindow(owner);
    makertest::fs::remove(image);
    makertest::fs::remove(disc);
}

// Browse opens in the initial folder; the chosen image shows in the file box and enables Burn
// once a burner is chosen.
TEST_F(BurnerDialogTest, BrowseStartsInTheInitialFolderAndFillsTheFileBox) {
    makeImage("chosen image.iso", 2048);
    std::string shown;
    // Both start as the opposite of the expected result, so a step that did not run cannot pass
    // for a success.
    bool burnBefore = true, burnAfter = false;
    CNeroBurn dialog(maker::LoadNeroEngine);
    dialog.SetInitialFolder(windows(scratch().string()).c_str());
    runDialog(dialog, {[&](HWND dlg) {
                           SetDlgItemText(dlg, IDC_BURN_DEVICE, "stdio:/dev/null");
                           // Sent by hand, as after typing, so the dialog looks at the burner
                           // again before the state of Burn is read. With a burner but no image,
                           // Burn must still be disabled.
                           SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDC_BURN_DEVICE, CBN_EDITCHANGE),
                                       reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDC_BURN_DEVICE)));
                           burnBefore = IsWindowEnabled(GetDlgItem(dlg, IDC_BURN_START));
                           // The file dialog runs inside this press. The next two steps therefore
                           // act on the active window, which is the file dialog, and not on the
                           // handle they are given.
                           press(dlg, IDC_BURN_BROWSE);
                       },
                       [](HWND) { SetDlgItemText(GetActiveWindow(), 0x480, "chosen image.iso"); },
                       [](HWND) { tlx::test::Press(IDOK)(GetActiveWindow()); },
                       [&](HWND dlg) {
                           shown = tlx::test::TextOf(GetDlgItem(dlg, IDC_BURN_FILE));
                           burnAfter = IsWindowEnabled(GetDlgItem(dlg, IDC_BURN_START));
                           press(dlg, IDC_BURN_CLOSE);
                       }});
    // Only a bare name was typed, so the full path here shows that the file dialog had opened in
    // the initial folder.
    EXPECT_EQ(shown, windows((scratch() / "chosen image.iso").string()));
    EXPECT_FALSE(burnBefore);
    EXPECT_TRUE(burnAfter);
}

// The drive list ends with the entry that writes the image into a file, in the user's language:
// choosing it asks for the file, which then is the burner, burnt into and handed back as the choice;
// Cancel in the file dialog keeps the burner as it was.
TEST_F(BurnerDialogTest, TheFileEntryAsksForTheFileThatIsBurntInto) {
    const std::string image = makeImage("for a file target.iso", 2048 * 20);
    const std::string disc = (scratch() / "file target.img").string();
    const struct {
        UiLanguage language;
        const char* entry;
    } languages[] = {{UiLanguage::English, "Write the image to a file..."},
                     {UiLanguage::German, "Abbild in eine Datei schreiben..."}};
    for (const auto& l : languages) {
        ApplyUiLanguage(l.language);
        std::string last, shownAfterCancel, shown, log;
        bool startAfterCancel = true, start = false;
        CNeroBurn dialog(maker::LoadNeroEngine);
        // A burner that is not expected in any list, so the dialog has no earlier choice to show.
        dialog.SetBurner("Drive Unplugged");
        // Picking the list's last entry opens the file dialog; the steps after it answer that dialog.
        auto chooseFile = [](HWND dlg) {
            HWND list = GetDlgItem(dlg, IDC_BURN_DEVICE);
            // Indexes count from 0, so count - 1 is the last entry. As the selection is set by
            // message, the notification has to follow by hand.
            SendMessage(list, CB_SETCURSEL, SendMessage(list, CB_GETCOUNT, 0, 0) - 1, 0);
            SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDC_BURN_DEVICE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        };
        // The file dialog is opened twice: steps one and two open and cancel it, steps three to
        // five open it again, type the file and confirm. Step six burns, and step seven reads the
        // log and closes.
        runDialog(dialog, {[&](HWND dlg) {
                               HWND list = GetDlgItem(dlg, IDC_BURN_DEVICE);
                               const LRESULT count = SendMessage(list, CB_GETCOUNT, 0, 0);
                               // CB_GETLBTEXT is given no buffer size, so the array must be longer
                               // than the entry it receives.
                               char text[512] = "";
                               SendMessage(list, CB_GETLBTEXT, static_cast<WPARAM>(count - 1),
                                           reinterpret_cast<LPARAM>(text));
                               last = text;
                               SetDlgItemText(dlg, IDC_BURN_FILE, windows(image).c_str());
                               chooseFile(dlg);
                           },
                           [](HWND) { tlx::test::Press(IDCANCEL)(GetActiveWindow()); },
                           [&](HWND dlg) {
                               shownAfterCancel = tlx::test::TextOf(GetDlgItem(dlg, IDC_BURN_DEVICE));
                               startAfterCancel = IsWindowEnabled(GetDlgItem(dlg, IDC_BURN_START));
                               chooseFile(dlg);
                           },
                           [&](HWND) { SetDlgItemText(GetActiveWindow(), 0x480, windows(disc).c_str()); },
                           [](HWND) { tlx::test::Press(IDOK)(GetActiveWindow()); },
                           [&](HWND dlg) {
                               shown = tlx::test::TextOf(GetDlgItem(dlg, IDC_BURN_DEVICE));
                               start = IsWindowEnabled(GetDlgItem(dlg, IDC_BURN_START));
                               press(dlg, IDC_BURN_START);
                           },
                           [&](HWND dlg) {
                               log = logText(dlg);
                               press(dlg, IDC_BURN_CLOSE);
                           }});
        EXPECT_EQ(last, l.entry);
        // Where real drives exist the box may show one of them after Cancel, so the empty box and
        // the disabled Burn are checked just on machines without any.
        if (maker::ListBurnDrives().empty()) {
            EXPECT_EQ(shownAfterCancel, "") << "no drive, and the file entry is none";
            EXPECT_FALSE(startAfterCancel);
        }
        // The path was typed in its Windows form, yet the burner holds the system's form behind
        // the "stdio:" prefix.
        EXPECT_EQ(shown, "stdio:" + disc);
        EXPECT_TRUE(start);
        EXPECT_THAT(log, HasSubstr("Burn finished.")) << log;
        EXPECT_THAT(log, HasSubstr("BurnDLL-Log: Burn mode 0 to stdio:" + disc))
            << "the library's lines with their text";
        // A prefix followed directly by a line end would mean that a library line had lost its
        // text.
        EXPECT_THAT(log, Not(HasSubstr("BurnDLL-Log:\r\n"))) << log;
        EXPECT_TRUE(readAll(disc) == readAll(image));
        EXPECT_EQ(std::string(dialog.Burner()), "stdio:" + disc) << "the choice goes back to the options";
        // Removed so that the German round has to write the file itself and cannot pass on the
        // English round's result.
        std::remove(disc.c_str());
    }
}

TEST_F(BurnerDialogTest, BadImageChoicesAreLoggedAndNothingIsBurnt) {
    const std::string iso = makeImage("fine.iso", 2048 * 10);
    const std::string bin = makeImage("lonely.bin", 2352 * 10);
    // The last field of a cue time counts frames, one sector each: 00:00:20 is sector 20, while
    // 2352 * 10 bytes hold just sectors 0 to 9.
    const std::string pairBin = makeImage("paired.bin", 2352 * 10);
    // Its one track starts past the end of its 10-sector track file.
    std::ofstream((scratch() / "paired.cue").string())
        << "FILE \"paired.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:20\n";
    // Shared by all cases, as none of them may create it.
    const std::string disc = (scratch() / "bad choices disc.img").string();
    struct Case {
        std::string file;
        const char* line;
    } cases[] = {
        {"", "Please select an image file to burn!"},
        {windows((scratch() / "missing.iso").string()), "Cannot open image file!"},
        {windows(iso) + std::string(300, 'x'), "Image path too long!"},
        {windows(bin), "A .bin image is burnt through its .cue sheet, which is missing:"},
        // The pair goes to the burner as its cue sheet, which the burn refuses.
        {windows(pairBin), "Cue Burn Mode"},
    };
    // A new dialog for each case keeps the log free of lines from the case before.
    for (const Case& c : cases) {
        std::string log;
        CNeroBurn dialog(maker::LoadNeroEngine);
        runDialog(dialog, {[&](HWND dlg) {
                               SetDlgItemText(dlg, IDC_BURN_DEVICE, ("stdio:" + disc).c_str());
                               SetDlgItemText(dlg, IDC_BURN_FILE, c.file.c_str());
                               // Pressed for the empty name too, so the dialog must check the
                               // image when the burn starts and log the reason.
                               press(dlg, IDC_BURN_START);
                           },
                           [&](HWND dlg) {
                               log = logText(dlg);
                               press(dlg, IDC_BURN_CLOSE);
                           }});
        EXPECT_THAT(log, HasSubstr(c.line)) << c.file;
        // Matters most for the pair, whose expected line shows that a burn was begun, not that it
        // was refused.
        EXPECT_THAT(log, Not(HasSubstr("Burn finished."))) << c.file;
        EXPECT_FALSE(makertest::fs::exists(disc)) << c.file;
    }
}

TEST_F(BurnerDialogTest, NeroIsListedAsNotInstalledAndAStandInBurnsThroughTheSameDialog) {
    std::string log;
    // Starts at -1, so the expected 0 must have come from the list.
    int burners = -1;
    {
        CNeroBurn dialog(maker::LoadNeroEngine);
        runDialog(dialog, {[&](HWND dlg) {
                               // The driver switch starts the engine again with it.
                               press(dlg, IDC_USE_INTERNAL_DRIVER);
                               SendDlgItemMessage(dlg, IDC_BURN_ENGINE, CB_SETCURSEL, 1, 0);
                               SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDC_BURN_ENGINE, CBN_SELCHANGE),
                                           LPARAM(GetDlgItem(dlg, IDC_BURN_ENGINE)));
                           },
                           [&](HWND dlg) {
                               log = logText(dlg);
                               burners = static_cast<int>(SendDlgItemMessage(dlg, IDC_BURN_DEVICE, CB_GETCOUNT, 0, 0));
                               press(dlg, IDC_BURN_CLOSE);
                           }});
    }
    // One start when the dialog opens and one after the driver switch, in this order and with the
    // driver named each time.
    EXPECT_THAT(log, HasSubstr("Init Disquill API\r\nExternal ASPI\r\n\r\nInit Disquill API\r\nInternal ASPI"));
    EXPECT_THAT(log, HasSubstr("Init NeroBurn API\r\nCannot open NeroAPI.DLL"));
    // An engine that cannot be opened leaves the list empty, without even the entry that writes to
    // a file.
    EXPECT_EQ(burners, 0);

    // Declared outside the braces because the dialog gets just a pointer to it; it must outlive
    // the dialog, and its record of burns is read afterwards.
    makertest::FakeNeroEngine fake;
    const std::string iso = makeImage("nero.iso", 2048 * 4);
    std::vector<std::string> items;
    {
        CNeroBurn dialog([&] { return &fake; });
        runDialog(dialog,
                  {[&](HWND dlg) {
                       SendDlgItemMessage(dlg, IDC_BURN_ENGINE, CB_SETCURSEL, 1, 0);
                       SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDC_BURN_ENGINE, CBN_SELCHANGE),
                                   LPARAM(GetDlgItem(dlg, IDC_BURN_ENGINE)));
                       const int n = static_cast<int>(SendDlgItemMessage(dlg, IDC_BURN_DEVICE, CB_GETCOUNT, 0, 0));
                       for (int i = 0; i < n; ++i) {
                           char text[64] = "";
                           SendDlgItemMessage(dlg, IDC_BURN_DEVICE, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
                           items.push_back(text);
                       }
                       SetDlgItemText(dlg, IDC_BURN_FILE, windows(iso).c_str());
                       press(dlg, IDC_BURN_START);
                   },
                   [&](HWND dlg) {
                       log = logText(dlg);
                       press(dlg, IDC_BURN_CLOSE);
                   }});
    }
    // The list must hold exactly this one entry, although the log names the image recorder among
    // the devices found.
    EXPECT_THAT(items, testing::ElementsAre("Fake Writer")) << "the image recorder is not offered";
    EXPECT_THAT(log, HasSubstr("Nero API version 6. 6. 0. 0."));
    EXPECT_THAT(log, HasSubstr("Image Recorder\r\n(Image Device)"));
    EXPECT_THAT(log, HasSubstr("no errors\r\nBurnCD() : Ok !"));
    // Checked with an assertion, since the next line reads element 0.
    ASSERT_EQ(fake.burned.size(), 1u);
    EXPECT_THAT(fake.burned[0], HasSubstr("nero.iso"));
}

// A stand-in burn that runs until aborted (or 100 %), with the dialog pumping messages at every step.
struct SlowNeroEngine : makertest::FakeNeroEngine {
    // The dialog handles its messages inside Progress, so a click on Abort can arrive there; a
    // true result then ends the loop at the current percentage.
    int Burn(const maker::NeroDrive&, const std::string&, maker::iNeroProgress& progress) override {
        for (int percent = 0; percent <= 100; ++percent) {
            if (progress.Progress(percent))
                return 6;
            // 101 steps of at least 10 ms make the whole burn last about a second, long enough for
            // a 20 ms timer to press Abort early on.
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // a burn takes its time
        }
        return 0;
    }
};
// Ticks before the burn has begun do nothing. The timer is stopped before the press, because the
// press brings up a message box and another tick could press Abort again.
void CALLBACK PressAbort(HWND, UINT, UINT_PTR timer, DWORD) {
    CNeroBurn* dialog = CNeroBurn::Current();
    if (!dialog || !dialog->IsBurning())
        return;
    KillTimer(nullptr, timer);
    press(dialog->m_hWnd, IDC_BURN_ABORT);
}

// Abort is grey while no burn runs, and a click on it then shows nothing.
TEST_F(BurnerDialogTest, AbortIsGreyWhileIdle) {
    // Keeps the texts of the message boxes shown, so the test can tell that no "Abort" box came
    // up.
    MessageBoxRecorder boxes;
    bool enabled = true;
    CNeroBurn dialog(maker::LoadNeroEngine);
    runDialog(dialog, {[&](HWND dlg) {
                           HWND abort = GetDlgItem(dlg, IDC_BURN_ABORT);
                           enabled = IsWindowEnabled(abort);
                           RECT r;
                           GetClientRect(abort, &r);
                           // Sent messages reach a disabled window, which real mouse input does
                           // not. The button is tried first by a click at its centre and then
                           // through press, and neither may bring up the box.
                           SendMessage(abort, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right / 2, r.bottom / 2));
                           SendMessage(abort, WM_LBUTTONUP, 0, MAKELPARAM(r.right / 2, r.bottom / 2));
                           press(dlg, IDC_BURN_ABORT);
                       },
                       [&](HWND dlg) { press(dlg, IDC_BURN_CLOSE); }});
    EXPECT_FALSE(enabled);
    EXPECT_THAT(boxes.texts(), Not(testing::Contains("Abort")));
}

TEST_F(BurnerDialogTest, AbortStopsANeroBurnThroughItsProgress) {
    // Declared before the dialog, which uses it through a pointer, and so destroyed after it.
    SlowNeroEngine slow;
    const std::string iso = makeImage("aborted.iso", 2048 * 4);
    std::string log;
    MessageBoxRecorder boxes;
    {
        CNeroBurn dialog([&] { return &slow; });
        runDialog(dialog, {[&](HWND dlg) {
                               SendDlgItemMessage(dlg, IDC_BURN_ENGINE, CB_SETCURSEL, 1, 0);
                               SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDC_BURN_ENGINE, CBN_SELCHANGE),
                                           LPARAM(GetDlgItem(dlg, IDC_BURN_ENGINE)));
                               SetDlgItemText(dlg, IDC_BURN_FILE, windows(iso).c_str());
                               // Set before Burn is pressed, since that press returns only after
                               // the burn; the callback stops the timer itself.
                               SetTimer(nullptr, 0, 20, PressAbort);
                               press(dlg, IDC_BURN_START);
                           },
                           [&](HWND dlg) {
                               log = logText(dlg);
                               press(dlg, IDC_BURN_CLOSE);
                           }});
    }
    // The box shows that Abort was really pressed, and the log line shows that the engine's early
    // return was reported as the user's abort.
    EXPECT_THAT(boxes.texts(), testing::Contains("Abort")) << "the box before the abort";
    EXPECT_THAT(log, HasSubstr("BurnCD() : user aborted"));
}

TEST_F(BurnerDialogTest, RenderedInBothLanguages) {
    for (auto [language, file, caption, burn] :
         {std::tuple{UiLanguage::English, "burner_en.png", "Burner", "Burn"},
          std::tuple{UiLanguage::German, "burner_de.png", "Brenner", "Brennen"}}) {
        // Applied before the dialog is created, so that its caption and button texts are made in
        // this language.
        ApplyUiLanguage(language);
        std::string title, button;
        const std::string png = std::string(testpaths::binaryDir) + "/" + file;
        CNeroBurn dialog(maker::LoadNeroEngine);
        runDialog(dialog, {[&](HWND dlg) {
                      // Sample text for the picture; the file need not exist, as nothing is burnt
                      // here.
                      SetDlgItemText(dlg, IDC_BURN_FILE, "Z:\\videos\\holiday.iso");
                      title = tlx::test::TextOf(dlg);
                      button = tlx::test::TextOf(GetDlgItem(dlg, IDC_BURN_START));
                      // Paints what is still pending, so the picture shows the file name just set.
                      UpdateWindow(dlg);
                      // Just the success of the rendering is checked, not its pixels. Each
                      // language has its own file name, so one picture does not replace the other.
                      EXPECT_TRUE(tlx::user::RenderWindowToPng(dlg, png.c_str()));
                      press(dlg, IDC_BURN_CLOSE);
                  }});
        EXPECT_EQ(title, caption);
        EXPECT_EQ(button, burn);
    }
}

} // namespace
