// xdvapp: captures DV from a FireWire camera into the file named on the command line through
// dvgrab, with a small window whose Stop button ends the capture. Exit code 0 only when that file
// was written. "--stdin" takes the DV stream from standard input instead of a device.
#include "platform/display/Screen.h"
#include "maker/libraries/DvCapture.h"
#include "platform/user/Controls.h"
#include "platform/user/User.h"
#include "platform/win32/NativePaths.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr UINT_PTR kPollTimer = 1;
constexpr int kStopButton = 100;

maker::DvCapture g_capture;
std::atomic<bool> g_stopAsked{false};

void OnSignal(int) {
    g_stopAsked = true;
}

LRESULT CALLBACK CaptureWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wParam) == kStopButton) {
            g_capture.Stop();
            EnableWindow(GetDlgItem(hwnd, kStopButton), FALSE);
        }
        return 0;
    case WM_TIMER:
        if (g_stopAsked.exchange(false))
            g_capture.Stop();
        if (!g_capture.Running())
            DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// The window with its Stop button; false when it cannot be shown.
bool RunWindow() {
    if (!tlx::display::InstallScreen())
        return false;
    WNDCLASS wc{};
    wc.lpfnWndProc = CaptureWindowProc;
    wc.lpszClassName = "xdvapp";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(0, "xdvapp", "DV capture", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CW_USEDEFAULT,
                               CW_USEDEFAULT, 220, 100, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd)
        return false;
    CreateWindowEx(0, "BUTTON", "Stop", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 60, 20, 90, 28, hwnd,
                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStopButton)), nullptr, nullptr);
    SetTimer(hwnd, kPollTimer, 200, nullptr);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    bool fromStdin = false;
    std::string target;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stdin") == 0)
            fromStdin = true;
        else
            target = LinuxPathOf(argv[i]); // the starting program names it in its drive form
    }
    if (target.empty()) {
        std::fprintf(stderr, "usage: xdvapp [--stdin] capture-file\n");
        return 2;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN); // a capture that ended early is seen by the write that fails
    if (!g_capture.Start(target, fromStdin)) {
        std::fprintf(stderr, "xdvapp: %s\n", g_capture.Error().c_str());
        // The caller tells the user when there is no camera to capture from.
        return !fromStdin && !maker::HasDvDevice() ? maker::kCaptureExitNoDevice : 1;
    }
    // Without a screen the capture runs until it ends or the program is told to stop.
    if (!RunWindow()) {
        while (g_capture.Running()) {
            if (g_stopAsked.exchange(false))
                g_capture.Stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    const int result = g_capture.Finish();
    if (result != 0)
        std::fprintf(stderr, "xdvapp: %s\n", g_capture.Error().c_str());
    return result;
}
