/*
 * Passes a dialog's commands on to a second target and refreshes the controls afterwards, and
 * replaces control texts with string resources. It also holds the one settings object that the
 * program's windows share.
 */
#include "foundation/wnd/ShellHelpers.h"

#include "resources/resource.h"

#include "platform/win32/Resource.h"

#include <set>
#include <strings.h>

BOOL RouteDialogCommand(CWnd* dialog, CCmdTarget* target, UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
    if (id == IDOK || id == IDCANCEL || id == ID_APP_EXIT) {
        // The dialog's own routing, past any override that brought the command here.
        if (auto* box = dynamic_cast<CDialog*>(dialog))
            return box->CDialog::OnCmdMsg(id, code, extra, info);
        return dialog->CWnd::OnCmdMsg(id, code, extra, info);
    }
    // Negative codes such as CN_UPDATE_COMMAND_UI are not executions: they reach the target with
    // extra unchanged and start no refresh.
    const bool execution = code >= 0 && code <= 0x8000;
    CCmdUI control;
    if (!extra && execution) {
        control.m_nID = id;
        control.m_pOther = dialog->GetDlgItem(static_cast<int>(id));
        extra = &control;
    }
    if (target)
        target->OnCmdMsg(id, code, extra, info);
    // A handler may have changed what the controls should show. With info set the call only looks
    // up a handler, so nothing has run.
    if (execution && !info) {
        dialog->UpdateDialogControls(dialog, FALSE);
        if (target)
            dialog->UpdateDialogControls(target, FALSE);
    }
    return TRUE;
}

void ApplyDialogTexts(HWND window) {
    std::set<HWND> seen;
    // The set ends the walk if a window comes round again, as can happen when the sibling order
    // changes meanwhile.
    for (HWND child = GetWindow(window, GW_CHILD); child && seen.insert(child).second;
         child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[32] = "";
        GetClassName(child, cls, sizeof cls);
        if ((strcasecmp(cls, "Button") != 0 && strcasecmp(cls, "Static") != 0) || CWnd::FromHandlePermanent(child))
            continue;
        char text[512];
        // The control's id doubles as the string's id; without such a string the template's text
        // stays.
        if (LoadString(nullptr, static_cast<UINT>(GetDlgCtrlID(child)), text, sizeof text) > 0)
            SetWindowText(child, text);
    }
}

void ApplyDialogResourceTexts(HWND dialog, UINT templateId) {
    char caption[512];
    if (LoadString(nullptr, templateId, caption, sizeof caption) > 0)
        SetWindowText(dialog, caption);
    ApplyDialogTexts(dialog);
}

xAppSettings& GetLayoutMemory() {
    static xAppSettings memory;
    return memory;
}
