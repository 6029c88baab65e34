// What the common controls share: their procedures, WM_NOTIFY and custom-draw senders, colours.
#pragma once

#include "platform/comctl/CommCtrl.h"
#include "platform/user/ControlSupport.h"

#include <string>

namespace tlx::comctl {

LRESULT CALLBACK HeaderProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TreeViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TooltipProc(HWND, UINT, WPARAM, LPARAM);

using tlx::user::FontOr;
using tlx::user::Handled;
using tlx::user::StateRef;

// Fills the header of a notification record and sends it to the control's parent as WM_NOTIFY.
inline LRESULT SendNotify(HWND from, NMHDR* hdr, UINT code) {
    hdr->hwndFrom = from;
    hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(from));
    hdr->code = code;
    HWND parent = GetParent(from);
    return parent ? SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr)) : 0;
}

// WM_SETFOCUS/WM_KILLFOCUS of a list or tree: remembered, redrawn, told to the parent.
inline void FocusChanged(HWND from, UINT msg, bool* focus) {
    *focus = msg == WM_SETFOCUS;
    InvalidateRect(from, nullptr, TRUE);
    NMHDR nm{};
    SendNotify(from, &nm, *focus ? NM_SETFOCUS : NM_KILLFOCUS);
}

inline LRESULT SendCustomDraw(HWND from, NMCUSTOMDRAW* cd, DWORD stage) {
    cd->dwDrawStage = stage;
    return SendNotify(from, &cd->hdr, NM_CUSTOMDRAW);
}

// A colour set by a program, or the system colour while it is CLR_DEFAULT.
inline COLORREF ColourOr(COLORREF set, int sysColour) {
    return set == CLR_DEFAULT ? GetSysColor(sysColour) : set;
}

inline void FillSolid(HDC hdc, const RECT& r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(hdc, &r, b);
    DeleteObject(b);
}

int FontHeight(HWND h, HFONT font);
std::string CopyText(LPCSTR text); // LPSTR_TEXTCALLBACK and null give ""
void CopyOut(const std::string& text, LPSTR buffer, int size);

} // namespace tlx::comctl
