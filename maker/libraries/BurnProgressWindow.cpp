/*
 * Shows a burn in a small window and turns its Cancel button, Escape and close box into one flag
 * that the burn polls. The burn's own calls drive it: Status and CancelRequested run Pump, which
 * dispatches waiting messages to Procedure, and Procedure sets the flag that CancelRequested
 * returns. The owner stays disabled from construction to destruction, which makes the window modal
 * without a message loop of its own. The exports at the end let the burning library reach this
 * window and the program's string table.
 */
#include "maker/libraries/BurnProgressWindow.h"

#include "maker/libraries/BurnTexts.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/win32/Resource.h"
#include "resources/resource.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace maker {
namespace {

const char* const WindowClass = "TalvixBurnWindow";

// A class name can be registered only once, so success is remembered; after a failure the next
// window tries again.
void RegisterWindowClass(WNDPROC procedure) {
    static bool registered = false;
    if (registered)
        return;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    WNDCLASS wc{};
    wc.lpfnWndProc = procedure;
    wc.lpszClassName = WindowClass;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    registered = RegisterClass(&wc) != 0;
}

HWND Child(const char* windowClass, const char* text, DWORD style, int x, int y, int w, int h, HWND parent, int id) {
    HWND child = CreateWindowEx(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    return child;
}

} // namespace

BurnProgressWindow::BurnProgressWindow(const std::string& device) {
    RegisterWindowClass(Procedure);
    // Read before the window exists, since showing the window makes it the active one.
    owner = GetActiveWindow();
    window = CreateWindowEx(WS_EX_DLGMODALFRAME, WindowClass, BurnText(IDS_BURN_CAPTION, "Burning").c_str(),
                            WS_POPUP | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT, 420, 170, owner, nullptr,
                            nullptr, nullptr);
    if (!window)
        return;
    // Messages sent during CreateWindowEx come before this and get default handling, as Procedure
    // finds no object yet.
    SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    Child("STATIC",
          BurnText(IDS_BURN_DEVICE, "Burner: %s", {device.empty() ? BurnText(IDS_BURN_NO_DEVICE, "none") : device})
              .c_str(),
          SS_LEFT, 12, 12, 390, 18, window, IdDevice);
    status = Child("STATIC", BurnText(IDS_BURN_PREPARING, "Preparing...").c_str(), SS_LEFT, 12, 36, 390, 18, window,
                   IdStatus);
    progress = Child(PROGRESS_CLASS, "", 0, 12, 62, 390, 20, window, IdProgress);
    cancel = Child("BUTTON", BurnText(IDS_CANCEL_BUTTON, "Cancel").c_str(), BS_DEFPUSHBUTTON | WS_TABSTOP, 162, 96, 90,
                   26, window, IDCANCEL);
    if (owner)
        EnableWindow(owner, FALSE);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
}

BurnProgressWindow::~BurnProgressWindow() {
    // The owner is enabled before the window goes: with a disabled owner, Win32 would pass
    // activation to some other window.
    if (owner) {
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
    if (window && IsWindow(window)) {
        // With the pointer cleared, messages sent during destruction no longer reach this object.
        SetWindowLongPtr(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
}

LRESULT CALLBACK BurnProgressWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<BurnProgressWindow*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    // Cancel, Escape and the close box all ask the burn to stop; the window stays until it has.
    if (self && ((message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) ||
                 (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) || message == WM_CLOSE)) {
        if (!self->cancelled) {
            self->cancelled = true;
            EnableWindow(self->cancel, FALSE);
            SetWindowText(self->status, BurnText(IDS_BURN_CANCELLING, "Cancelling...").c_str());
        }
        // Returning here keeps WM_CLOSE from DefWindowProc, which would destroy the window in the
        // middle of the burn.
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

void BurnProgressWindow::Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Kept for the program's own loop once the burn is over.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // A key message is addressed to the control with the focus, not to this window, so Escape
        // is caught before it is dispatched.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE && window)
            SendMessage(window, WM_COMMAND, IDCANCEL, 0);
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void BurnProgressWindow::Status(const std::string& text) {
    if (status)
        SetWindowText(status, text.c_str());
    Pump();
}

void BurnProgressWindow::Progress(int done, int total) {
    // A total of zero or less gives no usable range and leaves the bar as it was.
    if (progress && total > 0) {
        SendMessage(progress, PBM_SETRANGE32, 0, total);
        SendMessage(progress, PBM_SETPOS, done, 0);
    }
}

bool BurnProgressWindow::CancelRequested() {
    // Pumping first lets a click that is already queued count in this very answer.
    Pump();
    return cancelled;
}

} // namespace maker

// The program's exports the burning library looks for (see BurnWindow.h and BurnTexts.h).
EXPORT int MakerLoadText(unsigned id, char* buffer, int size) {
    return LoadString(nullptr, id, buffer, size);
}

EXPORT maker::iBurnObserver* MakerCreateBurnWindow(const char* device) {
    return new maker::BurnProgressWindow(device ? device : "");
}
