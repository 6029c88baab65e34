// Skinned edits paint their background with a pattern brush of the parent's background behind them.
#include "skin/tlxSkinControls.h"
#include "skin/tlxSkinSettings.h"
#include "skin/tlxSkinWindow.h"

#include <algorithm>

namespace {

// One brush serves every skinned edit; it is made again on every colour request.
HBRUSH g_editBrush = nullptr;

struct EditBrushCleanup {
    ~EditBrushCleanup() {
        if (g_editBrush)
            DeleteObject(g_editBrush);
    }
} g_editBrushCleanup;

} // namespace

BEGIN_MESSAGE_MAP(tlxSkinEdit, CEdit)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

HBRUSH tlxSkinEdit::CtlColor(CDC* dc, UINT) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    HDC screen = ::GetDC(m_hWnd);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
    ::ReleaseDC(m_hWnd, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SkinPaintParentBackground(m_hWnd, memory);
    SelectObject(memory, old);
    DeleteDC(memory);
    if (g_editBrush)
        DeleteObject(g_editBrush);
    g_editBrush = CreatePatternBrush(bitmap);
    DeleteObject(bitmap);
    if (dc) {
        SetBkMode(dc->m_hDC, TRANSPARENT);
        ::SetTextColor(dc->m_hDC, g_skinSettings.textColor);
        SelectObject(dc->m_hDC, g_editBrush);
    }
    return g_editBrush;
}
