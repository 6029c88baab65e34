/*
 * Hosts the player's video as the first child of a top-most dialog and fits it to the client area
 * on every move or resize. The player is attached before the placement is restored, so a size
 * change this brings already finds it attached.
 */
#include "app/dlgFloatVideo.h"

#include "foundation/wnd/ShellHelpers.h"
#include "app/iMediaPlayer.h"
#include "resources/resource.h"

dlgFloatVideo::dlgFloatVideo(iMediaPlayer* player, CWnd* parent) : CDialog(IDD_FLOAT_VIDEO, parent), m_player(player) {}

BOOL dlgFloatVideo::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_player)
        m_player->Attach(m_hWnd, m_hWnd);
    GetLayoutMemory().RestorePlacement(kPlacementName, m_hWnd, false); // else the template's place
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

void dlgFloatVideo::FitChild() {
    HWND video = ::GetWindow(m_hWnd, GW_CHILD);
    // There is no child to fit until the player has put its video here.
    if (!video)
        return;
    RECT client{};
    GetClientRect(&client);
    ::MoveWindow(video, 0, 0, client.right, client.bottom, TRUE);
    ::SendMessage(video, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
}

LRESULT dlgFloatVideo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = CDialog::WindowProc(message, wParam, lParam);
    switch (message) {
    case WM_SIZE:
    case WM_MOVE:
        FitChild();
        break;
    case WM_DESTROY:
        // Last chance to save both: the window still has its place, and its children are destroyed
        // right after this message.
        GetLayoutMemory().StorePlacement(kPlacementName, m_hWnd);
        if (HWND video = ::GetWindow(m_hWnd, GW_CHILD)) { // the player's video outlives this window
            ::ShowWindow(video, SW_HIDE);
            ::SetParent(video, nullptr);
        }
        break;
    }
    return result;
}
