// The settings and lists are saved while the program runs, not only at its end: a target and an option
// changed through the program's own controls are there at the next start after the program was killed;
// a program left alone does not store its state again and again; a configuration folder that takes no file
// is told once, naming the folder and the cause.
#include "tests/app/convert/PageScript.h"
#include "tests/app/AppShellSupport.h"

#include "app/tlxMainDlg.h"
#include "convert/tlxConvertModule.h"
#include "foundation/xArchive.h"
#include "skin/tlxZoneWnd.h"
#include "tests/platform/comctl/DialogScript.h"
#include "tests/support/SmallDisk.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace convmodtest;
using namespace tlx::test;

fs::path ConfigFolder() {
    return fs::path(std::getenv("HOME")) / ".config" / "talvix";
}

// Whether the state file holds options with "Always Overwrite Existing Files" ticked.
bool StoredOverwrite(const fs::path& state) {
    if (!fs::exists(state))
        return false;
    iArchive* archive = xArchive::Open();
    tlxOptions stored;
    const bool ticked = archive->Load(WindowsPathFromLinux(state.string()).c_str()) &&
                        archive->SerializeChild("Options", &stored) && stored.m_bOverwriteFiles == 1;
    archive->Close();
    return ticked;
}

constexpr UINT kSvcd = 1901;

HWND Page(HWND main) {
    return ::GetDlgItem(main, ID_MODE_CONVERT);
}

// The folders dialog opened from the main window, "Always Overwrite Existing Files" ticked and OK pressed.
void TickOverwriteInTheOptions(HWND main) {
    DialogScript dialog({Press(IDC_OVERWRITE_FILES), Press(IDOK)});
    SendMessage(main, WM_COMMAND, ID_FOLDERS, 0);
}

} // namespace

// The run that is killed: started by the test below in the test's home. It chooses DVD on the conversion
// page, then ticks the overwrite option, and kills itself once the state file holds the option.
TEST(KilledAfterAChange, DISABLED_ChangesSettingsUntilKilled) {
    if (!std::getenv("TLX_KILLED_AFTER_A_CHANGE"))
        GTEST_SKIP() << "run by SavedState.AChangeOutlivesAKill";
    tlxApp app;
    app.m_skinsFolder = BuiltSkins().c_str();
    ASSERT_TRUE(app.StartUp());
    const fs::path state = LinuxPath(static_cast<LPCSTR>(app.StateFilePath()));
    PageScript script({
        {nullptr,
         [&](HWND w) {
             SendMessage(Page(w), WM_COMMAND, kDvd, 0);
             TickOverwriteInTheOptions(w);
         }},
        {[&] { return StoredOverwrite(state); }, [](HWND) { raise(SIGKILL); }},
    });
    app.RunMainWindow();
    FAIL() << "the state file did not change";
}

TEST(SavedState, AChangeOutlivesAKill) {
    ScratchRun run("saved_state_killed");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    ASSERT_TRUE(ChooseEnglish());
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=KilledAfterAChange.DISABLED_ChangesSettingsUntilKilled";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    setenv("TLX_KILLED_AFTER_A_CHANGE", "1", 1);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ);
    unsetenv("TLX_KILLED_AFTER_A_CHANGE");
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run ended by itself: " << status;

    tlxApp app;
    tlxConvertModule* module = StartConversionProgram(app, run);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->Profile().VideoFormat, tlxCompressProfile::FormatDVD);
    EXPECT_EQ(GetOptions().m_bOverwriteFiles, 1);
    app.ExitInstance();
}

// The state is stored to be compared only after messages that may have changed it: a program left alone
// stores nothing after its first look, while the ticks go on; an option changed through the options dialog
// is then written.
TEST(SavedState, AnIdleProgramStoresNothingUntilAChange) {
    ScratchRun run("saved_state_idle");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    ASSERT_TRUE(ChooseEnglish());
    tlxApp app;
    ASSERT_NE(StartConversionProgram(app, run), nullptr);
    const fs::path state = LinuxPath(static_cast<LPCSTR>(app.StateFilePath()));
    unsigned stores = 0;
    int looks = 0;
    PageScript script({
        {[&] { return app.StateStores() >= 1; }, [&](HWND) { stores = app.StateStores(); }},
        // Looks of its own as well as the timer's, with the main window running meanwhile.
        {[&] {
             app.SaveStateIfChanged();
             return ++looks >= 60;
         },
         [&](HWND w) {
             EXPECT_EQ(app.StateStores(), stores);
             TickOverwriteInTheOptions(w);
         }},
        {[&] { return StoredOverwrite(state); }, [](HWND w) { SendMessage(w, WM_CLOSE, 0, 0); }},
    });
    EXPECT_TRUE(app.RunMainWindow());
    EXPECT_EQ(script.done, 3) << LogLines(app);
    EXPECT_GT(app.StateStores(), stores);
    app.ExitInstance();
}

