/*
 * Carries log entries to the thread that installed the hooks by posting a message to a hidden
 * message-only window, whose procedure has the log deliver what is pending. The window, the log
 * pointer and the posted flag are shared by the whole program, so one log is served at a time.
 */
#include "foundation/wnd/LogHooks.h"

#include "foundation/wnd/CDlgError.h"
#include "foundation/wnd/FileDialogs.h"
#include "foundation/xLogger.h"

#include "platform/user/User.h"

#include <atomic>

namespace {

constexpr UINT WM_DELIVER_LOG = WM_APP + 0x1A0;
constexpr UINT kLogFilesFilter = 6133; // "Text files (*.txt)|*.txt|All files|*||"
constexpr char kClassName[] = "TalvixLogDelivery";

HWND g_window = nullptr;
xLogger* g_log = nullptr;
// One message in flight is enough: it delivers everything queued until it is handled.
std::atomic<bool> g_posted{false};

LRESULT CALLBACK DeliveryProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DELIVER_LOG) {
        // Cleared before delivering: an entry written during the delivery then posts a new message
        // instead of waiting unnoticed.
        g_posted = false;
        if (g_log)
            g_log->DeliverPending();
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

HWND MakeDeliveryWindow() {
    WNDCLASS type{};
    type.lpfnWndProc = DeliveryProc;
    type.lpszClassName = kClassName;
    RegisterClass(&type); // a second registration fails harmlessly
    return CreateWindowEx(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

} // namespace

void InstallLogHooks(xLogger& log) {
    CDlgError::Install(log);
    log.SetSavePathHook([](CString& path) {
        const char* chosen = BrowseForFileById(kLogFilesFilter, false, "txt");
        if (!chosen)
            return false;
        path = chosen;
        return true;
    });
    g_log = &log;
    if (!g_window)
        g_window = MakeDeliveryWindow();
    log.SetPostHook([](xLogger&) {
        // exchange returns the old value, so of three quick calls the first posts and the other
        // two find true.
        if (g_window && !g_posted.exchange(true))
            PostMessage(g_window, WM_DELIVER_LOG, 0, 0);
    });
}

bool RemoveLogHooks(xLogger& log) {
    if (g_log != &log)
        return false;
    log.SetPostHook(nullptr);
    log.SetErrorHook(nullptr);
    log.SetSavePathHook(nullptr);
    if (g_window) {
        DestroyWindow(g_window);
        g_window = nullptr;
    }
    // A message still waiting goes with the window; a flag left true would keep a later
    // installation from posting.
    g_posted = false;
    g_log = nullptr;
    return true;
}
