#include "disc/ArchiveMenuCommands.h"

#include "disc/dlgArchiveRouted.h"
#include "foundation/DebugTrace.h"
#include "foundation/wnd/FileDialogs.h"
#include "resources/ArchiveDialogIds.h"

#include "platform/comctl/CommDlg.h"
#include "platform/mfc/wnd/AfxWin.h"
#include "platform/win32/UserPaths.h"

namespace {
enum { IDC_MENU_TITLE_TEXT = 1009, IDS_BITMAP_FILTER = 4015 };

HWND controlOf(CCmdUI* ui) {
    return ui && ui->m_pOther ? ui->m_pOther->m_hWnd : nullptr;
}
} // namespace

tlxArchiveMenu::MenuLabel* ArchiveMenuCommands::LabelOf(UINT id) {
    switch (id) {
    case IDC_MENU_HEADER:
    case IDC_MENU_HEADER_FONT:
    case IDC_MENU_HEADER_COLOUR:
    case IDC_MENU_HEADER_SWATCH:
        return &m_menu.m_header;
    case IDC_MENU_FOOTER:
    case IDC_MENU_FOOTER_FONT:
    case IDC_MENU_FOOTER_COLOUR:
    case IDC_MENU_FOOTER_SWATCH:
        return &m_menu.m_footer;
    case IDC_MENU_TITLE_TEXT:
    case IDC_MENU_TITLE_FONT:
    case IDC_MENU_TITLE_COLOUR:
    case IDC_MENU_TITLE_SWATCH:
        return &m_menu.m_title;
    default:
        return nullptr;
    }
}

BOOL ArchiveMenuCommands::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (pHandlerInfo)
        return TRUE;
    if (nCode == int(CN_UPDATE_COMMAND_UI)) {
        if (pExtra)
            Update(nID, static_cast<CCmdUI*>(pExtra));
        return TRUE;
    }
    DbgTrace(4, "ACTION %d", int(nID));
    Execute(nID, nCode, static_cast<CCmdUI*>(pExtra));
    return TRUE;
}

void ArchiveMenuCommands::Execute(UINT id, int code, CCmdUI* ui) {
    HWND control = controlOf(ui);
    switch (id) {
    case IDC_MENU_PREVIEW:
        m_menu.Preview();
        return;
    case IDC_MENU_BACKGROUND:
        // Only the user's typing counts, not the text the state request put there.
        if (code == EN_CHANGE && control && GetFocus() == control) {
            m_menu.m_background = xFilePath(SystemPathFromUser(static_cast<LPCSTR>(WindowTextOf(control))).c_str());
            if (m_menu.m_background.IsFile())
                m_menu.Preview();
        }
        return;
    case IDC_MENU_HEADER:
    case IDC_MENU_FOOTER:
    case IDC_MENU_TITLE_TEXT:
        if (code == EN_CHANGE && control && GetFocus() == control) {
            LabelOf(id)->text = WindowTextOf(control);
            m_menu.Preview();
        }
        return;
    case IDC_MENU_BROWSE_BACKGROUND:
        if (code == BN_CLICKED) {
            if (const char* chosen = BrowseForFileById(IDS_BITMAP_FILTER, true, "bmp")) {
                m_menu.m_background = xFilePath(chosen);
                m_menu.Preview();
            }
        }
        return;
    case IDC_MENU_HEADER_FONT:
    case IDC_MENU_FOOTER_FONT:
    case IDC_MENU_TITLE_FONT: {
        if (code != BN_CLICKED)
            return;
        tlxArchiveMenu::MenuLabel& label = *LabelOf(id);
        LOGFONT font = label.font;
        CHOOSEFONT choice{};
        choice.lStructSize = sizeof choice;
        choice.hwndOwner = control ? GetParent(control) : nullptr;
        choice.lpLogFont = &font;
        choice.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
        choice.rgbColors = label.colour;
        if (ChooseFont(&choice)) {
            label.font = font;
            label.size = choice.iPointSize / 10;
            m_menu.Preview();
        }
        return;
    }
    case IDC_MENU_HEADER_COLOUR:
    case IDC_MENU_FOOTER_COLOUR:
    case IDC_MENU_TITLE_COLOUR: {
        if (code != BN_CLICKED)
            return;
        tlxArchiveMenu::MenuLabel& label = *LabelOf(id);
        static COLORREF custom[16];
        CHOOSECOLOR choice{};
        choice.lStructSize = sizeof choice;
        choice.hwndOwner = control ? GetParent(control) : nullptr;
        choice.rgbResult = label.colour;
        choice.lpCustColors = custom;
        choice.Flags = CC_FULLOPEN | CC_RGBINIT;
        if (ChooseColor(&choice)) {
            label.colour = choice.rgbResult;
            if (choice.hwndOwner)
                RedrawWindow(choice.hwndOwner, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
            m_menu.Preview();
        }
        return;
    }
    default:
        return;
    }
}

void ArchiveMenuCommands::Update(UINT id, CCmdUI* ui) {
    ui->Enable(TRUE);
    HWND control = controlOf(ui);
    const bool typing = control && GetFocus() == control;
    switch (id) {
    case IDC_MENU_BACKGROUND:
        if (!typing)
            ui->SetText(UserPathFromSystem(m_menu.m_background.GetPath()).c_str());
        break;
    case IDC_MENU_HEADER:
    case IDC_MENU_FOOTER:
    case IDC_MENU_TITLE_TEXT:
        if (!typing)
            ui->SetText(LabelOf(id)->text);
        break;
    default:
        break;
    }
}
