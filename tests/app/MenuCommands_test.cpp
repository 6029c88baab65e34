// The main window's menu commands as the user chooses them. The sweep: every command of the menus,
// read from the menu resource, chosen on each page (only while its item is enabled) either changes what
// the user sees (a window opens, the page, the window's state, a check mark, a list) or shows a message;
// nothing may return without an effect and without a word, in English and German. Then the settings
// files saved and loaded through the File menu.
#include "AppShellSupport.h"

#include "app/dlgLog.h"
#include "convert/dlgCaptureFormat.h"
#include "resources/EncodingOptionsIds.h"
#include "app/iEditModule.h"
#include "app/tlxMainDlg.h"
#include "resources/UiLanguage.h"

#include "platform/win32/Resource.h"

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "tests/platform/comctl/DialogScript.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

namespace {

// Every command id of a menu and its submenus, in menu order.
void CollectCommands(HMENU menu, std::vector<UINT>& ids) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            CollectCommands(sub, ids);
            continue;
        }
        const UINT id = GetMenuItemID(menu, i);
        if (id != 0 && id != static_cast<UINT>(-1))
            ids.push_back(id);
    }
}

// The state of every item after the window answered the update requests of each popup, as when the
// user opens the menus.
void CollectStates(HWND window, HMENU menu, std::map<UINT, UINT>& states) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            SendMessage(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), i);
            CollectStates(window, sub, states);
            continue;
        }
        const UINT id = GetMenuItemID(menu, i);
        if (id != 0 && id != static_cast<UINT>(-1))
            states[id] =
                GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    }
}

std::string TextOf(HWND window) {
    char text[512] = "";
    GetWindowText(window, text, sizeof text);
    return text;
}

// Windows the user meets while a command runs: each new visible top-level window is recorded with
// its caption and texts and closed the way a user leaves it (Cancel, No, OK, else the close box).
class WindowWatcher {
public:
    WindowWatcher() {
        s_self = this;
        m_timer = SetTimer(nullptr, 0, 20, Tick);
    }
    ~WindowWatcher() {
        KillTimer(nullptr, m_timer);
        s_self = nullptr;
    }
    void Arm(std::set<HWND> known) {
        m_known = std::move(known);
        m_seen.clear();
        m_armed = true;
    }
    void Disarm() { m_armed = false; }
    const std::vector<std::string>& seen() const { return m_seen; }
    static std::set<HWND> Visible() {
        std::set<HWND> windows;
        EnumWindows(
            [](HWND w, LPARAM p) -> BOOL {
                if (IsWindowVisible(w))
                    reinterpret_cast<std::set<HWND>*>(p)->insert(w);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&windows));
        return windows;
    }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (!s_self || !s_self->m_armed)
            return;
        for (HWND w : Visible()) {
            if (s_self->m_known.count(w))
                continue;
            std::string texts = TextOf(w);
            for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (IsWindowVisible(c) && !TextOf(c).empty())
                    texts += " | " + TextOf(c);
            s_self->m_seen.push_back(texts);
            s_self->m_known.insert(w);
            int button = 0;
            for (int id : {IDCANCEL, IDNO, IDOK})
                if (GetDlgItem(w, id)) {
                    button = id;
                    break;
                }
            if (button)
                PostMessage(w, WM_COMMAND, static_cast<WPARAM>(button), 0);
            else
                PostMessage(w, WM_CLOSE, 0, 0);
        }
    }
    static inline WindowWatcher* s_self = nullptr;
    std::set<HWND> m_known;
    std::vector<std::string> m_seen;
    UINT_PTR m_timer;
    bool m_armed = false;
};

// What the user can see of the program apart from new windows.
struct Visible {
    std::string title;
    bool iconic = false, shown = false, topmost = false, logShown = false;
    int module = 0, playlist = 0, selected = 0, position = 0, tracks = 0, clips = 0, logEntries = 0;
    std::vector<int> selectedRows; // the playlist's rows shown selected
    std::map<UINT, UINT> menu;

    bool SameAs(const Visible& o) const {
        // A log entry alone is not a word to the user; a cleared log is seen in the log window.
        return title == o.title && iconic == o.iconic && shown == o.shown && topmost == o.topmost &&
               // the list's inner position alone is nothing the user sees
               logShown == o.logShown && module == o.module && playlist == o.playlist &&
               selectedRows == o.selectedRows && tracks == o.tracks && clips == o.clips && logEntries <= o.logEntries &&
               menu == o.menu;
    }
};

