// xCmdDialogManager: the command pages of a dialog, one per command, shown one at a time over a
// placeholder control; the pages live and die with the manager.
#pragma once

#include "foundation/wnd/xCmdDialog.h"

class xCmdDialogManager {
public:
    xCmdDialogManager() = default;
    virtual ~xCmdDialogManager() = default;

    void SetHosts(CCmdTarget* owner, CWnd* parent, CWnd* placeholder);
    // Creates the command's page from the template over the placeholder; a template that cannot be made
    // is traced and leaves a page without a window.
    xCmdDialog* CreatePage(UINT templateId, UINT commandId);
    // Shows the command's page (hiding the others) or refreshes it for a state request; always 0, so
    // the caller goes on routing the command.
    virtual int ShowCommand(UINT id, int code, void* extra, void* handlerInfo);
    // The first control with the id on any page, pages in creation order.
    CWnd* FindControl(UINT controlId);
    xCmdDialog* FindPage(UINT commandId) { return m_pages.Find(commandId); }

private:
    xMap<UINT, UINT, xCmdDialog, const xCmdDialog&> m_pages;
    CCmdTarget* m_pOwner = nullptr;
    CWnd* m_pParent = nullptr;
    CWnd* m_pPlaceholder = nullptr;
};
