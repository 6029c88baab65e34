// The main window run modally as the program runs it, driven by a script of commands and keys, each
// module rendered to PNG in both languages.
#include "AppShellSupport.h"

#include "app/dlgLog.h"
#include "app/tlxMainDlg.h"
#include "app/tlxTimeline.h"
#include "app/xMediaPlayer.h"
#include "skin/tlxSkinElement.h"
#include "skin/tlxZoneWnd.h"
#include "resources/UiLanguage.h"

#include "platform/user/Display.h"
#include "platform/user/Render.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <functional>
#include <set>

#include <gtest/gtest.h>

namespace {

// Runs one step of the script per timer tick while the main window's modal loop runs.
class Script {
public:
    explicit Script(std::deque<std::function<void(HWND)>> steps) : m_steps(std::move(steps)) {
        s_self = this;
        m_timer = SetTimer(nullptr, 0, 30, Tick);
    }
    ~Script() {
        KillTimer(nullptr, m_timer);
        s_self = nullptr;
    }
    int done = 0;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        Script* self = s_self;
        iMainDlg* main = GetMainDlg();
        if (!self || !main || !main->GetHwnd() || self->m_steps.empty() || self->m_busy)
            return;
        self->m_busy = true;
        auto step = std::move(self->m_steps.front());
        self->m_steps.pop_front();
        step(main->GetHwnd());
        ++self->done;
        self->m_busy = false;
    }
    static inline Script* s_self = nullptr;
    std::deque<std::function<void(HWND)>> m_steps;
    UINT_PTR m_timer;
    bool m_busy = false;
};

std::string Title(HWND window) {
    char text[256] = "";
    GetWindowText(window, text, sizeof text);
    return text;
}

void Render(HWND window, const std::string& name) {
    RedrawWindow(window, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const std::string path = std::string(TLX_TEST_BINARY_DIR) + "/" + name;
    EXPECT_TRUE(tlx::user::RenderWindowToPng(window, path.c_str())) << path;
}

// The player panel of a page is clear of the video above it (and the list of the video beside it)
// and shows its captions: the pixels of the panel drawn in a colour whose red stands well above its
// green and blue (the player page's caption colour), and of a light grey (the times, and the
// cutter's captions).
void ExpectPanelShown(HWND main, UINT pageId, int videoId, bool redCaptions) {
    HWND page = ::GetDlgItem(main, static_cast<int>(pageId));
    HWND panel = ::GetDlgItem(page, IDC_PLAYER_PANEL), video = ::GetDlgItem(page, videoId);
    ASSERT_TRUE(panel && video);
    RECT p{}, v{};
    GetWindowRect(panel, &p);
    GetWindowRect(video, &v);
    EXPECT_LE(v.bottom, p.top) << "the video control covers the panel";
    RECT l{}; // and it leaves the list beside it clear (the playlist, the cutter's clips)
    GetWindowRect(::GetDlgItem(page, pageId == ID_MODE_PLAYER ? 1206 : 1208), &l);
    EXPECT_LE(v.right, l.left) << "the video control covers the list";
    std::vector<DWORD> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(tlx::user::GetWindowPixels(panel, &pixels, &width, &height));
    int red = 0, light = 0;
    for (DWORD c : pixels) {
        const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        red += r > g + 60 && r > b + 60;
        light += std::min({r, g, b}) > 80 && std::max({r, g, b}) - std::min({r, g, b}) < 30;
    }
    if (redCaptions) {
        EXPECT_GT(red, 20) << "\"POSITION:\" and \"LENGTH:\" are drawn";
    }
    EXPECT_GT(light, 20) << "the times (and the cutter's captions) are drawn";
}

// The pixels of a control of the main window (the tab strip 1202) as drawn.
std::vector<DWORD> PixelsOf(HWND window, int id) {
    std::vector<DWORD> pixels;
    int width = 0, height = 0;
    if (HWND control = ::GetDlgItem(window, id))
        tlx::user::GetWindowPixels(control, &pixels, &width, &height);
    return pixels;
}

void Command(HWND window, UINT id) {
    SendMessage(window, WM_COMMAND, id, 0);
}

// The state of a menu item after the main window answered the popup's update requests.
UINT MenuState(HWND window, UINT id) {
    HMENU bar = GetMenu(window);
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        HMENU popup = GetSubMenu(bar, i);
        SendMessage(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), i);
        for (int j = 0; j < GetMenuItemCount(popup); ++j) {
            if (HMENU sub = GetSubMenu(popup, j)) {
                SendMessage(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), j);
                for (int k = 0; k < GetMenuItemCount(sub); ++k)
                    if (GetMenuItemID(sub, k) == id)
                        return GetMenuState(sub, static_cast<UINT>(k), MF_BYPOSITION);
            }
            if (GetMenuItemID(popup, j) == id)
                return GetMenuState(popup, static_cast<UINT>(j), MF_BYPOSITION);
        }
    }
    return static_cast<UINT>(-1);
}