Visible Look(tlxApp& app, HWND main) {
    Visible v;
    v.title = TextOf(main);
    v.iconic = IsIconic(main);
    v.shown = IsWindowVisible(main);
    v.topmost = (GetWindowLong(main, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    auto* dlg = static_cast<tlxMainDlg*>(GetMainDlg());
    v.logShown = dlg->LogWindow() && dlg->LogWindow()->m_hWnd && IsWindowVisible(dlg->LogWindow()->m_hWnd);
    v.module = app.m_nCurrentModule;
    v.playlist = app.m_Playlist.GetCount();
    v.selected = app.m_Playlist.GetSelectedCount();
    v.position = app.m_Playlist.GetPos();
    for (int i = 0; i < app.m_Playlist.GetCount(); ++i)
        if (app.m_Playlist.IsSelected(i))
            v.selectedRows.push_back(i);
    v.tracks = app.ConvertModule()->GetDisplayItems()->GetCount();
    v.clips = app.EditModule()->GetDisplayItems()->GetCount();
    v.logEntries = app.GetCount();
    CollectStates(main, GetMenu(main), v.menu);
    return v;
}

// One step of the sweep per timer tick while the main window's modal loop runs.
std::function<void()> g_step;
void CALLBACK RunStep(HWND, UINT, UINT_PTR, DWORD) {
    if (g_step)
        g_step();
}

struct Finding {
    int page;
    UINT id;
    std::string what;
};

// Runs the sweep in one language; the commands that answered nothing are returned.
std::vector<Finding> Sweep(const char* lang, const std::string& name) {
    ScratchRun run("sweep_" + name);
    EXPECT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "Lang", lang), 0);
    FakeDesktopOpener opener; // a page the desktop opens is an effect the user sees
    tlxApp app;
    app.m_skinsFolder = BuiltSkins().c_str();
    std::vector<Finding> findings;
    if (!app.StartUp()) {
        ADD_FAILURE() << "start-up";
        return findings;
    }
    GetOptions().m_UIMode = 0;
    // Something on each list for the commands that act on a list.
    const std::string clip = ShortClip("sweep.mpg");
    xArray<xFilePath, LPCSTR> files;
    const std::string clip2 = ShortClip("sweep2.mpg");
    files.Add(clip.c_str());
    files.Add(clip2.c_str());
    app.AddToPlaylist(files);
    app.m_Playlist.Select(0, true, 0);

    // The commands come from the menu resource of the language, not from a list in this test.
    std::vector<UINT> commands;
    HMENU resource = LoadMenu(nullptr, MAKEINTRESOURCE(IDR_MAINFRAME));
    CollectCommands(resource, commands);
    DestroyMenu(resource);
    EXPECT_GT(commands.size(), 25u);

    std::deque<std::pair<int, UINT>> steps;
    for (int page = 0; page < 3; ++page)
        for (UINT id : commands)
            if (id != ID_APP_EXIT)
                steps.emplace_back(page, id);

    WindowWatcher watcher;
    bool busy = false, ended = false;
    g_step = [&] {
        iMainDlg* mainDlg = GetMainDlg();
        if (busy || !mainDlg || !mainDlg->GetHwnd())
            return;
        busy = true;
        HWND main = mainDlg->GetHwnd();
        if (steps.empty()) {
            if (!ended) {
                ended = true;
                SendMessage(main, WM_COMMAND, ID_APP_EXIT, 0); // the last command: the program ends
            }
            busy = false;
            return;
        }
        const auto [page, id] = steps.front();
        steps.pop_front();
        if (IsIconic(main) || !IsWindowVisible(main))
            ShowWindow(main, SW_RESTORE);
        if (app.m_nCurrentModule != page)
            SendMessage(main, WM_COMMAND, ID_MODE_CONVERT + page, 0);
        const Visible before = Look(app, main);
        const UINT state = before.menu.count(id) ? before.menu.at(id) : MF_GRAYED;
        if (state & (MF_GRAYED | MF_DISABLED)) { // the user cannot choose it
            busy = false;
            return;
        }
        watcher.Arm(WindowWatcher::Visible());
        const size_t opened = opener.Opened().size();
        SendMessage(main, WM_COMMAND, id, 0);
        // A window opened by the command through a posted message comes up meanwhile.
        testsupport::PumpFor(std::chrono::milliseconds(100));
        watcher.Disarm();
        const Visible after = Look(app, main);
        if (watcher.seen().empty() && before.SameAs(after) && !(state & MF_CHECKED) &&
            !testsupport::PumpUntil([&] { return opener.Opened().size() > opened; }, std::chrono::seconds(5))) {
            std::string logged; // what went only to the log, to tell the reader why
            for (int i = before.logEntries; i < app.GetCount(); ++i)
                logged += std::string(" / ") + static_cast<const char*>(app.GetItemText(i, 0));
            findings.push_back({page, id, "no effect and no message" + logged});
        }
        busy = false;
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, RunStep);
    EXPECT_TRUE(app.RunMainWindow());
    KillTimer(nullptr, timer);
    g_step = nullptr;
    EXPECT_TRUE(steps.empty()) << steps.size() << " commands were not reached";
    EXPECT_TRUE(ended);
    EXPECT_EQ(GetMainDlg(), nullptr) << "Quit ends the program";
    app.ExitInstance();
    return findings;
}

