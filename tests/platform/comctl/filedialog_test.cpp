// The Open and Save dialogs driven like a user: one file, several files, a new name with the default
// extension, an existing file with the overwrite prompt, a folder entered, Cancel; and the platform's
// answers in OPENFILENAME.
#include "tests/platform/comctl/DialogScript.h"
#include "tests/support/PrivateSettings.h"
#include "tests/support/TestPaths.h"
#include "tests/support/XServer.h"
#include "tests/platform/win32/TempFolder.h"

#include "platform/comctl/CommDlg.h"
#include "platform/user/Render.h"
#include "platform/win32/Locale.h"
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

using namespace tlx::test;

constexpr int kList = 0x460, kName = 0x480, kTypes = 0x470;

// The names the list shows, in order.
std::vector<std::string> Rows(HWND dlg) {
    std::vector<std::string> out;
    HWND list = GetDlgItem(dlg, kList);
    int n = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[260] = "";
        LVITEM it{};
        it.pszText = text;
        it.cchTextMax = sizeof text;
        SendMessage(list, LVM_GETITEMTEXT, i, reinterpret_cast<LPARAM>(&it));
        out.push_back(text);
    }
    return out;
}

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        // The dialogs keep the last folder with the user's settings: this test's own.
        setenv("TALVIX_REGISTRY_DIR", (temp.path() + "/settings").c_str(), 1);
        tlx::win32::ForgetRegistry();
        folder = temp.windows() + "\\my media.v1";
        std::filesystem::create_directory(temp.path() + "/my media.v1");
        std::filesystem::create_directory(temp.path() + "/my media.v1/sub folder");
        for (const char* name : {"clip one.mpg", "clip two.mpg", "notes.txt", "sub folder/inner.vob"})
            std::ofstream(temp.path() + "/my media.v1/" + name) << "data";
        std::memset(file, 0, sizeof file);
        ofn = OPENFILENAME{};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = "MPEG files\0*.mpg;*.vob\0All files\0*.*\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrInitialDir = folder.c_str();
    }
    void TearDown() override {
        testsupport::UsePrivateSettings();
        tlx::win32::ForgetRegistry();
    }
    static DialogScript::Step Select(std::vector<int> rows) {
        return [rows](HWND dlg) {
            HWND list = GetDlgItem(dlg, kList);
            LVITEM st{};
            st.stateMask = LVIS_SELECTED;
            for (int r : rows) {
                st.state = LVIS_SELECTED;
                SendMessage(list, LVM_SETITEMSTATE, r, reinterpret_cast<LPARAM>(&st));
            }
        };
    }

    TempFolder temp;
    std::string folder;
    char file[512];
    OPENFILENAME ofn{};
};

TEST_F(FileDialogTest, OpenListsTheFilterAndAnswersOneFile) {
    std::vector<std::string> rows;
    DialogScript script({[&](HWND dlg) { rows = Rows(dlg); }, Select({1}), Press(IDOK)});
    ofn.lpstrFileTitle = new char[64];
    ofn.nMaxFileTitle = 64;
    ofn.Flags = OFN_FILEMUSTEXIST;
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(rows, (std::vector<std::string>{"sub folder", "clip one.mpg", "clip two.mpg"})); // folders first
    std::string expected = folder + "\\clip one.mpg";
    EXPECT_STREQ(file, expected.c_str());
    EXPECT_EQ(ofn.nFileOffset, folder.size() + 1);
    EXPECT_EQ(ofn.nFileExtension, expected.size() - 3);
    EXPECT_STREQ(ofn.lpstrFileTitle, "clip one.mpg");
    EXPECT_EQ(ofn.nFilterIndex, 1u);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    delete[] ofn.lpstrFileTitle;
}

TEST_F(FileDialogTest, MultipleSelectionAnswersAFolderAndNames) {
    DialogScript script({Select({1, 2}), Press(IDOK)});
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST;
    ASSERT_TRUE(GetOpenFileName(&ofn));
    std::string expected = folder + std::string("\0clip one.mpg\0clip two.mpg\0\0", 28);
    EXPECT_EQ(std::string(file, expected.size()), expected);
    EXPECT_EQ(ofn.nFileOffset, folder.size() + 1);
}