void RunTour(const char* lang, const std::string& suffix) {
    ScratchRun run("main_" + suffix);
    ASSERT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "Lang", lang), 0);
    ASSERT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "LogErrorMessageBoxes", "0"), 0);
    TestApp t;
    ASSERT_TRUE(t.app.StartUp());
    GetOptions().m_UIMode = 7; // a stored module outside the three
    HWND logWindow = nullptr;
    std::vector<DWORD> tabs[3]; // the tab strip on each page
    Script script({
        [&](HWND w) {
            EXPECT_EQ(Title(w), "Ombrix Talvix") << "an unknown stored module shows the conversion page";
            RECT client{};
            GetClientRect(w, &client);
            EXPECT_EQ(client.right, tlxMainDlg::kClientWidth);
            EXPECT_EQ(client.bottom, tlxMainDlg::kClientHeight);
            EXPECT_EQ(t.module.ownerWindow, ::GetDlgItem(w, ID_MODE_CONVERT));
            // The pages not shown are made once the window is up, and their making leaves the keys where
            // they were, off the hidden pages.
            auto* main = static_cast<tlxMainDlg*>(GetMainDlg());
            for (UINT page : {ID_MODE_PLAYER, ID_MODE_CUTTER})
                EXPECT_TRUE(main->Pages().FindPage(page) && main->Pages().FindPage(page)->m_hWnd) << page;
            EXPECT_TRUE(::GetFocus() && ::IsWindowVisible(::GetFocus())) << "the keys are on a page not shown";
            Render(w, "main_conversion_" + suffix + ".png");
            tabs[0] = PixelsOf(w, 1202);
        },
        [&](HWND w) {
            Command(w, IDOK);     // Enter
            Command(w, IDCANCEL); // Escape
            EXPECT_TRUE(IsWindow(w));
            EXPECT_EQ(t.module.cancelAsked, 0) << "Escape does not ask to end the program";
            t.module.agreeToCancel = false;
            SendMessage(w, WM_CLOSE, 0, 0);
            EXPECT_TRUE(IsWindow(w)) << "the user kept the running conversion";
            EXPECT_EQ(t.module.cancelAsked, 1);
        },
        [&](HWND w) {
            Command(w, ID_MODE_PLAYER);
            EXPECT_EQ(Title(w), "Ombrix Talvix - Player");
            EXPECT_EQ(t.app.m_nCurrentModule, 1);
            EXPECT_TRUE(MenuState(w, ID_MODE_PLAYER) & MF_CHECKED);
            EXPECT_FALSE(MenuState(w, ID_MODE_CONVERT) & MF_CHECKED);
            // The tick goes beside the module, never beside the submenu ("Mode") that holds it.
            for (HMENU bar = GetMenu(w); HMENU popup : {GetSubMenu(bar, 2)}) {
                SendMessage(w, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 2);
                for (int j = 0; j < GetMenuItemCount(popup); ++j)
                    if (GetSubMenu(popup, j)) {
                        EXPECT_FALSE(GetMenuState(popup, static_cast<UINT>(j), MF_BYPOSITION) & MF_CHECKED) << j;
                    }
            }
            EXPECT_TRUE(MenuState(w, ID_FULL_SCREEN) & MF_GRAYED) << "no medium is open";
            EXPECT_FALSE(MenuState(w, ID_ALWAYS_ON_TOP) & MF_GRAYED);
            Render(w, "main_player_" + suffix + ".png");
            tabs[1] = PixelsOf(w, 1202);
            ExpectPanelShown(w, ID_MODE_PLAYER, IDC_PLAYER_VIDEO, true);
        },
        [&](HWND w) {
            Command(w, 32831); // the cutter's tab
            EXPECT_EQ(Title(w), "Ombrix Talvix - Cutter");
            Render(w, "main_cutter_" + suffix + ".png");
            tabs[2] = PixelsOf(w, 1202);
            ExpectPanelShown(w, ID_MODE_CUTTER, IDC_CUTTER_VIDEO, false);
            // The tab of the page shown is lit, so the strip looks different on each page and the
            // same again when a page comes back.
            ASSERT_FALSE(tabs[0].empty());
            EXPECT_TRUE(tabs[0] != tabs[1] && tabs[1] != tabs[2] && tabs[0] != tabs[2]) << "no tab is lit";
            Command(w, ID_MODE_PLAYER);
            EXPECT_TRUE(PixelsOf(w, 1202) == tabs[1]) << "the player's tab is lit again";
            Command(w, ID_MODE_CUTTER);
        },
        [&](HWND w) {
            Command(w, ID_SHOW_LOG);
            auto* main = static_cast<tlxMainDlg*>(GetMainDlg());
            ASSERT_NE(main->LogWindow(), nullptr);
            logWindow = main->LogWindow()->m_hWnd;
            EXPECT_TRUE(IsWindowVisible(logWindow));
            RECT r{}, l{};
            GetWindowRect(w, &r);
            GetWindowRect(logWindow, &l);
            EXPECT_EQ(r.top, 0) << "the main window moves to the top of the screen";
            EXPECT_EQ(l.top, r.bottom);
            EXPECT_EQ(l.left, r.left);
            SendMessage(logWindow, WM_CLOSE, 0, 0);
        },
        [&](HWND w) {
            EXPECT_FALSE(IsWindowVisible(logWindow));
            Command(w, ID_SHOW_LOG);
            EXPECT_TRUE(IsWindowVisible(logWindow)) << "the log window comes back after it was closed";
            Command(w, ID_MINIMIZE_TO_TRAY);
            EXPECT_TRUE(IsIconic(w));
            EXPECT_TRUE(IsWindowVisible(w)) << "without a desktop tray the window is only minimised";
            Command(w, ID_TRAY_RESTORE);
            EXPECT_FALSE(IsIconic(w));
        },
        [&](HWND w) {
            t.module.agreeToCancel = true;
            SendMessage(w, WM_CLOSE, 0, 0);
        },
    });
    MessageBoxRecorder boxes;
    EXPECT_TRUE(t.app.RunMainWindow());
    EXPECT_EQ(script.done, 7);
    EXPECT_TRUE(boxes.texts().empty());
    if (script.done != 7)
        for (int i = 0; i < t.app.GetCount(); ++i)
            ADD_FAILURE() << static_cast<const char*>(t.app.GetItemText(i, 0));
    EXPECT_EQ(GetMainDlg(), nullptr);
}

} // namespace

