// The root of everything that receives commands: a message map and OnCmdMsg, which finds and calls the
// handler of a command, a control notification, a WM_NOTIFY or a state request; and CCmdUI, the
// update object a state request carries.
#pragma once

#include "platform/mfc/CObject.h"
#include "platform/mfc/wnd/MessageMap.h"

class CMenu;

class CCmdTarget : public CObject {
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // nCode: CN_COMMAND (0) or a control's notification code for WM_COMMAND; CN_UPDATE_COMMAND_UI (-1)
    // with a CCmdUI* as pExtra for a state request; MAKELONG(code, message) for other messages such as
    // WM_NOTIFY (with an AFX_NOTIFY* as pExtra). With pHandlerInfo the handler is found but not called.
    // Returns TRUE when a handler took the command.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    friend class CWnd;
};

// Calls a command, notification or state-request handler of `target` found in its map.
BOOL AfxDispatchCmdMsg(CCmdTarget* target, UINT nID, int nCode, AFX_PMSG pfn, void* pExtra, UINT nSig,
                       AFX_CMDHANDLERINFO* pHandlerInfo);

class CCmdUI {
public:
    CCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1); // 0 unchecked, 1 checked, 2 indeterminate
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCSTR lpszText);
    // Called by a handler that wants the request to go on to the next target.
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Asks `pTarget` for the state. With bDisableIfNoHndler, an item whose state the target did not set is
    // enabled exactly when the target has a command handler for it. Returns what the target answered.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr; // menus are not updated through this object here
    CMenu* m_pSubMenu = nullptr;
    CWnd* m_pOther = nullptr; // the control the request is about (null: none)
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
    UINT m_nIndexMax = 0;
    CMenu* m_pParentMenu = nullptr;
};
