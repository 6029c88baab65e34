/*
 * Measures windows in several coordinate systems and loads user texts from either the text table
 * or the string resources, as one program-wide switch decides.
 */
#include "foundation/wnd/WindowHelpers.h"

#include "foundation/CInternational.h"

#include "platform/user/MessageBox.h"

namespace {
bool g_textTableEnabled = false;
constexpr int kMaxTableText = 500;
} // namespace

RECT* GetWindowRectIn(RECT* out, HWND window, int mode) {
    RECT r = *out;
    switch (mode) {
    case kRectClient:
        GetClientRect(window, &r);
        break;
    case kRectInParent:
        GetWindowRect(window, &r);
        // A null source window means screen coordinates; the rectangle is converted as two points,
        // its top left and bottom right corners.
        MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
        break;
    case kRectScreen:
        GetWindowRect(window, &r);
        break;
    case kRectClientInWindow: {
        RECT win = {};
        GetWindowRect(window, &win);
        GetClientRect(window, &r);
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
        // With the window at (100, 50) and its client area at (108, 81) on the screen, left and
        // top become 8 and 31.
        OffsetRect(&r, -win.left, -win.top);
        break;
    }
    case kRectClientScreen:
        GetClientRect(window, &r);
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
        break;
    case kRectWindowSize:
        GetWindowRect(window, &r);
        // A window from (100, 50) to (500, 350) gives (0, 0, 400, 300).
        OffsetRect(&r, -r.left, -r.top);
        break;
    default:
        return out;
    }
    *out = r;
    return out;
}

void SetTextTableEnabled(bool enabled) {
    g_textTableEnabled = enabled;
}

CInternational& ProgramTextTable() {
    // An identifier without entry is reported in a message box, as the table's owner shows it.
    static CInternational table(
        [](const CString& caption, const CString& text) { ::MessageBox(nullptr, text, caption, MB_OK); });
    return table;
}

CString& LoadText(CString& out, UINT id) {
    if (g_textTableEnabled) {
        out = ProgramTextTable().Lookup(id);
        // Only table texts are cut: one of 600 characters keeps its first 500, while a resource
        // string keeps its full length.
        if (out.GetLength() > kMaxTableText)
            out = out.Left(kMaxTableText);
    } else if (!out.LoadString(id)) {
        // Without this the caller could see what out held before the call.
        out.Empty();
    }
    return out;
}