TEST(MainWindow, ModulesCommandsAndClosingInBothLanguages) {
    RunTour("de", "german");
    RunTour("en", "english");
    ApplyUiLanguage(UiLanguage::English);
}

namespace {

// The pixels of the video area of the player page as shown (its child windows included).
std::vector<DWORD> VideoPixels(HWND main) {
    HWND video = ::GetDlgItem(::GetDlgItem(main, ID_MODE_PLAYER), IDC_PLAYER_VIDEO);
    std::vector<DWORD> pixels;
    int width = 0, height = 0;
    if (video)
        tlx::user::GetWindowPixels(video, &pixels, &width, &height);
    return pixels;
}

} // namespace

// A file played on the player page shows its moving picture inside the video area, and the player
// reports it as playing, while the main window's own modal loop runs.
TEST(MainWindow, AFilePlayedOnThePlayerPageShowsItsPicture) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string clip = ShortClip("main_clip.mpg");
    ScratchRun run("main_play");
    TestApp t;
    ASSERT_TRUE(StartOnPlayerPage(t));
    std::deque<std::function<void(HWND)>> steps;
    std::vector<DWORD> first;
    steps.push_back([&](HWND) { EXPECT_TRUE(t.app.PlayFile(clip.c_str())); });
    for (int i = 0; i < 25; ++i) // the modal loop runs on while the clip plays
        steps.push_back([](HWND) {});
    steps.push_back([&](HWND w) { first = VideoPixels(w); });
    for (int i = 0; i < 13; ++i)
        steps.push_back([](HWND) {});
    steps.push_back([&](HWND w) {
        const std::vector<DWORD> second = VideoPixels(w);
        ASSERT_FALSE(second.empty());
        std::vector<DWORD> colours = second;
        std::sort(colours.begin(), colours.end());
        EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 8) << "a picture is shown";
        EXPECT_NE(first, second) << "the picture moves";
        EXPECT_TRUE(t.app.Player()->GetStatus(0));
        EXPECT_GT(t.app.Player()->GetPosition(), 0) << "the position moves on";
        HWND page = ::GetDlgItem(w, ID_MODE_PLAYER);
        RECT v{}, l{};
        GetWindowRect(::GetDlgItem(page, IDC_PLAYER_VIDEO), &v);
        GetWindowRect(::GetDlgItem(page, 1206), &l);
        EXPECT_LE(v.right, l.left) << "the video area leaves the playlist clear";
        Render(w, "main_playing.png");
    });
    steps.push_back([&](HWND w) { SendMessage(w, WM_CLOSE, 0, 0); });
    const size_t count = steps.size();
    Script script(std::move(steps));
    EXPECT_TRUE(t.app.RunMainWindow());
    EXPECT_EQ(static_cast<size_t>(script.done), count);
}

