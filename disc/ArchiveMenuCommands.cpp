/*
 * Carries the control messages of the start-menu editor to a start-menu builder and asks it for a
 * new preview once a change can be shown. OnCmdMsg holds the request in m_ui while the message map
 * runs, and Control and Typing read it from there, so the handlers depend on being reached through
 * OnCmdMsg. LabelOf turns a control's id into the header, footer or title label, which lets one
 * handler serve all three. State requests run the other way and write the builder's texts into the
 * edits.
 */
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

BEGIN_MESSAGE_MAP(ArchiveMenuCommands, CCmdTarget)
ON_BN_CLICKED(IDC_MENU_PREVIEW, OnPreview)
ON_EN_CHANGE(IDC_MENU_BACKGROUND, OnBackgroundTyped)
ON_UPDATE_COMMAND_UI(IDC_MENU_BACKGROUND, OnUpdateBackground)
ON_BN_CLICKED(IDC_MENU_BROWSE_BACKGROUND, OnBrowseBackground)
ON_CONTROL_RANGE(EN_CHANGE, IDC_MENU_HEADER, IDC_MENU_HEADER, OnLabelTyped)
ON_CONTROL_RANGE(EN_CHANGE, IDC_MENU_FOOTER, IDC_MENU_FOOTER, OnLabelTyped)
ON_CONTROL_RANGE(EN_CHANGE, IDC_MENU_TITLE_TEXT, IDC_MENU_TITLE_TEXT, OnLabelTyped)
ON_UPDATE_COMMAND_UI(IDC_MENU_HEADER, OnUpdateLabelText)
ON_UPDATE_COMMAND_UI(IDC_MENU_FOOTER, OnUpdateLabelText)
ON_UPDATE_COMMAND_UI(IDC_MENU_TITLE_TEXT, OnUpdateLabelText)
ON_CONTROL_RANGE(BN_CLICKED, IDC_MENU_HEADER_FONT, IDC_MENU_HEADER_FONT, OnFont)
ON_CONTROL_RANGE(BN_CLICKED, IDC_MENU_FOOTER_FONT, IDC_MENU_FOOTER_FONT, OnFont)
ON_CONTROL_RANGE(BN_CLICKED, IDC_MENU_TITLE_FONT, IDC_MENU_TITLE_FONT, OnFont)
ON_CONTROL_RANGE(BN_CLICKED, IDC_MENU_HEADER_COLOUR, IDC_MENU_HEADER_COLOUR, OnColour)
ON_CONTROL_RANGE(BN_CLICKED, IDC_MENU_FOOTER_COLOUR, IDC_MENU_FOOTER_COLOUR, OnColour)
ON_CONTROL_RANGE(BN_CLICKED, IDC_MENU_TITLE_COLOUR, IDC_MENU_TITLE_COLOUR, OnColour)
END_MESSAGE_MAP()

BOOL ArchiveMenuCommands::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // A caller that passes handler info only asks whether a handler exists. The answer is yes for
    // every id, and nothing is run.
    if (pHandlerInfo)
        return TRUE;
    auto* ui = static_cast<CCmdUI*>(pExtra);
    if (nCode == int(CN_UPDATE_COMMAND_UI)) {
        if (!ui)
            return TRUE;
        ui->m_nID = nID;  // the handlers read the id from the request
        ui->Enable(TRUE); // every control of the editor is offered
    } else {
        DbgTrace(4, "ACTION %d", int(nID));
    }
    // The handlers read the control the request came with.
    m_ui = ui;
    // The map's result is dropped: TRUE goes back for an id without a handler too.
    CCmdTarget::OnCmdMsg(nID, nCode, pExtra, nullptr);
    // The request belongs to the caller, so the pointer must not outlive the call.
    m_ui = nullptr;
    return TRUE;
}

HWND ArchiveMenuCommands::Control() const {
    return m_ui && m_ui->m_pOther ? m_ui->m_pOther->m_hWnd : nullptr;
}

bool ArchiveMenuCommands::Typing() const {
    const HWND control = Control();
    // The state handlers use the opposite of this test, so a state request does not overwrite the
    // edit that has the focus.
    return control && GetFocus() == control;
}

void ArchiveMenuCommands::OnPreview() {
    m_menu.Preview();
}

// Only the user's typing counts, not the text the state request put there.
void ArchiveMenuCommands::OnBackgroundTyped() {
    if (!Typing())
        return;
    m_menu.m_background = xFilePath(SystemPathFromUser(static_cast<LPCSTR>(WindowTextOf(Control()))).c_str());
    // A half-typed path is stored as well, but a preview is made only once the path names a file.
    if (m_menu.m_background.IsFile())
        m_menu.Preview();
}

void ArchiveMenuCommands::OnLabelTyped(UINT id) {
    if (!Typing())
        return;
    // LabelOf's result is used without a null test, so an id added to the map for this handler
    // needs its case in LabelOf.
    LabelOf(id)->text = WindowTextOf(Control());
    m_menu.Preview();
}

void ArchiveMenuCommands::OnBrowseBackground() {
    if (const char* chosen = BrowseForFileById(IDS_BITMAP_FILTER, true, "bmp")) {
        m_menu.m_background = xFilePath(chosen);
        m_menu.Preview();
    }
}

void ArchiveMenuCommands::OnFont(UINT id) {
    const HWND control = Control();
    tlxArchiveMenu::MenuLabel& label = *LabelOf(id);
    // The dialog works on a copy, so Cancel leaves the label's font as it was.
    LOGFONT font = label.font;
    CHOOSEFONT choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = control ? GetParent(control) : nullptr;
    choice.lpLogFont = &font;
    choice.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    choice.rgbColors = label.colour;
    if (ChooseFont(&choice)) {
        label.font = font;
        // iPointSize counts tenths of a point: 120 becomes 12, and 125 also becomes 12.
        label.size = choice.iPointSize / 10;
        m_menu.Preview();
    }
}

void ArchiveMenuCommands::OnColour(UINT id) {
    const HWND control = Control();
    tlxArchiveMenu::MenuLabel& label = *LabelOf(id);
    // Static because the dialog writes the user's custom colours back here. They last while the
    // program runs and are shared by the three labels.
    static COLORREF custom[16];
    CHOOSECOLOR choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = control ? GetParent(control) : nullptr;
    choice.rgbResult = label.colour;
    choice.lpCustColors = custom;
    choice.Flags = CC_FULLOPEN | CC_RGBINIT;
    if (ChooseColor(&choice)) {
        label.colour = choice.rgbResult;
        // The children are redrawn with the owner, so a control that shows the label's colour is
        // repainted with the new one.
        if (choice.hwndOwner)
            RedrawWindow(choice.hwndOwner, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        m_menu.Preview();
    }
}

void ArchiveMenuCommands::OnUpdateBackground(CCmdUI* ui) {
    if (!Typing())
        ui->SetText(UserPathFromSystem(m_menu.m_background.GetPath()).c_str());
}

void ArchiveMenuCommands::OnUpdateLabelText(CCmdUI* ui) {
    if (!Typing())
        ui->SetText(LabelOf(ui->m_nID)->text);
}
