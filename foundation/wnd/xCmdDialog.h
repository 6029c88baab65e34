// xCmdDialog: a dialog that handles none of its own controls. Every command and every state request of
// the dialog goes to one owner command target, which decides what a command does and answers for each
// control whether it is enabled, checked or what it shows.
#pragma once

#include "foundation/wnd/xCmdComboBox.h"
#include "foundation/xMap.h"

#include "platform/mfc/wnd/CDialog.h"

#include <memory>

// A tooltip a caller may attach to a command dialog: it sees every message first and dies with it.
class iToolTipRelay {
public:
    virtual ~iToolTipRelay() = default;
    virtual void RelayEvent(MSG* msg) = 0;
};

// A window that holds command dialogs as pages and has keyboard shortcuts of its own. A page's dialog
// manager takes every key of its controls, so a page offers each key to its host's shortcuts first.
class iShortcutHost {
public:
    // True when the key was one of the host's shortcuts and has been acted on.
    virtual bool TranslateShortcut(MSG* msg) = 0;

protected:
    ~iShortcutHost() = default;
};

class xCmdDialog : public CDialog {
public:
    // The message that, like WM_INITDIALOG, binds the control groups again and refreshes the dialog.
    static constexpr UINT kRebindMessage = 0xFFFFFFFF;

    xCmdDialog() = default;
    ~xCmdDialog() override = default;

    INT_PTR DoModal(UINT templateId, CCmdTarget* owner);
    using CDialog::DoModal;

    void SetOwner(CCmdTarget* owner) { m_pOwner = owner; }
    CCmdTarget* GetOwner() const { return m_pOwner; }
    bool IsModal() const { return m_bModal; }
    void SetToolTip(std::unique_ptr<iToolTipRelay> tip) { m_pToolTip = std::move(tip); }

    // The command combo box of the control, made on first use and attached to the control.
    xCmdComboBox* SubclassCombo(UINT controlId);
    // A named group of control ids ending with 0, for refreshing a few controls often.
    void AddControlGroup(LPCSTR name, ...);
    // State requests for the group's controls only; target null means the owner.
    void UpdateGroup(LPCSTR name, CCmdTarget* target, BOOL disableIfNoHandler);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    typedef xMap<UINT, UINT, HWND, HWND> Group;
    void BindGroups();
    void RefreshAfterInit();

    CCmdTarget* m_pOwner = nullptr;
    xMap<UINT, UINT, xCmdComboBox, const xCmdComboBox&> m_combos;
    bool m_bModal = false;
    std::unique_ptr<iToolTipRelay> m_pToolTip;
    xMap<CString, LPCSTR, Group, const Group&> m_groups;
    bool m_bGroupsPending = false;
};