namespace {

// Types text into the window with the keyboard focus, a key per character.
void TypeText(const std::string& text) {
    for (char c : text) {
        const UINT vk =
            std::isalnum(static_cast<unsigned char>(c)) ? std::toupper(static_cast<unsigned char>(c)) : 0xBF;
        tlx::user::InputKey(vk, true, static_cast<char32_t>(static_cast<unsigned char>(c)));
        tlx::user::InputKey(vk, false);
    }
}

void PressKey(UINT vk, bool control = false) {
    if (control)
        tlx::user::InputKey(VK_CONTROL, true);
    tlx::user::InputKey(vk, true);
    tlx::user::InputKey(vk, false);
    if (control)
        tlx::user::InputKey(VK_CONTROL, false);
}

// The centre of a list view's row on the screen.
POINT RowOnScreen(HWND list, int row) {
    RECT r{LVIR_BOUNDS, 0, 0, 0};
    SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    return p;
}

} // namespace

// As a user plays a clip: Ctrl+O, the clip's path typed into the open dialog, Enter, a double click
// on its row in the playlist. The clip plays in the video area with the transport buttons alive, and
// the menu keys still act while the playlist has the keyboard focus.
TEST(MainWindow, AClipOpenedThroughTheOpenDialogPlaysFromThePlaylist) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string clip = ShortClip("main_clip.mpg");
    ScratchRun run("main_open_play");
    TestApp t;
    ASSERT_TRUE(StartOnPlayerPage(t));
    HWND openDialog = nullptr;
    std::vector<DWORD> idleButtons, first;
    auto page = [](HWND w) { return ::GetDlgItem(w, ID_MODE_PLAYER); };
    auto buttons = [&](HWND w) { return PixelsOf(page(w), 1210); };
    std::deque<std::function<void(HWND)>> steps;
    steps.push_back([&](HWND w) {
        idleButtons = buttons(w);
        PressKey('O', true);
    });
    steps.push_back([&](HWND w) { // runs inside the open dialog's own loop
        openDialog = GetActiveWindow();
        ASSERT_NE(openDialog, w);
        EXPECT_EQ(Title(openDialog), "Open");
        TypeText(clip);
        PressKey(VK_RETURN);
    });
    for (int i = 0; i < 3; ++i)
        steps.push_back([](HWND) {});
    steps.push_back([&](HWND w) {
        EXPECT_FALSE(IsWindow(openDialog)) << "Enter took the typed name";
        EXPECT_TRUE(IsWindowEnabled(w));
        EXPECT_EQ(GetActiveWindow(), w);
        ASSERT_EQ(t.app.m_Playlist.GetCount(), 1);
        const POINT row = RowOnScreen(::GetDlgItem(page(w), 1206), 0);
        for (int click = 0; click < 2; ++click) {
            tlx::user::InputMouseButton(tlx::user::MouseButton::Left, true, row);
            tlx::user::InputMouseButton(tlx::user::MouseButton::Left, false, row);
        }
    });
    for (int i = 0; i < 20; ++i) // the modal loop runs on while the clip plays
        steps.push_back([](HWND) {});
    steps.push_back([&](HWND w) { first = VideoPixels(w); });
    for (int i = 0; i < 10; ++i)
        steps.push_back([](HWND) {});
    steps.push_back([&](HWND w) {
        EXPECT_TRUE(std::string(t.app.m_CurrentFile.GetPath()).ends_with("main_clip.mpg"))
            << t.app.m_CurrentFile.GetPath();
        EXPECT_TRUE(t.app.Player()->GetStatus(0)) << "the double click on the row plays the clip";
        EXPECT_TRUE(VideoPixels(w) != first) << "the picture moves";
        EXPECT_TRUE(buttons(w) != idleButtons) << "the transport buttons come alive";
        EXPECT_FALSE(MenuState(w, ID_FULL_SCREEN) & MF_GRAYED);
        EXPECT_TRUE(::IsChild(w, GetFocus())) << "the keyboard focus stays in the window";
        PressKey('L', true);
    });
    steps.push_back([&](HWND w) {
        auto* main = static_cast<tlxMainDlg*>(GetMainDlg());
        EXPECT_TRUE(main->LogWindow() && IsWindowVisible(main->LogWindow()->m_hWnd))
            << "Ctrl+L shows the log window while the playlist has the focus";
        Render(w, "main_open_playing.png");
        SendMessage(w, WM_CLOSE, 0, 0);
    });
    const size_t count = steps.size();
    Script script(std::move(steps));
    EXPECT_TRUE(t.app.RunMainWindow());
    EXPECT_EQ(static_cast<size_t>(script.done), count);
}

