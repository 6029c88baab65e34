/*
 * Edits a start menu in a dialog whose controls send their commands to m_commands, while the
 * dialog itself handles the preview. The window is registered with the menu, and composed pictures
 * arrive as WM_MENU_PREVIEW. ShowPreview scales each into the off-screen m_preview and invalidates
 * the area, and the erase handler copies it to the screen. Mouse positions go the opposite way:
 * HitTest scales them to picture coordinates and compares them with the button rectangles.
 */
#include "disc/dlgArchiveStartMenu.h"

#include "disc/MenuButtonLayout.h"
#include "disc/MenuLayout.h"
#include "disc/MenuStillPicture.h"
#include "resources/ArchiveDialogIds.h"

dlgArchiveStartMenu::dlgArchiveStartMenu(tlxArchiveMenu& menu, TitlePick pick)
    : dlgArchiveRouted(IDD_ARCHIVE_START_MENU, m_commands), m_menu(menu), m_pick(std::move(pick)), m_commands(menu) {}

dlgArchiveStartMenu::~dlgArchiveStartMenu() {
    if (m_swatchBrush)
        DeleteObject(m_swatchBrush);
}

RECT dlgArchiveStartMenu::PreviewRect() const {
    // The control serves as a placeholder: its place is read anew on each call, which still works
    // after OnInitDialog hides it.
    RECT area{};
    HWND control = ::GetDlgItem(m_hWnd, IDC_MENU_PREVIEW_AREA);
    ::GetWindowRect(control, &area);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
    return area;
}

BOOL dlgArchiveStartMenu::OnInitDialog() {
    const RECT area = PreviewRect();
    HDC screen = ::GetDC(m_hWnd);
    m_preview.Create(area.right - area.left, area.bottom - area.top, screen);
    ::ReleaseDC(m_hWnd, screen);
    const RECT whole{0, 0, area.right - area.left, area.bottom - area.top};
    FillRect(m_preview, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_MENU_PREVIEW_AREA), SW_HIDE);
    m_menu.SetPreviewWindow(m_hWnd);
    dlgArchiveRouted::OnInitDialog();
    // Comes last: by now m_preview exists and the window is registered, so the picture can be
    // received.
    m_menu.Preview();
    return TRUE;
}

void dlgArchiveStartMenu::ShowPreview(HBITMAP picture) {
    const RECT area = PreviewRect();
    HDC source = CreateCompatibleDC(m_preview);
    HGDIOBJ old = SelectObject(source, picture);
    BITMAP info{};
    GetObject(picture, sizeof info, &info);
    SetStretchBltMode(m_preview, HALFTONE);
    StretchBlt(m_preview, 0, 0, area.right - area.left, area.bottom - area.top, source, 0, 0, info.bmWidth,
               info.bmHeight, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    ::InvalidateRect(m_hWnd, &area, TRUE);
}

int dlgArchiveStartMenu::HitTest(POINT client) const {
    const RECT area = PreviewRect();
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return -1;
    // A point halfway across the preview maps to MENU_PICTURE_WIDTH / 2, whatever the dialog's
    // size.
    const int x = (client.x - area.left) * MENU_PICTURE_WIDTH / width;
    const int y = (client.y - area.top) * MENU_PICTURE_HEIGHT / height;
    const int count = int(m_menu.Sources().size());
    for (int i = 0; i < count; ++i) {
        RECT button{};
        if (MenuButtonRect(count, i, button) && x > button.left && x < button.right && y > button.top &&
            y < button.bottom)
            return i;
    }
    return -1;
}

LRESULT dlgArchiveStartMenu::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MENU_PREVIEW:
        ShowPreview(reinterpret_cast<HBITMAP>(wParam));
        return 0;
    case WM_ERASEBKGND: {
        // The base erases first; a preview copied before that would be painted over.
        const LRESULT result = dlgArchiveRouted::WindowProc(message, wParam, lParam);
        const RECT area = PreviewRect();
        BitBlt(reinterpret_cast<HDC>(wParam), area.left, area.top, area.right - area.left, area.bottom - area.top,
               m_preview, 0, 0, SRCCOPY);
        return result;
    }
    case WM_CTLCOLORSTATIC: {
        const UINT id = UINT(::GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
        if (tlxArchiveMenu::MenuLabel* label = m_commands.LabelOf(id);
            label && id >= IDC_MENU_HEADER_SWATCH && id <= IDC_MENU_TITLE_SWATCH) {
            // The control paints with the brush after this handler returns, so the brush is kept
            // in the member and deleted at the next request or in the destructor.
            if (m_swatchBrush)
                DeleteObject(m_swatchBrush);
            m_swatchBrush = CreateSolidBrush(label->colour);
            return reinterpret_cast<LRESULT>(m_swatchBrush);
        }
        break;
    }
    case WM_MOUSEMOVE:
        // The casts to short keep the sign of coordinates left of or above the client area.
        if (HitTest(POINT{short(LOWORD(lParam)), short(HIWORD(lParam))}) >= 0)
            SetCursor(LoadCursor(nullptr, IDC_HAND));
        break;
    case WM_LBUTTONDOWN: {
        const int title = HitTest(POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
        // The preview is composed again only when the pick reports a change; with an empty m_pick
        // the click picks nothing.
        if (title >= 0 && m_pick && m_pick(m_menu, title))
            m_menu.Preview();
        break;
    }
    case WM_DESTROY:
        // The menu may outlive this window, so it must forget the handle.
        m_menu.SetPreviewWindow(nullptr);
        break;
    default:
        break;
    }
    return dlgArchiveRouted::WindowProc(message, wParam, lParam);
}

bool RunArchiveStartMenu(tlxArchiveMenu& menu, const dlgArchiveStartMenu::TitlePick& pick) {
    dlgArchiveStartMenu dialog(menu, pick);
    return dialog.DoModal() == IDOK;
}
