// State requests: UpdateDialogControls asks the control's own object, then the window's own map, then
// the target; buttons without any handler are disabled on request; menu items take the answers too.
#include "tests/platform/mfc/wnd/WndTest.h"
#include "tests/platform/mfc/wnd/wnd_resource.h"

#include <gtest/gtest.h>

namespace {

class Target : public CCmdTarget {
public:
    std::vector<UINT> asked;
    BOOL passOn = FALSE;
    void OnUpdateName(CCmdUI* ui) {
        asked.push_back(ui->m_nID);
        ui->SetText("from target");
    }
    void OnUpdateCount(CCmdUI* ui) { asked.push_back(ui->m_nID); }
    void OnUpdateCheck(CCmdUI* ui) {
        asked.push_back(ui->m_nID);
        ui->SetCheck(1);
        if (passOn)
            ui->ContinueRouting();
    }
    void OnUpdateSave(CCmdUI* ui) {
        ui->Enable(FALSE);
        ui->SetCheck(1);
        ui->SetText("&Save now");
    }
    void OnFast() {}
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Target, CCmdTarget)
ON_UPDATE_COMMAND_UI(IDC_NAME, OnUpdateName)
ON_UPDATE_COMMAND_UI(IDC_COUNT, OnUpdateCount)
ON_UPDATE_COMMAND_UI(IDC_CHECK, OnUpdateCheck)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateSave)
ON_COMMAND(IDC_FAST, OnFast)
END_MESSAGE_MAP()

// The dialog answers for the count itself.
class OwnDlg : public CDialog {
public:
    void OnUpdateCount(CCmdUI* ui) { ui->SetText("own"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(OwnDlg, CDialog)
ON_UPDATE_COMMAND_UI(IDC_COUNT, OnUpdateCount)
END_MESSAGE_MAP()

// The list box answers for itself.
class SelfList : public CListBox {
public:
    int asked = 0;
    void OnUpdate(CCmdUI* ui) {
        ++asked;
        ui->Enable(FALSE);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SelfList, CListBox)
ON_UPDATE_COMMAND_UI_REFLECT(OnUpdate)
END_MESSAGE_MAP()

CString Text(CWnd& d, int id) {
    CString s;
    d.GetDlgItemText(id, s);
    return s;
}

TEST(CmdUITest, UpdateDialogControlsAsksEachControlInTurn) {
    OwnDlg d;
    ASSERT_TRUE(d.Create(IDD_FORM));
    SelfList list;
    ASSERT_TRUE(list.SubclassDlgItem(IDC_FILES, &d));
    Target t;
    d.UpdateDialogControls(&t, TRUE);

    EXPECT_EQ(Text(d, IDC_NAME), "from target");
    EXPECT_EQ(Text(d, IDC_COUNT), "own"); // the dialog's own map wins over the target
    EXPECT_EQ(d.IsDlgButtonChecked(IDC_CHECK), (UINT)BST_CHECKED);
    EXPECT_EQ(t.asked, (std::vector<UINT>{IDC_NAME, IDC_CHECK}));
    EXPECT_EQ(list.asked, 1);
    EXPECT_FALSE(list.IsWindowEnabled());
    // Without a handler anywhere: a push button is disabled, self-changing buttons are not, and a button
    // with a command handler is enabled.
    struct {
        int id;
        BOOL enabled;
    } buttons[] = {{IDC_APPLY, FALSE}, {IDOK, FALSE}, {IDC_SLOW, TRUE}, {IDC_FAST, TRUE}};
    for (auto& b : buttons)
        EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(d.m_hWnd, b.id)), b.enabled) << b.id;

    // Asked against the dialog itself, OK has its handler there and comes back.
    d.UpdateDialogControls(&d, TRUE);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(d.m_hWnd, IDOK)));
    // Without disabling, nothing is disabled for want of a handler.
    ::EnableWindow(::GetDlgItem(d.m_hWnd, IDC_APPLY), TRUE);
    d.UpdateDialogControls(&t, FALSE);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(d.m_hWnd, IDC_APPLY)));
    d.DestroyWindow();
}

TEST(CmdUITest, ContinueRoutingMakesTheRequestUnanswered) {
    Target t;
    CCmdUI ui;
    ui.m_nID = IDC_CHECK;
    EXPECT_TRUE(t.OnCmdMsg(IDC_CHECK, (int)CN_UPDATE_COMMAND_UI, &ui, nullptr));
    t.passOn = TRUE;
    EXPECT_FALSE(t.OnCmdMsg(IDC_CHECK, (int)CN_UPDATE_COMMAND_UI, &ui, nullptr));
    // Asking whether a handler exists does not call it.
    AFX_CMDHANDLERINFO info{nullptr, nullptr};
    size_t before = t.asked.size();
    EXPECT_TRUE(t.OnCmdMsg(IDC_CHECK, (int)CN_UPDATE_COMMAND_UI, &ui, &info));
    EXPECT_EQ(info.pTarget, &t);
    EXPECT_EQ(t.asked.size(), before);
    EXPECT_FALSE(t.OnCmdMsg(IDC_CHECK, CN_COMMAND, nullptr, &info));
}

TEST(CmdUITest, MenuItemsTakeEnableCheckAndText) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_FORM_MENU));
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->GetMenuItemCount(), 2u);
    Target t;
    CCmdUI ui;
    ui.m_pMenu = popup;
    ui.m_nIndexMax = popup->GetMenuItemCount();
    for (ui.m_nIndex = 0; ui.m_nIndex < ui.m_nIndexMax; ++ui.m_nIndex) {
        ui.m_nID = popup->GetMenuItemID((int)ui.m_nIndex);
        ui.DoUpdate(&t, FALSE);
    }
    UINT saveState = popup->GetMenuState(ID_FILE_SAVE, MF_BYCOMMAND);
    EXPECT_TRUE(saveState & MF_GRAYED);
    EXPECT_TRUE(saveState & MF_CHECKED);
    CString text;
    popup->GetMenuString(ID_FILE_SAVE, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "&Save now");
    EXPECT_EQ(popup->GetMenuState(ID_FILE_OPEN, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED), 0u);
    CMenu::DeleteTempMap(); // the temporary popup wrapper goes; the menu stays with its owner
    EXPECT_TRUE(::IsMenu(menu.m_hMenu));
}

} // namespace