// A cutter project saved and opened again through the file dialogs of the cutter page: the clip list
// shows the three clips of two files again, each with its number and its in and out times; the player
// page does not offer the cutter's marking buttons.
TEST(MainWindow, ACutterProjectReopensWithItsClipsShown) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string first = ShortClip("cut_first.mpg"), second = ShortClip("cut_second.mpg");
    ScratchRun run("main_cutter_project");
    TestApp t;
    ASSERT_TRUE(StartOnPlayerPage(t));
    auto* cutter = dynamic_cast<tlxTimeline*>(t.app.EditModule());
    ASSERT_NE(cutter, nullptr);
    const std::string project = LinuxPath(run.home().folder()) + "/three clips.txep";
    const LONGLONG second100ns = 10000000;
    auto add = [&](const std::string& file, LONGLONG in, LONGLONG out) {
        cutter->MarkIn(in * second100ns);
        cutter->MarkOut(out * second100ns);
        t.app.m_CurrentFile = WindowsPathFromLinux(file).c_str();
        cutter->AddClip(t.app.m_CurrentFile.GetPath());
    };
    auto rows = [](HWND w) {
        HWND list = ::GetDlgItem(::GetDlgItem(w, ID_MODE_CUTTER), 1208);
        std::vector<std::string> out;
        for (int row = 0; row < int(SendMessage(list, LVM_GETITEMCOUNT, 0, 0)); ++row) {
            std::string line;
            for (int column = 0; column < 3; ++column) {
                char text[128] = "";
                LVITEM item{};
                item.iSubItem = column;
                item.pszText = text;
                item.cchTextMax = sizeof text;
                SendMessage(list, LVM_GETITEMTEXT, WPARAM(row), reinterpret_cast<LPARAM>(&item));
                line += std::string(column ? " | " : "") + text;
            }
            out.push_back(line);
        }
        return out;
    };
    const std::vector<std::string> expected = {"cut_first.mpg #1 | 00:00:00 | 00:00:01",
                                               "cut_second.mpg #1 | 00:00:01 | 00:00:02",
                                               "cut_first.mpg #2 | 00:00:01 | 00:00:02"};
    std::vector<std::string> added, emptied, reopened;
    bool markingOnPlayerPage = true;
    std::deque<std::function<void(HWND)>> steps;
    steps.push_back([&](HWND w) {
        // The player page's button strip ends before the cutter's "[", "]" and "+ Add Clip" (x 340 on).
        HWND strip = ::GetDlgItem(::GetDlgItem(w, ID_MODE_PLAYER), 1210);
        HRGN shown = CreateRectRgn(0, 0, 0, 0);
        markingOnPlayerPage = GetWindowRgn(strip, shown) == ERROR || PtInRegion(shown, 360, 20) ||
                              PtInRegion(shown, 480, 20) || !PtInRegion(shown, 100, 20);
        DeleteObject(shown);
        Command(w, ID_MODE_CUTTER);
        add(first, 0, 1);
        add(second, 1, 2);
        add(first, 1, 2);
    });
    steps.push_back([&](HWND w) {
        added = rows(w);
        PostMessage(w, WM_COMMAND, 362, 0); // save the module's settings: the cutter's project (a dialog)
    });
    steps.push_back([&](HWND) { // inside the save dialog
        TypeText(project);
        PressKey(VK_RETURN);
    });
    for (int i = 0; i < 3; ++i)
        steps.push_back([](HWND) {});
    steps.push_back([&](HWND w) {
        cutter->GetClips().RemoveAll();
        cutter->GetClips().NotifyAll();
        emptied = rows(w);
        PostMessage(w, WM_COMMAND, 361, 0); // load the module's settings: the project
    });
    steps.push_back([&](HWND) {
        TypeText(project);
        PressKey(VK_RETURN);
    });
    for (int i = 0; i < 3; ++i)
        steps.push_back([](HWND) {});
    steps.push_back([&](HWND w) {
        reopened = rows(w);
        Render(w, "main_cutter_reopened.png");
        SendMessage(w, WM_CLOSE, 0, 0);
    });
    const size_t count = steps.size();
    Script script(std::move(steps));
    EXPECT_TRUE(t.app.RunMainWindow());
    EXPECT_EQ(static_cast<size_t>(script.done), count);
    EXPECT_FALSE(markingOnPlayerPage);
    EXPECT_EQ(added, expected);
    EXPECT_TRUE(emptied.empty());
    EXPECT_EQ(reopened, expected) << "the opened project's clips are shown with their times";
    EXPECT_TRUE(std::filesystem::exists(project));
}