// A configuration folder on a read-only disk: the first change that cannot be saved is told in one
// message naming the folder and the cause; later changes and the end of the run add none.
TEST(SavedState, AReadOnlyConfigurationFolderIsToldOnce) {
    ScratchRun run("saved_state_read_only");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    ASSERT_TRUE(ChooseEnglish());
    testsupport::SmallDisk disk(ConfigFolder(), 1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << "a small file system cannot be mounted here";
    ASSERT_TRUE(disk.makeReadOnly());
    tlxApp app;
    ASSERT_NE(StartConversionProgram(app, run), nullptr);
    const auto failedSaves = [&] {
        int n = 0;
        for (int i = 0; i < app.GetCount(); ++i)
            n += std::string(app.GetItemText(i, 0)).find("cannot be written in") != std::string::npos;
        return n;
    };
    MessageBoxRecorder boxes;
    PageScript script({
        {nullptr, [](HWND w) { SendMessage(Page(w), WM_COMMAND, kDvd, 0); }},
        {[&] { return !boxes.texts().empty(); }, [](HWND w) { SendMessage(Page(w), WM_COMMAND, kSvcd, 0); }},
        {[&] { return failedSaves() >= 2; }, [](HWND w) { SendMessage(w, WM_CLOSE, 0, 0); }},
    });
    EXPECT_TRUE(app.RunMainWindow());
    EXPECT_EQ(script.done, 3) << LogLines(app);
    app.ExitInstance();
    ASSERT_EQ(boxes.texts().size(), 1u) << testing::PrintToString(boxes.texts());
    EXPECT_EQ(boxes.texts()[0], "Your settings and lists cannot be saved in the folder " + ConfigFolder().string() +
                                    ": The media is write protected.\nFrom now on, changes are lost when the program "
                                    "ends.");
}

// A conversion list too large to be stored (the test lowers the limit, which is 2 GB) fails the save, told
// once by what the user knows it as; the state file keeps the last state that could be stored, never a
// state with the list emptied.
TEST(SavedState, AListTooLargeToStoreKeepsTheFileAndIsTold) {
    ScratchRun run("saved_state_too_large");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    ASSERT_TRUE(ChooseEnglish());
    tlxApp app;
    tlxConvertModule* module = StartConversionProgram(app, run);
    ASSERT_NE(module, nullptr);
    const fs::path state = LinuxPath(static_cast<LPCSTR>(app.StateFilePath()));
    const auto tooLarge = [&] {
        int n = 0;
        for (int i = 0; i < app.GetCount(); ++i)
            n += std::string(app.GetItemText(i, 0)).find("too large") != std::string::npos;
        return n;
    };
    const auto contents = [&] {
        std::ifstream in(state, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::optional<MessageBoxRecorder> boxes; // after the options dialog, which it would answer
    std::string saved;
    PageScript script({
        {nullptr, [](HWND w) { TickOverwriteInTheOptions(w); }},
        {[&] { return StoredOverwrite(state); },
         [&](HWND w) {
             saved = contents();
             boxes.emplace();
             module->Tracks().LimitStoredSize(1); // even an empty list's count takes more
             SendMessage(Page(w), WM_COMMAND, kDvd, 0);
         }},
        {[&] { return !boxes->texts().empty(); }, [](HWND w) { SendMessage(Page(w), WM_COMMAND, kSvcd, 0); }},
        {[&] { return module->Profile().VideoFormat == tlxCompressProfile::FormatSVCD; },
         [](HWND w) { SendMessage(w, WM_CLOSE, 0, 0); }},
    });
    EXPECT_TRUE(app.RunMainWindow());
    EXPECT_EQ(script.done, 4) << LogLines(app);
    app.ExitInstance();
    ASSERT_TRUE(boxes);
    ASSERT_EQ(boxes->texts().size(), 1u) << testing::PrintToString(boxes->texts());
    EXPECT_EQ(boxes->texts()[0], "Your settings and lists cannot be saved in the folder " + ConfigFolder().string() +
                                     ": the conversion list is too large to be stored (more than 2 GB)\nFrom now on, "
                                     "changes are lost when the program ends.");
    EXPECT_EQ(tooLarge(), 1) << "the same cause is logged once, not at every tick";
    EXPECT_FALSE(saved.empty());
    EXPECT_EQ(contents(), saved);
}

// The saved lists are read after the first window is on the screen. Nothing of them may be lost meanwhile:
// a page opened at once shows every entry, a save or an exit writes them all, and damage found late is
// told as a damaged file, kept beside the new one.
namespace {

constexpr int kEntries = 3;

fs::path StateFile(tlxApp& app) {
    return LinuxPath(static_cast<LPCSTR>(app.StateFilePath()));
}

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stored bytes of the playlist and of the conversion list in the state file.
std::string ListBytes(const fs::path& state) {
    std::string bytes;
    auto* archive = static_cast<xArchive*>(xArchive::Open());
    if (archive->Load(WindowsPathFromLinux(state.string()).c_str()))
        for (xArchive* list : {archive->GetChild("playlist"), archive->GetChild("ConvertModule")->GetChild("tracks")})
            if (const int size = list->GetData("content", nullptr, 0); size > 0)
                bytes.append(reinterpret_cast<const char*>(list->GetDataPtr("content")), static_cast<size_t>(size));
    archive->Close();
    return bytes;
}

// A run that saves a playlist and a conversion list of kEntries files each.
void SaveLists(const ScratchRun& run) {
    tlxApp app;
    tlxConvertModule* module = StartConversionProgram(app, run);
    ASSERT_NE(module, nullptr);
    xArray<xFilePath, LPCSTR> files;
    for (int i = 0; i < kEntries; ++i) {
        const std::string path = run.home().folder() + "\\clip" + std::to_string(i) + ".mpg";
        files.Add(path.c_str());
        module->Tracks().NewAssoc()->key.SetPath(path.c_str());
    }
    app.AddToPlaylist(files);
    app.ExitInstance();
}

// The entries a start of the program reads from the state file (its lists read whole).
std::pair<int, int> StoredEntries(const ScratchRun& run) {
    tlxApp app;
    tlxConvertModule* module = StartConversionProgram(app, run);
    const std::pair<int, int> entries{app.Playlist().GetCount(), module ? module->Tracks().GetCount() : -1};
    app.ExitInstance();
    return entries;
}

} // namespace

// The player's tab clicked as the main window is first shown, before the lists were read: the playlist
// page shows every entry at once, and so do the conversion list and its total.
TEST(SavedLists, APageOpenedAtOnceShowsEveryEntry) {
    ScratchRun run("saved_lists_at_once");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    ASSERT_TRUE(ChooseEnglish());
    ASSERT_NO_FATAL_FAILURE(SaveLists(run));
    tlxApp app;
    tlxConvertModule* module = StartConversionProgram(app, run);
    ASSERT_NE(module, nullptr);
    static bool s_waitedAtClick = false, s_clicked = false;
    static int s_shownRows = -1, s_shownModule = -1;
    static tlxApp* s_app = &app;
    static HHOOK s_shown = nullptr, s_taken = nullptr;
    static const UINT kLook = RegisterWindowMessage("saved lists: look");
    // As the main window is shown: the click, then a look once it has been handled, both queued before any
    // timer of the program.
    s_shown = SetWindowsHookEx(
        WH_CALLWNDPROC,
        [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
            const auto* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
            iMainDlg* main = GetMainDlg();
            const HWND w = main ? main->GetHwnd() : nullptr;
            if (code == HC_ACTION && w && m->hwnd == w && m->message == WM_SHOWWINDOW && m->wParam && !s_clicked) {
                s_clicked = true;
                s_waitedAtClick = s_app->m_Playlist.LoadPending();
                tlxZoneWnd* tabs = FindZoneWnd(::GetDlgItem(w, 1202));
                if (tabs && tabs->GetElement()) {
                    const tlxSkinZone box = tabs->GetElement()->GetZoneRect(127); // the player's tab
                    const LPARAM at = MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2);
                    PostMessage(tabs->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
                    PostMessage(tabs->m_hWnd, WM_LBUTTONUP, 0, at);
                }
                PostMessage(w, kLook, 0, 0);
            }
            return CallNextHookEx(s_shown, code, wParam, lParam);
        },
        nullptr, GetCurrentThreadId());
    s_taken = SetWindowsHookEx(
        WH_GETMESSAGE,
        [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
            const auto* m = reinterpret_cast<const MSG*>(lParam);
            iMainDlg* main = GetMainDlg();
            if (code == HC_ACTION && main && m->hwnd == main->GetHwnd() && m->message == kLook) {
                s_shownModule = s_app->m_nCurrentModule;
                const HWND list = ::GetDlgItem(::GetDlgItem(m->hwnd, ID_MODE_PLAYER), 1206);
                s_shownRows = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
            }
            return CallNextHookEx(s_taken, code, wParam, lParam);
        },
        nullptr, GetCurrentThreadId());
    int convertRows = -1;
    PageScript script({{[] { return s_shownRows >= 0; },
                        [&](HWND w) {
                            const HWND list = ::GetDlgItem(::GetDlgItem(w, ID_MODE_CONVERT), 1249);
                            convertRows = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
                            SendMessage(w, WM_CLOSE, 0, 0);
                        }}});
    EXPECT_TRUE(app.RunMainWindow());
    UnhookWindowsHookEx(s_taken);
    UnhookWindowsHookEx(s_shown);
    EXPECT_TRUE(s_waitedAtClick) << "the lists were read before the click: the test shows nothing";
    EXPECT_EQ(s_shownModule, 1);
    EXPECT_EQ(s_shownRows, kEntries);
    EXPECT_EQ(convertRows, kEntries);
    app.ExitInstance();
}

// A save, or an exit, before the lists were read writes every entry: the lists are stored as they were.
TEST(SavedLists, ASaveOrAnExitBeforeTheListsWereReadKeepsEveryEntry) {
    ScratchRun run("saved_lists_exit");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    ASSERT_TRUE(ChooseEnglish());
    ASSERT_NO_FATAL_FAILURE(SaveLists(run));
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "exit");
        fs::path state;
        std::string before;
        {
            tlxApp app;
            ASSERT_NE(StartConversionProgram(app, run), nullptr);
            state = StateFile(app);
            before = ListBytes(state);
            ASSERT_GT(before.size(), 100u);
            ASSERT_TRUE(app.m_Playlist.LoadPending());
            if (save) {
                EXPECT_TRUE(app.SerializeStateFile(false));
            }
            app.ExitInstance();
        }
        EXPECT_TRUE(ListBytes(state) == before) << "the stored lists changed";
        EXPECT_EQ(StoredEntries(run), std::make_pair(kEntries, kEntries));
    }
}

// A conversion list whose bytes are damaged inside an intact file is found only when it is read, after the
// first window: the user is told as of a damaged file, and the file as it was is kept beside the new one.
TEST(SavedLists, ADamagedListFoundLateIsToldAndTheFileKept) {
    ScratchRun run("saved_lists_damaged");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    ASSERT_TRUE(ChooseEnglish());
    ASSERT_NO_FATAL_FAILURE(SaveLists(run));
    std::string damaged;
    {
        tlxApp app;
        ASSERT_NE(StartConversionProgram(app, run), nullptr);
        const CString path = app.StateFilePath();
        app.ExitInstance();
        iArchive* archive = xArchive::Open();
        ASSERT_TRUE(archive->Load(path));
        auto* tracks = static_cast<xArchive*>(archive)->GetChild("ConvertModule")->GetChild("tracks");
        std::vector<BYTE> content(static_cast<size_t>(tracks->GetData("content", nullptr, 0)));
        ASSERT_GT(content.size(), 8u);
        tracks->GetData("content", content.data(), static_cast<int>(content.size()));
        content.resize(content.size() - 4); // the last track is cut
        tracks->SetData("content", content.data(), static_cast<int>(content.size()));
        EXPECT_TRUE(archive->Save(path));
        archive->Close();
        damaged = FileText(LinuxPath(static_cast<LPCSTR>(path)));
    }
    fs::path state;
    MessageBoxRecorder boxes;
    {
        tlxApp app;
        tlxConvertModule* module = StartConversionProgram(app, run);
        ASSERT_NE(module, nullptr);
        state = StateFile(app);
        EXPECT_TRUE(boxes.texts().empty()) << "the start itself finds nothing wrong";
        PageScript script({{[&] { return !boxes.texts().empty(); }, [](HWND w) { SendMessage(w, WM_CLOSE, 0, 0); }}});
        EXPECT_TRUE(app.RunMainWindow());
        EXPECT_EQ(app.Playlist().GetCount(), kEntries) << "an intact list is kept";
        EXPECT_EQ(module->Tracks().GetCount(), 0);
        app.ExitInstance();
    }
    const std::string kept = state.string() + ".bak";
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"The file of your lists " + state.string() +
                                                      " was damaged. It has been kept as " + kept +
                                                      ", and the list of files to convert starts empty."});
    EXPECT_EQ(FileText(kept), damaged);
    EXPECT_EQ(StoredEntries(run), std::make_pair(kEntries, 0));
}