std::string Describe(const std::vector<Finding>& findings) {
    std::ostringstream out;
    for (const Finding& f : findings)
        out << "page " << f.page << ", command " << f.id << ": " << f.what << "\n";
    return out.str();
}

} // namespace

TEST(MenuSweep, EveryMenuCommandOnEveryPageAnswersTheUser) {
    for (const char* lang : {"en", "de"}) {
        const std::vector<Finding> findings = Sweep(lang, lang);
        EXPECT_TRUE(findings.empty()) << lang << ":\n" << Describe(findings);
    }
    ApplyUiLanguage(UiLanguage::English);
}

namespace {

// Runs the main window modally, one step per timer tick with its window; the next step waits until the
// dialogs of the last one have closed. The application ends its run afterwards.
void RunMainWindowSteps(tlxApp& app, std::deque<std::function<void(HWND)>> steps) {
    bool busy = false;
    g_step = [&] {
        iMainDlg* main = GetMainDlg();
        if (busy || steps.empty() || !main || !main->GetHwnd())
            return;
        busy = true;
        auto step = std::move(steps.front());
        steps.pop_front();
        step(main->GetHwnd());
        busy = false;
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, RunStep);
    EXPECT_TRUE(app.RunMainWindow());
    KillTimer(nullptr, timer);
    g_step = nullptr;
    EXPECT_TRUE(steps.empty()) << steps.size() << " steps were not reached";
    app.ExitInstance();
}

// Acts like a user on the file dialog a command opens: each step runs on a timer tick with the visible
// window that holds a file-name field, whichever window is active.
class FileDialogHand {
public:
    using Step = std::function<void(HWND)>;
    explicit FileDialogHand(std::vector<Step> steps) {
        s_steps = std::move(steps);
        s_next = 0;
        m_timer = SetTimer(nullptr, 0, 10, Tick);
    }
    ~FileDialogHand() { KillTimer(nullptr, m_timer); }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (s_next >= s_steps.size())
            return;
        for (HWND w : WindowWatcher::Visible())
            if (GetDlgItem(w, 0x480)) {
                Step step = s_steps[s_next++];
                step(w);
                return;
            }
    }
    static inline std::vector<Step> s_steps;
    static inline size_t s_next = 0;
    UINT_PTR m_timer;
};

// The names the file list of an open dialog shows.
std::vector<std::string> ListedNames(HWND dialog) {
    HWND list = GetDlgItem(dialog, 0x460);
    std::vector<std::string> names;
    const int count = int(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        char text[260] = "";
        LVITEM item = {};
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessage(list, LVM_GETITEMTEXT, row, reinterpret_cast<LPARAM>(&item));
        names.push_back(text);
    }
    return names;
}

} // namespace