namespace {

// What the player's video window shows.
std::vector<DWORD> PlayerPixels(iMediaPlayer* player) {
    auto* shown = dynamic_cast<xMediaPlayer*>(player);
    std::vector<DWORD> pixels;
    int width = 0, height = 0;
    if (shown && shown->GetVideoWindow())
        tlx::user::GetWindowPixels(shown->GetVideoWindow(), &pixels, &width, &height);
    return pixels;
}

// A click on a zone of the cutter page's control bar.
void ClickCutterZone(HWND main, int zone) {
    tlxZoneWnd* bar = FindZoneWnd(::GetDlgItem(::GetDlgItem(main, ID_MODE_CUTTER), IDC_CONVERT_CONTROL));
    ASSERT_TRUE(bar && bar->GetElement() && bar->FindItem(zone)) << zone;
    const tlxSkinZone box = bar->GetElement()->GetZoneRect(zone);
    POINT at{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    ClientToScreen(bar->m_hWnd, &at);
    tlx::user::InputMouseButton(tlx::user::MouseButton::Left, true, at);
    tlx::user::InputMouseButton(tlx::user::MouseButton::Left, false, at);
}

} // namespace

// The cutter's frame-step buttons, clicked on a paused clip and on a playing one: each click moves the
// picture one frame (40 ms at 25 frames per second) on or back and leaves it paused there.
TEST(MainWindow, TheCuttersFrameStepsMoveThePictureOneFrame) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string clip = ShortClip("main_frame_steps.mpg"); // its counter changes with every frame
    ScratchRun run("main_frame_steps");
    TestApp t;
    ASSERT_TRUE(StartOnPlayerPage(t));
    auto* cutter = dynamic_cast<tlxTimeline*>(t.app.EditModule());
    ASSERT_NE(cutter, nullptr);
    iMediaPlayer* player = t.app.Player();
    constexpr int kForward = 37, kBack = 96; // the zones of "Frame Step Forward" and "Frame Step Backward"
    constexpr LONGLONG kFrame = 400000;
    struct Shown {
        LONGLONG position = -1;
        std::vector<DWORD> pixels;
    };
    Shown start, forward, back, playing, stepped, later;
    auto look = [&](HWND, Shown& into) { into = {player->GetPosition(), PlayerPixels(player)}; };
    auto wait = [](std::deque<std::function<void(HWND)>>& steps) {
        for (int i = 0; i < 8; ++i) // the picture of a seek is drawn
            steps.push_back([](HWND) {});
    };
    std::deque<std::function<void(HWND)>> steps;
    steps.push_back([&](HWND w) {
        Command(w, ID_MODE_CUTTER);
        EXPECT_TRUE(cutter->OpenFile(clip.c_str())); // opened paused
        player->SetPosition(10 * kFrame);
    });
    wait(steps);
    steps.push_back([&](HWND w) {
        HWND video = ::GetDlgItem(::GetDlgItem(w, ID_MODE_CUTTER), IDC_CUTTER_VIDEO);
        auto* shown = dynamic_cast<xMediaPlayer*>(player);
        ASSERT_TRUE(shown && video);
        EXPECT_EQ(GetParent(shown->GetVideoWindow()), video) << "the picture is on the cutter page";
    });
    wait(steps);
    steps.push_back([&](HWND w) {
        look(w, start);
        ClickCutterZone(w, kForward);
    });
    wait(steps);
    steps.push_back([&](HWND w) {
        look(w, forward);
        ClickCutterZone(w, kBack);
    });
    wait(steps);
    steps.push_back([&](HWND w) {
        look(w, back);
        player->OnCmdMsg(435, 0, nullptr, nullptr); // Play
    });
    wait(steps);
    steps.push_back([&](HWND w) {
        look(w, playing);
        ClickCutterZone(w, kForward);
    });
    wait(steps);
    steps.push_back([&](HWND w) { look(w, stepped); });
    wait(steps);
    steps.push_back([&](HWND w) {
        look(w, later);
        SendMessage(w, WM_CLOSE, 0, 0);
    });
    const size_t count = steps.size();
    Script script(std::move(steps));
    EXPECT_TRUE(t.app.RunMainWindow());
    EXPECT_EQ(static_cast<size_t>(script.done), count);
    std::vector<DWORD> colours = start.pixels;
    std::sort(colours.begin(), colours.end());
    ASSERT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 8) << "a picture is shown";
    EXPECT_EQ(start.position, 10 * kFrame);
    EXPECT_EQ(forward.position, 11 * kFrame);
    EXPECT_NE(forward.pixels, start.pixels) << "the next frame is shown";
    EXPECT_EQ(back.position, 10 * kFrame);
    EXPECT_EQ(back.pixels, start.pixels) << "the frame before it is shown again";
    // While playing: paused one frame after where the click found it.
    EXPECT_GT(playing.position, back.position);
    EXPECT_GE(stepped.position, playing.position + kFrame);
    EXPECT_NE(stepped.pixels, playing.pixels);
    EXPECT_EQ(later.position, stepped.position) << "paused";
}

