// Registration of the common controls' classes and the helpers they share.
#include "platform/comctl/ComctlInternal.h"

#include <cstring>
#include <mutex>

namespace tlx::comctl {

// Registers the window classes of the common controls and gives their code font measuring and
// bounded string copies. InitCommonControls does the registration once per process, whichever
// thread calls first; InitCommonControlsEx checks its structure's size and then takes the same
// path. CopyText turns a caller's string into an owned one, and CopyOut writes an owned string
// back into a caller's buffer.
int FontHeight(HWND h, HFONT font) {
    HDC hdc = GetDC(h);
    HGDIOBJ old = SelectObject(hdc, FontOr(font));
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(h, hdc);
    return std::max<int>(1, tm.tmHeight);
}

// Null and LPSTR_TEXTCALLBACK both give an empty string. The second is a marker, not a readable
// address, so it must be caught before the string is built.
std::string CopyText(LPCSTR text) {
    if (!text || text == LPSTR_TEXTCALLBACK)
        return {};
    return text;
}

void CopyOut(const std::string& text, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return;
    // One byte is kept for the terminator: with size 4, "abcdef" arrives as "abc".
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace tlx::comctl

using namespace tlx::comctl;

void InitCommonControls() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct Info {
            const char* name;
            WNDPROC proc;
            UINT style;
            LPCSTR cursor;
        };
        const Info classes[] = {
            {WC_HEADER, HeaderProc, CS_DBLCLKS, IDC_ARROW},
            {WC_LISTVIEW, ListViewProc, CS_DBLCLKS, IDC_ARROW},
            {WC_TREEVIEW, TreeViewProc, CS_DBLCLKS, IDC_ARROW},
            {TRACKBAR_CLASS, TrackbarProc, CS_DBLCLKS, IDC_ARROW},
            {PROGRESS_CLASS, ProgressProc, CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
            {TOOLTIPS_CLASS, TooltipProc, CS_SAVEBITS, IDC_ARROW},
        };
        for (const Info& info : classes) {
            WNDCLASSEX wc{};
            wc.cbSize = sizeof wc;
            wc.style = info.style;
            wc.lpfnWndProc = info.proc;
            wc.cbWndExtra = sizeof(void*);
            wc.hCursor = LoadCursor(nullptr, info.cursor);
            wc.lpszClassName = info.name;
            tlx::user::RegisterSystemClass(wc);
        }
    });
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
    // The classes asked for are not looked at: a valid structure registers the whole table.
    if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX))
        return FALSE;
    InitCommonControls();
    return TRUE;
}