// File > Save Settings as... with a name typed without an extension writes the page's project file
// (or playlist) with its extension, and File > Load Settings... lists it.
TEST(MenuCommands, SettingsSavedUnderABareNameGetTheirExtensionAndAreListedForLoading) {
    ScratchRun run("settings_files");
    ASSERT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "Lang", "en"), 0);
    ASSERT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "LogErrorMessageBoxes", "0"), 0);
    tlxApp app;
    app.m_skinsFolder = BuiltSkins().c_str();
    ASSERT_TRUE(app.StartUp());
    GetOptions().m_UIMode = 0;
    const std::string folder = ScratchFolder("settings files");
    const struct {
        int page;
        const char *name, *saved;
    } kCases[] = {{0, "proj1", "proj1.txcp"}, {1, "list1", "list1.txpl"}, {2, "cut1", "cut1.txep"}};
    std::deque<std::function<void(HWND)>> steps;
    std::vector<std::string> listed[3];
    for (const auto& c : kCases) {
        steps.push_back([&, c](HWND main) {
            SendMessage(main, WM_COMMAND, ID_MODE_CONVERT + c.page, 0);
            FileDialogHand hand({tlx::test::Type(0x480, folder + "\\" + c.name), tlx::test::Press(IDOK)});
            SendMessage(main, WM_COMMAND, ID_SAVE_SETTINGS, 0);
        });
        steps.push_back([&, c](HWND main) {
            FileDialogHand hand({tlx::test::Type(0x480, folder), tlx::test::Press(IDOK),
                                 [&, c](HWND dialog) { listed[c.page] = ListedNames(dialog); },
                                 tlx::test::Press(IDCANCEL)});
            SendMessage(main, WM_COMMAND, ID_LOAD_SETTINGS, 0);
        });
    }
    steps.push_back([](HWND main) { SendMessage(main, WM_CLOSE, 0, 0); });
    RunMainWindowSteps(app, std::move(steps));
    for (const auto& c : kCases) {
        EXPECT_TRUE(std::filesystem::is_regular_file(LinuxPath(folder + "\\" + c.saved))) << c.saved;
        EXPECT_FALSE(std::filesystem::exists(LinuxPath(folder + "\\" + c.name))) << c.name;
        EXPECT_EQ(listed[c.page], std::vector<std::string>{c.saved}) << "Load Settings on page " << c.page;
    }
}

// File > Save Log... offers text files in its "Files of type" list and writes the log under the typed
// name with ".txt".
TEST(MenuCommands, SaveLogOffersTextFilesAndWritesOne) {
    ScratchRun run("save_log");
    ASSERT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "Lang", "en"), 0);
    tlxApp app;
    app.m_skinsFolder = BuiltSkins().c_str();
    ASSERT_TRUE(app.StartUp());
    const std::string folder = ScratchFolder("saved log");
    std::vector<std::string> types;
    std::deque<std::function<void(HWND)>> steps;
    steps.push_back([&](HWND main) {
        FileDialogHand hand({[&](HWND dialog) {
                                 HWND combo = GetDlgItem(dialog, 0x470);
                                 const int count = int(SendMessage(combo, CB_GETCOUNT, 0, 0));
                                 for (int i = 0; i < count; ++i) {
                                     char text[128] = "";
                                     SendMessage(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
                                     types.push_back(text);
                                 }
                             },
                             tlx::test::Type(0x480, folder + "\\run"), tlx::test::Press(IDOK)});
        SendMessage(main, WM_COMMAND, 1500, 0);
    });
    steps.push_back([](HWND main) { SendMessage(main, WM_CLOSE, 0, 0); });
    RunMainWindowSteps(app, std::move(steps));
    ASSERT_FALSE(types.empty()) << "the Files of type list is empty";
    EXPECT_EQ(types.front(), "Text files (*.txt)");
    EXPECT_TRUE(std::filesystem::is_regular_file(LinuxPath(folder + "\\run.txt")));
}

