/*
 * Checks the burning window twice: built directly and fed status and progress by hand, then opened
 * by the library's Show during a real burn to a pseudo-drive file. In both, Cancel travels as a
 * window message, so it takes effect only when the thread that owns the window dispatches
 * messages. The second test presses it from a timer callback, since Show blocks until the burn
 * ends.
 */
#include "platform/comctl/CommCtrl.h"
#include "maker/libraries/BurnProgressWindow.h"
#include "maker/libraries/Disquill.h"
#include "platform/user/Render.h"
#include "platform/win32/Modules.h"
#include "tests/maker/libraries/MakerMedia.h"

#include <gmock/gmock.h>

#include <fstream>

using namespace makertest;

namespace {

// The buffer starts zeroed, so a control that yields no text reads as an empty string; longer text
// is cut at 255 characters.
std::string text(HWND window, int id) {
    char buffer[256] = {};
    GetWindowText(GetDlgItem(window, id), buffer, sizeof buffer);
    return buffer;
}

TEST(BurnWindow, ShowsDeviceStatusAndProgressAndCancelAsksToStop) {
    maker::BurnProgressWindow window("stdio:/tmp/disc.img");
    HWND hwnd = window.Window();
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(text(hwnd, maker::BurnProgressWindow::IdDevice), "Burner: stdio:/tmp/disc.img");
    window.Status("Writing...");
    window.Progress(30, 120);
    EXPECT_EQ(text(hwnd, maker::BurnProgressWindow::IdStatus), "Writing...");
    // The bar holds the raw count, not a percentage: 30 of 120 reads 30, not 25.
    EXPECT_EQ(SendMessage(GetDlgItem(hwnd, maker::BurnProgressWindow::IdProgress), PBM_GETPOS, 0, 0), 30);
    EXPECT_FALSE(window.CancelRequested());
    EXPECT_TRUE(tlx::user::RenderWindowToPng(hwnd, (scratch() / "burn window.png").c_str()));

    // The click is posted and no message loop runs here, so it is CancelRequested that has to
    // dispatch it before answering.
    PostMessage(GetDlgItem(hwnd, IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_TRUE(window.CancelRequested());
    EXPECT_EQ(text(hwnd, maker::BurnProgressWindow::IdStatus), "Cancelling...");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, IDCANCEL)));
}

// Show opens the program's burning window; Cancel in it stops the burn, and Show says so. Only this
// process's windows count: other test processes may show a burning window at the same time.
bool cancelArmed = false;
void CALLBACK PressCancel(HWND, UINT, UINT_PTR timer, DWORD) {
    // Until the window exists a tick does nothing, and the timer tries again.
    HWND window = cancelArmed ? FindWindowEx(nullptr, nullptr, "TalvixBurnWindow", nullptr) : nullptr;
    if (window) {
        cancelArmed = false; // a tick already queued must not cancel a later burn
        KillTimer(nullptr, timer);
        SendMessage(window, WM_COMMAND, IDCANCEL, 0);
    }
}

TEST(BurnWindow, CancelInTheWindowStopsTheLibrarysBurn) {
    HMODULE library = LoadLibrary("Disquill.dll");
    ASSERT_NE(library, nullptr);
    auto init = reinterpret_cast<decltype(&InitOptions)>(GetProcAddress(library, "InitOptions"));
    auto show = reinterpret_cast<decltype(&Show)>(GetProcAddress(library, "Show"));
    const std::string image = (scratch() / "window image.iso").string();
    {
        // The block closes the stream, so all 96 MiB are on disk before the burn reads them; that
        // size gives the 20 ms timer time to find the window.
        std::ofstream out(image, std::ios::binary);
        const std::string chunk(1 << 20, 'z');
        for (int i = 0; i < 96; ++i)
            out << chunk;
    }
    const std::string disc = "stdio:" + (scratch() / "window disc.img").string();
    DisquillOptions* options = nullptr;
    init(&options);
    options->mode = 0;
    // The options only borrow these strings, so both must outlive the call to show.
    options->file = const_cast<char*>(image.c_str());
    options->device = const_cast<char*>(disc.c_str());
    cancelArmed = true;
    // Without a window the system picks the timer's id, so the returned one is needed to stop it.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, PressCancel);
    EXPECT_EQ(show(options), -2);
    // Needed when no tick found the window, as the timer would otherwise still be armed.
    cancelArmed = false;
    KillTimer(nullptr, timer);
    EXPECT_EQ(FindWindowEx(nullptr, nullptr, "TalvixBurnWindow", nullptr), nullptr);
    fs::remove(image);
    // Drops the six characters of "stdio:" to leave the plain path.
    fs::remove(disc.substr(6));
}

} // namespace