TEST_F(FileDialogTest, ADialogWithoutAFolderOpensWhereTheLastOneEnded) {
    DialogScript first({Select({0}), Press(IDOK), Select({0}), Press(IDOK)}); // into "sub folder", its file
    ofn.Flags = OFN_FILEMUSTEXIST;
    ofn.lpstrFilter = "All files\0*.*\0";
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_STREQ(file, (folder + "\\sub folder\\inner.vob").c_str());

    std::vector<std::string> rows;
    DialogScript next({[&](HWND dlg) { rows = Rows(dlg); }, Press(IDCANCEL)});
    std::memset(file, 0, sizeof file);
    ofn.lpstrInitialDir = nullptr;
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(rows, (std::vector<std::string>{"inner.vob"})) << "not the working folder";

    // After a restart of the program, too: a new process with the same settings.
    const std::string answer = temp.path() + "/rows.txt";
    setenv("TLX_DIALOG_ROWS", answer.c_str(), 1);
    const int code = RunProgram({"/proc/self/exe", "--gtest_filter=FileDialogRestart.OpensWithoutAFolder"});
    unsetenv("TLX_DIALOG_ROWS");
    EXPECT_EQ(code, 0);
    std::ifstream shown(answer);
    std::string row;
    rows.clear();
    while (std::getline(shown, row))
        rows.push_back(row);
    EXPECT_EQ(rows, (std::vector<std::string>{"inner.vob"})) << "the next start opens in the last folder";
}

// Run by the test above as the program started again: the rows of a dialog without a folder.
TEST(FileDialogRestart, OpensWithoutAFolder) {
    const char* answer = getenv("TLX_DIALOG_ROWS");
    if (!answer)
        GTEST_SKIP() << "started by ADialogWithoutAFolderOpensWhereTheLastOneEnded only";
    InitCommonControls();
    std::vector<std::string> rows;
    DialogScript script({[&](HWND dlg) { rows = Rows(dlg); }, Press(IDCANCEL)});
    char file[260] = "";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = "All files\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    EXPECT_FALSE(GetOpenFileName(&ofn));
    std::ofstream out(answer);
    for (const std::string& row : rows)
        out << row << "\n";
}

TEST_F(FileDialogTest, TypedNamesFoldersAndPatterns) {
    std::vector<std::string> inner, filtered;
    // A typed folder opens it; a typed pattern filters; a missing file is refused while the file must exist.
    DialogScript script({Type(kName, "sub folder"), Press(IDOK), [&](HWND dlg) { inner = Rows(dlg); },
                         Type(kName, "..\\*.txt"), Press(IDOK),
                         [&](HWND dlg) {
                             // "..\*.txt" names no folder: it is a pattern for this folder.
                             filtered = Rows(dlg);
                             SetDlgItemText(dlg, kName, "missing.mpg");
                         },
                         Press(IDOK), Key(VK_RETURN), // the "File not found" box
                         Type(kName, "inner.vob"), Press(IDOK)});
    ofn.Flags = OFN_FILEMUSTEXIST;
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(inner, (std::vector<std::string>{"inner.vob"}));
    EXPECT_TRUE(filtered.empty());
    EXPECT_STREQ(file, (folder + "\\sub folder\\inner.vob").c_str());
}