// Options > Formats... opened from the main window (the program's skin and dialog hook in place): the
// General page's "Load Options..." and "Save Options..." and the PreProcessing page's "..." open their
// file dialogs, and "RealMedia Options..." says that the plug-in is missing.
TEST(MenuCommands, FormatsDialogButtonsOpenTheirWindows) {
    ScratchRun run("formats_buttons");
    ASSERT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "Lang", "en"), 0);
    tlxApp app;
    app.m_skinsFolder = BuiltSkins().c_str();
    ASSERT_TRUE(app.StartUp());
    GetOptions().m_UIMode = 0;
    const UINT kButtons[][2] = {{ID_ENC_GENERAL, IDC_ENC_OPEN_OPTIONS},
                                {ID_ENC_GENERAL, IDC_ENC_SAVE_OPTIONS},
                                {ID_ENC_PREPROCESSING, IDC_ENC_FILTER_BROWSE},
                                {ID_ENC_REALMEDIA, IDC_ENC_REAL_OPTIONS}};
    std::vector<std::string> opened;
    std::vector<tlx::test::DialogScript::Step> script;
    for (const auto& b : kButtons) {
        script.push_back([b](HWND dialog) {
            auto* formats = dynamic_cast<dlgCaptureFormat*>(CWnd::FromHandlePermanent(dialog));
            ASSERT_NE(formats, nullptr) << "the Formats dialog is the active window";
            xCmdDialog* page = formats->Pages().FindPage(b[0]);
            HWND button = page ? ::GetDlgItem(page->m_hWnd, int(b[1])) : nullptr;
            ASSERT_TRUE(button && IsWindowEnabled(button)) << b[1];
            PostMessage(page->m_hWnd, WM_COMMAND, MAKEWPARAM(b[1], BN_CLICKED), LPARAM(button));
        });
        script.push_back([&opened](HWND active) {
            const bool other = !dynamic_cast<dlgCaptureFormat*>(CWnd::FromHandlePermanent(active));
            opened.push_back(other ? TextOf(active) : "");
            if (other)
                PostMessage(active, WM_COMMAND, GetDlgItem(active, IDCANCEL) ? IDCANCEL : IDOK, 0);
        });
    }
    script.push_back(tlx::test::Press(IDCANCEL));
    std::deque<std::function<void(HWND)>> steps = {[&](HWND main) {
                                                       tlx::test::DialogScript formats(script);
                                                       SendMessage(main, WM_COMMAND, ID_FORMATS, 0);
                                                   },
                                                   [](HWND main) { SendMessage(main, WM_CLOSE, 0, 0); }};
    RunMainWindowSteps(app, std::move(steps));
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened[0], "Open");
    EXPECT_EQ(opened[1], "Save As");
    EXPECT_EQ(opened[2], "Open");
    EXPECT_EQ(opened[3], "Error") << "the error dialog says the RealMedia plug-in cannot be used";
}

// Help > Help and Homepage open the first page of the help shipped beside the program, Online Update
// its page on updating, each with the desktop's opener and in the program's language; every page is
// there.
TEST(MenuCommands, HelpOpensTheShippedPagesInTheProgramsLanguage) {
    for (const char* lang : {"en", "de"}) {
        SCOPED_TRACE(lang);
        ScratchRun run(std::string("help_") + lang);
        ASSERT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "Lang", lang), 0);
        // The installation's marker that offers the update command.
        ASSERT_EQ(
            WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "VersionMode", "{ECE355F2-E477-47db-83DA-6311841ABC22}"), 0);
        FakeDesktopOpener opener;
        tlxApp app;
        app.m_skinsFolder = BuiltSkins().c_str();
        ASSERT_TRUE(app.StartUp());
        std::deque<std::function<void(HWND)>> steps;
        for (const UINT id : {UINT(ID_HELP_INDEX), UINT(ID_HOMEPAGE), UINT(ID_ONLINE_UPDATE)})
            steps.push_back([&opener, id](HWND main) {
                const size_t before = opener.Opened().size();
                SendMessage(main, WM_COMMAND, id, 0);
                EXPECT_TRUE(
                    testsupport::PumpUntil([&] { return opener.Opened().size() > before; }, std::chrono::seconds(30)))
                    << "command " << id;
            });
        steps.push_back([](HWND main) { SendMessage(main, WM_CLOSE, 0, 0); });
        RunMainWindowSteps(app, std::move(steps));
        const std::string help =
            (std::filesystem::path(TLX_TEST_BINARY_DIR) / "help" / lang).lexically_normal().string();
        const std::vector<std::string> opened = opener.Opened();
        EXPECT_EQ(opened,
                  (std::vector<std::string>{help + "/index.html", help + "/index.html", help + "/update.html"}));
        for (const std::string& page : opened)
            EXPECT_TRUE(std::filesystem::is_regular_file(page)) << page;
    }
    ApplyUiLanguage(UiLanguage::English);
}
