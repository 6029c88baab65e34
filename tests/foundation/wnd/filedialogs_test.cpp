// Files dropped on registered windows, filtered and collected in drop order; the file dialogs and the
// folder browser used through their helpers.
#include "foundation/wnd/FileDialogs.h"
#include "tests/support/PrivateSettings.h"

#include "tests/foundation/TestStreams.h"
#include "tests/platform/comctl/DialogScript.h"

#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using tlx::test::DialogScript;

// Drives drop targets and modal file dialogs without a user. For drops, a made-up WM_DROPFILES
// goes to a registered window and Listener records what reaches it. For dialogs, a DialogScript is
// set up before the blocking call and supplies the typing and button presses; its block ends
// before the next script begins. FileDialogTest gives each test its own folder and settings, so a
// remembered folder cannot leak from one test to another.
struct Listener : xFilePath::DropNotify {
    std::vector<std::vector<std::string>> drops;
    HWND window = nullptr;
    void OnDrop(HWND w, xArray<xFilePath, LPCSTR>& files) override {
        window = w;
        std::vector<std::string> names;
        for (int i = 0; i < files.GetSize(); ++i)
            names.push_back(files[i].GetPath());
        // One entry is added per call, even for an empty list, so the size of drops counts the
        // notifications.
        drops.push_back(names);
    }
};

void Drop(HWND window, const std::vector<std::string>& paths) {
    HDROP drop = tlx::user::MakeDrop(paths, POINT{5, 5});
    ::SendMessage(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    // SendMessage returns after the window has handled the drop, so the handle is no longer needed
    // here.
    DragFinish(drop);
}

const std::vector<std::string> kFiles = {"Z:\\in\\a.asf", "Z:\\in\\b.MPG", "Z:\\in\\c.avi", "Z:\\in\\d.bmp"};

TEST(DropTargets, DroppedFilesPassTheFilterInDropOrder) {
    // A filter is a list of name and pattern pairs split by bars. The first pair decides: d.bmp is
    // left out of the video case although "All files" follows with *. A bare "*.mpg" has no
    // pattern part and lets nothing through, whereas an empty or null filter lets everything
    // through.
    struct Case {
        const char* what;
        const char* filter;
        std::vector<std::string> accepted;
    } cases[] = {
        {"video files, any letter case",
         "Video files|*.avi;*.mpg;*.asf|All files|*||",
         {"Z:\\in\\a.asf", "Z:\\in\\b.MPG", "Z:\\in\\c.avi"}},
        {"bitmaps only", "Bitmap files (*.bmp)|*.bmp||", {"Z:\\in\\d.bmp"}},
        {"no filter", "", kFiles},
        {"null filter", nullptr, kFiles},
        {"a bare pattern", "*.mpg", {}},
        {"nothing passes", "Text|*.txt||", {}},
    };
    for (const Case& c : cases) {
        HWND top = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        Listener listener;
        EXPECT_TRUE(RegisterDropTarget(top, &listener, c.filter));
        Drop(top, kFiles);
        ASSERT_EQ(listener.drops.size(), 1u) << c.what; // also when nothing passed
        EXPECT_EQ(listener.drops[0], c.accepted) << c.what;
        EXPECT_EQ(listener.window, top);
        // The window goes before the listener it was registered with leaves scope.
        DestroyWindow(top);
    }
}

TEST(DropTargets, RegisteringAgainChangesTheListenerAndDestroyingUnregisters) {
    HWND w = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    Listener first, second;
    RegisterDropTarget(w, &first, nullptr);
    // The second call replaces the filter as well as the listener: the first had none, yet just
    // d.bmp arrives.
    RegisterDropTarget(w, &second, "Bitmaps|*.bmp||");
    Drop(w, kFiles);
    EXPECT_TRUE(first.drops.empty());
    ASSERT_EQ(second.drops.size(), 1u); // once: the window is subclassed only once
    EXPECT_EQ(second.drops[0], std::vector<std::string>{"Z:\\in\\d.bmp"});
    EXPECT_TRUE(IsDropTarget(w));
    DestroyWindow(w);
    EXPECT_FALSE(IsDropTarget(w));
}

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        // A folder of each test's own: the tests of this fixture run side by side.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = ScratchFolder("dialogs in.d " + name);
        // The standard stream needs the host's form of the path, while the dialogs are given the
        // backslash form. The Open test picks this file.
        std::ofstream(LinuxPath(folder + "\\clip one.mpg")) << "data";
        // The dialogs keep their last folder with the user's settings: this test's own.
        setenv("TALVIX_REGISTRY_DIR", LinuxPath(ScratchFolder("dialog settings " + name)).c_str(), 1);
        // Settings already read are dropped after the folder changes, so that the next access uses
        // the new one; TearDown keeps the same order.
        tlx::win32::ForgetRegistry();
    }
    void TearDown() override {
        testsupport::UsePrivateSettings();
        tlx::win32::ForgetRegistry();
    }
    std::string folder;
};