// The main window from the keyboard alone: Tab walks its controls round, a button of a skinned panel
// being one stop each, and shows which one it is on; Enter on the player's tab opens the player.
TEST(MainWindow, TabWalksTheControlsWithAVisibleFocusAndEnterPressesTheFocusedButton) {
    constexpr int kPlayerTab = 32830; // the tab strip's item that shows the player
    ScratchRun run("main_keys");
    TestApp t;
    ASSERT_TRUE(StartInEnglish(t));
    GetOptions().m_UIMode = 0;
    struct Stop {
        HWND window;
        int zone;
    };
    std::vector<Stop> walk;
    std::vector<DWORD> tabsUnfocused, tabsFocused;
    HWND tabs = nullptr, list = nullptr, controls = nullptr;
    auto stopNow = [] {
        HWND focus = GetFocus();
        const tlxZoneWnd* zone = FindZoneWnd(focus);
        return Stop{focus, zone ? zone->GetFocusZone() : 0};
    };
    std::deque<std::function<void(HWND)>> steps;
    steps.push_back([&](HWND w) {
        tabs = ::GetDlgItem(w, IDC_TAB_STRIP);
        list = ::GetDlgItem(::GetDlgItem(w, ID_MODE_CONVERT), IDC_CONVERT_LIST);
        controls = ::GetDlgItem(::GetDlgItem(w, ID_MODE_CONVERT), IDC_CONVERT_CONTROL);
        ASSERT_TRUE(tabs && list && controls);
        SetFocus(list);
        UpdateWindow(tabs);
        tabsUnfocused = PixelsOf(w, IDC_TAB_STRIP);
        PressKey(VK_TAB);
    });
    for (int i = 0; i < 40; ++i)
        steps.push_back([&](HWND w) {
            walk.push_back(stopNow());
            if (walk.back().window == tabs && tabsFocused.empty()) {
                UpdateWindow(tabs);
                tabsFocused = PixelsOf(w, IDC_TAB_STRIP);
            }
            PressKey(VK_TAB);
        });
    // Tab on to the player's tab, then Enter.
    bool onPlayerTab = false;
    for (int i = 0; i < 40; ++i)
        steps.push_back([&](HWND) {
            const Stop now = stopNow();
            tlxZoneWnd* zone = FindZoneWnd(now.window);
            const tlxZoneEntry* item = zone && now.zone ? zone->FindItem(now.zone) : nullptr;
            if (onPlayerTab)
                return;
            onPlayerTab = now.window == tabs && item && item->command == kPlayerTab;
            PressKey(onPlayerTab ? VK_RETURN : VK_TAB);
        });
    steps.push_back([&](HWND w) {
        EXPECT_TRUE(onPlayerTab) << "Tab never reached the player's tab";
        EXPECT_EQ(Title(w), "Ombrix Talvix - Player") << "Enter on the player's tab";
        EXPECT_EQ(t.app.m_nCurrentModule, 1);
        SendMessage(w, WM_CLOSE, 0, 0);
    });
    const size_t count = steps.size();
    Script script(std::move(steps));
    EXPECT_TRUE(t.app.RunMainWindow());
    EXPECT_EQ(static_cast<size_t>(script.done), count);

    auto stops = [&](HWND window) {
        std::set<int> zones;
        for (const Stop& s : walk)
            if (s.window == window)
                zones.insert(s.zone);
        return zones;
    };
    for (const Stop& s : walk)
        EXPECT_NE(s.window, nullptr) << "the focus went nowhere";
    EXPECT_EQ(stops(list).size(), 1u) << "the conversion list is a stop";
    EXPECT_GE(stops(tabs).size(), 3u) << "each tab of the strip is a stop of its own";
    EXPECT_GE(stops(controls).size(), 2u) << "each button of the control bar is a stop";
    EXPECT_EQ(stops(tabs).count(0), 0u) << "the strip has the focus without a tab to show it on";
    ASSERT_FALSE(tabsFocused.empty()) << "the tab strip was never reached";
    EXPECT_NE(tabsFocused, tabsUnfocused) << "the focus is not shown";
    // Round and round: the walk comes back to where it began.
    size_t again = 0;
    for (size_t i = 1; i < walk.size(); ++i)
        again += walk[i].window == walk[0].window && walk[i].zone == walk[0].zone;
    EXPECT_GE(again, 1u) << "Tab does not go round";
}