// A typed name may hold double quotes; names each in double quotes are a multiple selection (the form
// the name box shows for selected rows), and a name in them may hold double quotes too.
TEST_F(FileDialogTest, TypedNamesWithDoubleQuotes) {
    for (const char* name : {"say \"hi\".mpg", "\"quoted\".mpg"})
        std::ofstream(temp.path() + "/my media.v1/" + name) << "data";
    const std::string say = folder + "\\say \"hi\".mpg";
    const struct {
        const char* typed;
        bool multi;
        std::string answer;
    } cases[] = {
        {"say \"hi\".mpg", false, say},
        {"\"quoted\".mpg", false, folder + "\\\"quoted\".mpg"},
        {"\"say \"hi\".mpg\"", false, say},
        {"\"clip one.mpg\"", true, folder + "\\clip one.mpg"},
        {"\"clip one.mpg\"  \"say \"hi\".mpg\"", true, folder + std::string("\0clip one.mpg\0say \"hi\".mpg\0\0", 28)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A refused name opens a message box: it is closed, then the dialog is cancelled.
        DialogScript script({Type(kName, c.typed), Press(IDOK), Key(VK_RETURN), Press(IDCANCEL)});
        std::memset(file, 0, sizeof file);
        ofn.Flags = OFN_FILEMUSTEXIST | (c.multi ? OFN_ALLOWMULTISELECT | OFN_EXPLORER : 0);
        EXPECT_TRUE(GetOpenFileName(&ofn));
        EXPECT_EQ(std::string(file, c.answer.size() + 1), c.answer + '\0');
    }
}

TEST_F(FileDialogTest, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
    struct Case {
        const char* typed;
        std::vector<UINT> answers; // keys for the message boxes
        const char* result;        // null: cancelled
    };
    const Case cases[] = {
        {"new clip", {}, "new clip.mpg"},
        {"notes.txt", {VK_RETURN}, "notes.txt"}, // Yes replaces
        {"clip one", {VK_ESCAPE}, nullptr},      // No keeps the dialog open; then Cancel
    };
    for (const Case& c : cases) {
        std::vector<DialogScript::Step> steps{Type(kName, c.typed), Press(IDOK)};
        for (UINT key : c.answers)
            steps.push_back(key == VK_ESCAPE ? Key(VK_TAB) : Key(key)); // Tab to "No"
        if (!c.answers.empty() && c.answers[0] == VK_ESCAPE)
            steps.push_back(Key(VK_RETURN));
        if (!c.result)
            steps.push_back(Press(IDCANCEL));
        DialogScript script(steps);
        std::strcpy(file, "unchanged");
        ofn.lpstrDefExt = "mpg";
        ofn.Flags = OFN_OVERWRITEPROMPT;
        BOOL ok = GetSaveFileName(&ofn);
        EXPECT_EQ(ok, c.result != nullptr) << c.typed;
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        if (c.result)
            EXPECT_STREQ(file, (folder + "\\" + c.result).c_str()) << c.typed;
        else
            EXPECT_STREQ(file, "unchanged") << c.typed; // Cancel changes nothing
    }
}

TEST_F(FileDialogTest, ASmallBufferIsReportedAndBadRecordsFail) {
    DialogScript script({Select({1}), Press(IDOK)});
    ofn.nMaxFile = 8;
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    WORD need;
    std::memcpy(&need, file, 2);
    EXPECT_EQ(need, folder.size() + 14); // the path and its NUL
    OPENFILENAME bad{};
    bad.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileName(&bad));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

class FileDialogPicture : public FileDialogTest, public ::testing::WithParamInterface<LCID> {};

TEST_P(FileDialogPicture, RendersInTheThreadLanguage) {
    LCID old = GetThreadLocale();
    SetThreadLocale(GetParam());
    std::string lang = GetParam() == 0x0407 ? "de" : "en";
    std::string title;
    DialogScript script({Select({1}),
                         [&](HWND dlg) {
                             title = TextOf(dlg);
                             std::string path = std::string(TLX_TEST_BINARY_DIR) + "/filedialog_" + lang + ".png";
                             tlx::user::RenderWindowToPng(dlg, path.c_str());
                         },
                         Press(IDCANCEL)});
    EXPECT_FALSE(GetSaveFileName(&ofn));
    EXPECT_EQ(title, lang == "de" ? "Speichern unter" : "Save As");
    SetThreadLocale(old);
}

INSTANTIATE_TEST_SUITE_P(Languages, FileDialogPicture, ::testing::Values(0x0409, 0x0407));

} // namespace