TEST_F(FileDialogTest, OpenAndSaveWriteTheChoiceIntoThePathAndCancelKeepsIt) {
    // The trailing backslash makes this a folder with no file name, so the Open dialog has a place
    // to start but no choice yet.
    xFilePath path((folder + "\\").c_str());
    {
        DialogScript script({tlx::test::Press(IDCANCEL)});
        EXPECT_FALSE(path.ShowOpenDialog("MPEG files|*.mpg||"));
    }
    EXPECT_STREQ(path.GetPath(), (folder + "\\").c_str());
    {
        // The bare name is enough: it is resolved against the folder already in the path.
        DialogScript script({tlx::test::Type(0x480, "clip one.mpg"), tlx::test::Press(IDOK)});
        EXPECT_TRUE(path.ShowOpenDialog("MPEG files|*.mpg||"));
    }
    EXPECT_STREQ(path.GetPath(), (folder + "\\clip one.mpg").c_str());
    EXPECT_STREQ(path.FileName, "clip one.mpg"); // views follow
    {
        // The typed name has no extension, so the default one is added and "new name" comes back
        // as "new name.txt".
        DialogScript script({tlx::test::Type(0x480, folder + "\\new name"), tlx::test::Press(IDOK)});
        EXPECT_TRUE(path.ShowSaveDialog("Text|*.txt||", "txt"));
    }
    EXPECT_STREQ(path.GetPath(), (folder + "\\new name.txt").c_str()); // the Open filter lists it
    {
        DialogScript script({tlx::test::Type(0x480, folder + "\\kept.log"), tlx::test::Press(IDOK)});
        EXPECT_TRUE(path.ShowSaveDialog("Text|*.txt||", "txt"));
    }
    EXPECT_STREQ(path.GetPath(), (folder + "\\kept.log").c_str()); // a typed extension stays
    {
        // An empty default extension adds nothing, even though the filter names *.txt.
        DialogScript script({tlx::test::Type(0x480, folder + "\\bare"), tlx::test::Press(IDOK)});
        EXPECT_TRUE(path.ShowSaveDialog("Text|*.txt||", ""));
    }
    EXPECT_STREQ(path.GetPath(), (folder + "\\bare").c_str()); // no default extension given
}

TEST_F(FileDialogTest, BrowseForFileKeepsTheChoiceOrAnswersNull) {
    {
        DialogScript script({tlx::test::Press(IDCANCEL)});
        // The second argument picks the dialog: true opens, false saves. Cancelling gives null, so
        // callers must test the result before using it.
        EXPECT_EQ(BrowseForFile("MPEG files|*.mpg||", true, nullptr), nullptr);
    }
    {
        DialogScript script({tlx::test::Type(0x480, folder + "\\saved"), tlx::test::Press(IDOK)});
        const char* chosen = BrowseForFile("Text files|*.txt||", false, "txt");
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(std::string(chosen), folder + "\\saved.txt"); // the framework dialog adds it
    }
}

TEST_F(FileDialogTest, TheFolderBrowserStartsAtThePathAndCancelKeepsIt) {
    xFilePath path(folder.c_str());
    std::string shown;
    {
        // The steps run in order on the open dialog: the first copies the displayed path out, the
        // second cancels.
        DialogScript script({[&](HWND dlg) {
                                 char text[1024] = "";
                                 GetDlgItemText(dlg, 0x3743, text, sizeof text); // the path line
                                 shown = text;
                             },
                             tlx::test::Press(IDCANCEL)});
        EXPECT_FALSE(path.BrowseForFolder("Choose the output folder", true));
    }
    // The dialog displays the host's form of the folder, while the path object keeps its backslash
    // form.
    EXPECT_EQ(shown, LinuxPath(folder)) << "the chosen folder shown as the user knows it";
    EXPECT_STREQ(path.GetPath(), folder.c_str());
    {
        // OK is pressed without choosing anything, so the result can come just from the folder the
        // browser started at.
        DialogScript script({tlx::test::Press(IDOK)});
        EXPECT_TRUE(path.BrowseForFolder("Choose the output folder", false));
    }
    EXPECT_STREQ(path.GetPath(), folder.c_str()); // the start folder was selected
}

} // namespace

#include "foundation/wnd/xDib.h"

namespace {

TEST_F(FileDialogTest, ItemFilesThroughTheDialogs) {
    xDib picture;
    picture.Create(2, 1, 24, nullptr);
    std::string file = folder + "\\snap.txpc";
    {
        DialogScript script({tlx::test::Press(IDCANCEL)});
        // The second argument is false to save the item and true to load it.
        EXPECT_FALSE(SaveOrOpenItemFile(&picture, false, "Pictures|*.txpc||", "TXPC", "txpc"));
    }
    EXPECT_TRUE(FileBytes(file).empty()); // nothing written
    {
        DialogScript script({tlx::test::Type(0x480, file), tlx::test::Press(IDOK)});
        EXPECT_TRUE(SaveOrOpenItemFile(&picture, false, "Pictures|*.txpc||", "TXPC", "txpc"));
    }
    Bytes written = FileBytes(file);
    // Guards the range below, which reads five bytes from the start.
    ASSERT_GE(written.size(), 5u);
    // The file begins with the four-letter tag passed in and a line feed; loading compares that
    // tag.
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 5), (Bytes{'T', 'X', 'P', 'C', 0x0A}));
    xDib loaded;
    {
        DialogScript script({tlx::test::Type(0x480, file), tlx::test::Press(IDOK)});
        EXPECT_TRUE(SaveOrOpenItemFile(&loaded, true, "Pictures|*.txpc||", "TXPC", "txpc"));
    }
    EXPECT_EQ(loaded.Header().biWidth, 2);
    xDib refused;
    {
        DialogScript script({tlx::test::Type(0x480, file), tlx::test::Press(IDOK)});
        // The dialog itself succeeds here, but the file carries TXPC and not TXPL, so the load is
        // refused and the target stays empty. False therefore covers a refused file as well as a
        // cancelled dialog.
        EXPECT_FALSE(SaveOrOpenItemFile(&refused, true, "Pictures|*.txpc||", "TXPL", "txpl")); // another kind
    }
    EXPECT_EQ(refused.Header().biWidth, 0);
}

} // namespace
